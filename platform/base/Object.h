// The root of the class hierarchy that the persistent objects, lists and streams share.
//
// Every class that is streamed, registered or asked for its class name declares its class
// information with PEMTRIX_CLASS(Self, Base) as the first line of its body:
//
//     class TFoo : public TComponent {
//         PEMTRIX_CLASS(TFoo, TComponent)
//     public:
//         explicit TFoo(TComponent* owner);
//     };
//
// That gives TFoo::StaticClass() (its TClassInfo), the virtual ClassType(), `inherited` for the base
// class, and, when the class has a published-property table (see TypInfo.h), that table. The class
// information also carries the constructor used by component streams and collections: a class that
// can be built from a TComponent* owner, from a TCollection* or without arguments gets the matching
// factory; abstract classes get none.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace pemtrix {

class TObject;
class TComponent;
class TCollection;
class TPropTable;
struct TClassInfo;

// A class reference ("class of TObject").
using TClass = const TClassInfo*;

struct TClassInfo {
    const char* Name = "";
    TClass Parent = nullptr;
    const std::type_info* TypeId = nullptr;
    // Factories; null when the class cannot be built that way (abstract, or no such constructor).
    TObject* (*CreateWithOwner)(TComponent* owner) = nullptr;
    TObject* (*CreateInCollection)(TCollection* collection) = nullptr;
    TObject* (*CreateDefault)() = nullptr;
    // The published properties declared by this class itself (not its bases); built on first use.
    const TPropTable* (*OwnProperties)() = nullptr;

    bool InheritsFrom(TClass base) const {
        for (TClass c = this; c; c = c->Parent)
            if (c == base) return true;
        return false;
    }
};

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    static TClass StaticClass();
    virtual TClass ClassType() const { return StaticClass(); }
    std::string ClassName() const { return ClassType()->Name; }
    bool InheritsFrom(TClass base) const { return ClassType()->InheritsFrom(base); }
    // True when the dynamic type declared its own class information (it did not forget
    // PEMTRIX_CLASS), so that ClassName names what the object really is.
    bool HasOwnClassInfo() const { return ClassType()->TypeId && *ClassType()->TypeId == typeid(*this); }
};

// Event with a sender, as the class library's notify events.
using TNotifyEvent = std::function<void(TObject* Sender)>;

namespace detail {

template <class Self> const TPropTable* BuildOwnProperties();

// Reaches a class's private DeclareProperties (PEMTRIX_CLASS makes it a friend).
struct ClassAccess {
    template <class Self, class Base> static constexpr bool DeclaresOwnProperties() {
        if constexpr (
            requires { &Self::DeclareProperties; } && requires { &Base::DeclareProperties; })
            return !std::is_same_v<decltype(&Self::DeclareProperties), decltype(&Base::DeclareProperties)>;
        else
            return requires {
                &Self::DeclareProperties;
            };
    }
    template <class Self, class Builder> static void Declare(Builder& b) { Self::DeclareProperties(b); }
};

template <class Self, class Base> TClassInfo MakeClassInfo(const char* name) {
    TClassInfo ci;
    ci.Name = name;
    ci.Parent = Base::StaticClass();
    ci.TypeId = &typeid(Self);
    if constexpr (!std::is_abstract_v<Self>) {
        if constexpr (std::is_constructible_v<Self, TComponent*>)
            ci.CreateWithOwner = [](TComponent* owner) -> TObject* { return new Self(owner); };
        if constexpr (std::is_constructible_v<Self, TCollection*>)
            ci.CreateInCollection = [](TCollection* c) -> TObject* { return new Self(c); };
        if constexpr (std::is_default_constructible_v<Self>)
            ci.CreateDefault = []() -> TObject* { return new Self(); };
    }
    if constexpr (ClassAccess::DeclaresOwnProperties<Self, Base>())
        ci.OwnProperties = &BuildOwnProperties<Self>;
    return ci;
}

} // namespace detail

inline TClass TObject::StaticClass() {
    static const TClassInfo info = [] {
        TClassInfo ci;
        ci.Name = "TObject";
        ci.TypeId = &typeid(TObject);
        ci.CreateDefault = []() { return new TObject(); };
        return ci;
    }();
    return &info;
}

} // namespace pemtrix

// Declares the class information of Self (derived from Base) under StreamName, the name it is
// streamed and registered as; first line of the class body.
#define PEMTRIX_CLASS_NAMED(Self, Base, StreamName)                                                          \
public:                                                                                                      \
    using inherited = Base;                                                                                  \
    static ::pemtrix::TClass StaticClass() {                                                                 \
        static const ::pemtrix::TClassInfo info = ::pemtrix::detail::MakeClassInfo<Self, Base>(StreamName);  \
        return &info;                                                                                        \
    }                                                                                                        \
    ::pemtrix::TClass ClassType() const override {                                                           \
        return StaticClass();                                                                                \
    }                                                                                                        \
    friend struct ::pemtrix::detail::ClassAccess;                                                            \
                                                                                                             \
private:
// The same under the class's own name.
#define PEMTRIX_CLASS(Self, Base) PEMTRIX_CLASS_NAMED(Self, Base, #Self)
