// Published-property tables: what a class exposes to component streams, property dialogs and the
// generic copy and macro routines.
//
// A class lists its published properties, in order, in a static DeclareProperties function; the
// table chains to the base class's table through PEMTRIX_CLASS (Object.h):
//
//     class TBox : public TComponent {
//         PEMTRIX_CLASS(TBox, TComponent)
//     public:
//         explicit TBox(TComponent* owner);
//         int Width() const;            void SetWidth(int v);
//         TAlign Align() const;         void SetAlign(TAlign v);
//         TColor Color() const;         void SetColor(TColor v);
//         TFont* Font() const;          void SetFont(TFont* v);      // owned sub-object
//         std::string Caption() const;  void SetCaption(const std::string& v);
//         TNotifyEvent OnChange;
//
//     private:
//         static void DeclareProperties(TPropertyBuilder<TBox>& p) {
//             p.Int("Width", &TBox::Width, &TBox::SetWidth).Default(64);
//             p.Enum("Align", AlignTypeInfo(), &TBox::Align, &TBox::SetAlign).Default(alNone);
//             p.Color("Color", &TBox::Color, &TBox::SetColor).Default(clWindow);
//             p.Object("Font", &TBox::Font, &TBox::SetFont);
//             p.Str("Caption", &TBox::Caption, &TBox::SetCaption).Stored(&TBox::IsCaptionStored);
//             p.Event("OnChange", &TBox::OnChange);
//         }
//     };
//
// where AlignTypeInfo() returns EnumTypeInfo("TAlign", {"alNone", "alTop", ...}). Getters may be
// const member functions, data members or callables taking the object; setters member functions,
// data members, callables (object, value) or nullptr for a read-only property; an indexed
// property ("Color_1" ... "Color_12") is one declaration per index with lambdas such as
// [](const TBox* o) { return o->GetColor(1); } and [](TBox* o, TColor v) { o->SetColor(1, v); }.
// The integer kind and ordinal size follow the getter's type (int8_t ... uint32_t, int64_t).
// Streams write a property when it has a setter, is stored and differs from its default: ordinals
// without Default() are always written, floats when not 0, strings when not empty, objects
// through their own properties.
#pragma once
#include "platform/base/Object.h"
#include "platform/base/SysUtils.h"

#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace pemtrix {

class EPropertyError : public Exception {
public:
    using Exception::Exception;
};
class EPropertyConvertError : public Exception {
public:
    using Exception::Exception;
};

enum TTypeKind {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString, // short string (up to 255 bytes)
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString,
    tkWString,
    tkInt64,
};
using TTypeKinds = uint32_t;
constexpr TTypeKinds KindBit(TTypeKind k) {
    return 1u << k;
}
constexpr TTypeKinds tkAny = ~0u;
constexpr TTypeKinds tkStrings = KindBit(tkString) | KindBit(tkLString) | KindBit(tkWString);
constexpr TTypeKinds tkOrdinals = KindBit(tkInteger) | KindBit(tkChar) | KindBit(tkEnumeration) |
                                  KindBit(tkSet) | KindBit(tkWChar) | KindBit(tkInt64);

enum TOrdType { otSByte, otUByte, otSWord, otUWord, otSLong, otULong };
enum TFloatType { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

// A set of up to 32 elements of an enumeration E (bit i = element i), as published sets are.
template <class E> class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items) {
        for (E e : items) Include(e);
    }
    static constexpr TSet FromBits(uint32_t bits) {
        TSet s;
        s.bits_ = bits;
        return s;
    }
    constexpr uint32_t Bits() const { return bits_; }
    constexpr bool Contains(E e) const { return (bits_ >> unsigned(e)) & 1u; }
    constexpr TSet& Include(E e) {
        bits_ |= 1u << unsigned(e);
        return *this;
    }
    constexpr TSet& Exclude(E e) {
        bits_ &= ~(1u << unsigned(e));
        return *this;
    }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr TSet operator+(TSet o) const { return FromBits(bits_ | o.bits_); }
    constexpr TSet operator-(TSet o) const { return FromBits(bits_ & ~o.bits_); }
    constexpr TSet operator*(TSet o) const { return FromBits(bits_ & o.bits_); }
    constexpr bool operator==(const TSet&) const = default;

private:
    uint32_t bits_ = 0;
};

// The type of a property.
struct TTypeInfo {
    TTypeKind Kind = tkUnknown;
    std::string Name;
    // tkInteger, tkChar, tkWChar, tkEnumeration, tkSet
    TOrdType OrdType = otSLong;
    // tkEnumeration: the identifiers of values 0, 1, ...
    std::vector<std::string> EnumNames;
    // tkSet: the element enumeration
    const TTypeInfo* CompType = nullptr;
    // tkFloat
    TFloatType FloatType = ftDouble;
    // tkClass
    TClass ClassType = nullptr;
    // tkInteger with identifiers (TColor): both null when the type has none.
    bool (*IntToIdent)(int32_t value, std::string& ident) = nullptr;
    bool (*IdentToInt)(const std::string& ident, int32_t& value) = nullptr;
};

// Shared type information of the common types.
const TTypeInfo* TypeInfoOrdinal(TOrdType ot); // Integer, Cardinal, SmallInt, Word, ShortInt, Byte
const TTypeInfo* TypeInfoInt64();
const TTypeInfo* TypeInfoBoolean();
const TTypeInfo* TypeInfoChar();
const TTypeInfo* TypeInfoWideChar();
const TTypeInfo* TypeInfoFloat(TFloatType ft); // Single, Double, Extended, Comp, Currency
const TTypeInfo* TypeInfoDateTime();           // a Double named TDateTime, streamed as a date
const TTypeInfo* TypeInfoShortString();
const TTypeInfo* TypeInfoString();
const TTypeInfo* TypeInfoWideString();
const TTypeInfo* TypeInfoColor(); // TColor: an Integer with the colour identifiers
// Named types, made once per name; asking again with the same name answers the same object
// (a different identifier list for a known name is a programming error: EPropertyError).
const TTypeInfo* EnumTypeInfo(const std::string& name, const std::vector<std::string>& identifiers);
const TTypeInfo* SetTypeInfo(const std::string& name, const TTypeInfo* elementEnum);
const TTypeInfo* IntegerTypeInfo(const std::string& name, TOrdType ot,
                                 bool (*intToIdent)(int32_t, std::string&),
                                 bool (*identToInt)(const std::string&, int32_t&));
const TTypeInfo* MethodTypeInfo(const std::string& name);
const TTypeInfo* ClassTypeInfo(TClass cls);

// One published property.
struct TPropInfo {
    std::string Name;
    const TTypeInfo* PropType = nullptr;
    TClass DeclaredIn = nullptr;
    bool HasDefault = false; // ordinals and sets only
    int64_t Default = 0;
    bool StoredConst = true;
    std::function<bool(const TObject*)> StoredFn; // when set, overrides StoredConst

    // Access, by kind: ordinal (integers, chars, enumerations, sets as bit masks, Int64), float,
    // string (UTF-8), object, method (an event held in std::any).
    std::function<int64_t(const TObject*)> GetOrd;
    std::function<void(TObject*, int64_t)> SetOrd;
    std::function<double(const TObject*)> GetFloat;
    std::function<void(TObject*, double)> SetFloat;
    std::function<std::string(const TObject*)> GetStr;
    std::function<void(TObject*, const std::string&)> SetStr;
    std::function<TObject*(const TObject*)> GetObj;
    std::function<void(TObject*, TObject*)> SetObj;
    std::function<std::any(const TObject*)> GetMethod; // empty any when unassigned
    std::function<void(TObject*, const std::any&)> SetMethod;

    TTypeKind Kind() const { return PropType->Kind; }
    bool IsWritable() const { return SetOrd || SetFloat || SetStr || SetObj || SetMethod; }
};

// The properties one class declares itself, in order.
class TPropTable {
public:
    explicit TPropTable(TClass owner) : owner_(owner) {}
    TPropTable(TPropTable&&) = default;
    TClass Owner() const { return owner_; }
    const std::vector<std::unique_ptr<TPropInfo>>& Items() const { return items_; }
    TPropInfo& Add(std::string name, const TTypeInfo* type);

private:
    TClass owner_;
    std::vector<std::unique_ptr<TPropInfo>> items_;
};

// Enumeration: every published property of cls (base classes first, each in declaration order; a
// property declared again by a descendant stays in its base's place), restricted to kinds.
std::vector<const TPropInfo*> GetPropList(TClass cls, TTypeKinds kinds = tkAny);
std::vector<const TPropInfo*> GetPropList(const TObject* obj, TTypeKinds kinds = tkAny);
// Look-up by name without regard to case; null when there is none.
const TPropInfo* GetPropInfo(TClass cls, const std::string& name);
const TPropInfo* GetPropInfo(const TObject* obj, const std::string& name);
bool IsPublishedProp(const TObject* obj, const std::string& name);
bool PropIsType(const TObject* obj, const std::string& name, TTypeKind kind);

// Enumerations and sets as text.
std::string GetEnumName(const TTypeInfo* enumType, int64_t value);    // "" out of range
int GetEnumValue(const TTypeInfo* enumType, const std::string& name); // -1 when unknown
std::string SetToString(const TTypeInfo* setType, uint32_t bits, bool brackets = true);
uint32_t StringToSet(const TTypeInfo* setType, const std::string& text); // EPropertyConvertError

bool IsStoredProp(const TObject* obj, const TPropInfo* prop);
// True when the stream writer would leave the property out (equal to its default).
bool IsDefaultPropValue(const TObject* obj, const TPropInfo* prop);

// Typed access. The name forms raise EPropertyError "Unknown property: %s" for an unknown name; all
// raise EPropertyError when the property has no setter or is of another kind.
int64_t GetOrdProp(const TObject* obj, const TPropInfo* prop);
int64_t GetOrdProp(const TObject* obj, const std::string& name);
void SetOrdProp(TObject* obj, const TPropInfo* prop, int64_t value);
void SetOrdProp(TObject* obj, const std::string& name, int64_t value);
std::string GetEnumProp(const TObject* obj, const std::string& name);
void SetEnumProp(TObject* obj, const std::string& name, const std::string& ident);
std::string GetSetProp(const TObject* obj, const std::string& name, bool brackets = true);
void SetSetProp(TObject* obj, const std::string& name, const std::string& text);
std::string GetStrProp(const TObject* obj, const TPropInfo* prop);
std::string GetStrProp(const TObject* obj, const std::string& name);
void SetStrProp(TObject* obj, const TPropInfo* prop, const std::string& value);
void SetStrProp(TObject* obj, const std::string& name, const std::string& value);
double GetFloatProp(const TObject* obj, const TPropInfo* prop);
double GetFloatProp(const TObject* obj, const std::string& name);
void SetFloatProp(TObject* obj, const TPropInfo* prop, double value);
void SetFloatProp(TObject* obj, const std::string& name, double value);
int64_t GetInt64Prop(const TObject* obj, const std::string& name);
void SetInt64Prop(TObject* obj, const std::string& name, int64_t value);
TObject* GetObjectProp(const TObject* obj, const TPropInfo* prop);
TObject* GetObjectProp(const TObject* obj, const std::string& name);
// Ignores a value that is not of the property's class, as the class library does.
void SetObjectProp(TObject* obj, const TPropInfo* prop, TObject* value);
void SetObjectProp(TObject* obj, const std::string& name, TObject* value);
std::any GetMethodProp(const TObject* obj, const TPropInfo* prop);
std::any GetMethodProp(const TObject* obj, const std::string& name);
void SetMethodProp(TObject* obj, const TPropInfo* prop, const std::any& value);
void SetMethodProp(TObject* obj, const std::string& name, const std::any& value);

namespace detail {

template <class T> struct SetterArg;
template <class C, class A> struct SetterArg<void (C::*)(A)> { using type = A; };
template <class C, class A> struct SetterArg<void (C::*)(A) noexcept> { using type = A; };

template <class T> struct IsTSet : std::false_type {};
template <class E> struct IsTSet<TSet<E>> : std::true_type {};

template <class T, class S, class V> void InvokeSet(const S& s, T* o, V&& v) {
    if constexpr (std::is_member_object_pointer_v<S>) {
        using F = std::remove_cvref_t<decltype(o->*s)>;
        o->*s = static_cast<F>(std::forward<V>(v));
    } else if constexpr (std::is_member_function_pointer_v<S>) {
        using A = std::remove_cvref_t<typename SetterArg<S>::type>;
        (o->*s)(static_cast<A>(std::forward<V>(v)));
    } else {
        s(o, std::forward<V>(v));
    }
}

template <class T> constexpr TOrdType OrdTypeOf() {
    if constexpr (std::is_enum_v<T>)
        return OrdTypeOf<std::underlying_type_t<T>>();
    else if constexpr (sizeof(T) == 1)
        return std::is_signed_v<T> ? otSByte : otUByte;
    else if constexpr (sizeof(T) == 2)
        return std::is_signed_v<T> ? otSWord : otUWord;
    else
        return std::is_signed_v<T> ? otSLong : otULong;
}

} // namespace detail

// Modifiers of a property just declared.
class TPropDecl {
public:
    explicit TPropDecl(TPropInfo& p) : p_(p) {}
    template <class V> TPropDecl& Default(V v) {
        p_.HasDefault = true;
        if constexpr (detail::IsTSet<V>::value)
            p_.Default = v.Bits();
        else
            p_.Default = static_cast<int64_t>(v);
        return *this;
    }
    TPropDecl& NoDefault() {
        p_.HasDefault = false;
        return *this;
    }
    TPropDecl& Stored(bool stored) {
        p_.StoredConst = stored;
        p_.StoredFn = nullptr;
        return *this;
    }
    template <class T> TPropDecl& Stored(bool (T::*pred)() const) {
        p_.StoredFn = [pred](const TObject* o) { return (static_cast<const T*>(o)->*pred)(); };
        return *this;
    }
    TPropInfo& Info() { return p_; }

private:
    TPropInfo& p_;
};

template <class T> class TPropertyBuilder {
public:
    explicit TPropertyBuilder(TPropTable& table) : table_(table) {}

    // Integer of any ordinal size (from the getter's type), or Int64.
    template <class G, class S> TPropDecl Int(std::string name, G get, S set) {
        using V = Value<G>;
        static_assert(std::is_integral_v<V>, "Int() needs an integer getter");
        if constexpr (sizeof(V) == 8) return Ordinal(std::move(name), TypeInfoInt64(), get, set);
        return Ordinal(std::move(name), TypeInfoOrdinal(detail::OrdTypeOf<V>()), get, set);
    }
    // An integer type with identifiers (for example a cursor type).
    template <class G, class S> TPropDecl Int(std::string name, const TTypeInfo* type, G get, S set) {
        return Ordinal(std::move(name), type, get, set);
    }
    template <class G, class S> TPropDecl Color(std::string name, G get, S set) {
        return Ordinal(std::move(name), TypeInfoColor(), get, set);
    }
    template <class G, class S> TPropDecl Bool(std::string name, G get, S set) {
        return Ordinal(std::move(name), TypeInfoBoolean(), get, set);
    }
    template <class G, class S> TPropDecl Enum(std::string name, const TTypeInfo* enumType, G get, S set) {
        return Ordinal(std::move(name), enumType, get, set);
    }
    // A set; the getter answers a TSet<E> or an unsigned bit mask.
    template <class G, class S> TPropDecl Set(std::string name, const TTypeInfo* setType, G get, S set) {
        using V = Value<G>;
        TPropInfo& p = table_.Add(std::move(name), setType);
        p.GetOrd = [get](const TObject* o) -> int64_t {
            if constexpr (detail::IsTSet<V>::value)
                return std::invoke(get, Self(o)).Bits();
            else
                return static_cast<int64_t>(std::invoke(get, Self(o)));
        };
        if constexpr (!std::is_null_pointer_v<S>) {
            p.SetOrd = [set](TObject* o, int64_t v) {
                if constexpr (detail::IsTSet<V>::value)
                    detail::InvokeSet(set, Self(o), V::FromBits(uint32_t(v)));
                else
                    detail::InvokeSet(set, Self(o), static_cast<V>(v));
            };
        }
        return TPropDecl(p);
    }
    template <class G, class S> TPropDecl Char(std::string name, G get, S set) {
        return Ordinal(std::move(name), TypeInfoChar(), get, set);
    }
    template <class G, class S> TPropDecl WideChar(std::string name, G get, S set) {
        return Ordinal(std::move(name), TypeInfoWideChar(), get, set);
    }
    // Floats: Double by default; Single, Extended, Comp, Currency, or TypeInfoDateTime() for dates.
    template <class G, class S> TPropDecl Float(std::string name, G get, S set, TFloatType ft = ftDouble) {
        return FloatOf(std::move(name), TypeInfoFloat(ft), get, set);
    }
    template <class G, class S> TPropDecl DateTime(std::string name, G get, S set) {
        return FloatOf(std::move(name), TypeInfoDateTime(), get, set);
    }
    // Strings (UTF-8 in the program): long string, short string (at most 255 bytes), wide string.
    template <class G, class S> TPropDecl Str(std::string name, G get, S set) {
        return StringOf(std::move(name), TypeInfoString(), get, set);
    }
    template <class G, class S> TPropDecl ShortStr(std::string name, G get, S set) {
        return StringOf(std::move(name), TypeInfoShortString(), get, set);
    }
    template <class G, class S> TPropDecl WideStr(std::string name, G get, S set) {
        return StringOf(std::move(name), TypeInfoWideString(), get, set);
    }
    // An object: an owned TPersistent (streamed as nested properties "Name.Inner"), a TCollection
    // (streamed as a collection) or a TComponent reference (streamed by name). The getter answers
    // a pointer to the property's class.
    template <class G, class S> TPropDecl Object(std::string name, G get, S set) {
        using P = Value<G>;
        static_assert(std::is_pointer_v<P>, "Object() needs a getter answering a pointer");
        using U = std::remove_cv_t<std::remove_pointer_t<P>>;
        TPropInfo& p = table_.Add(std::move(name), ClassTypeInfo(U::StaticClass()));
        p.GetObj = [get](const TObject* o) -> TObject* {
            return const_cast<U*>(static_cast<const U*>(std::invoke(get, Self(o))));
        };
        if constexpr (!std::is_null_pointer_v<S>) {
            p.SetObj = [set](TObject* o, TObject* v) { detail::InvokeSet(set, Self(o), static_cast<U*>(v)); };
        }
        return TPropDecl(p);
    }
    // An event held in a std::function data member.
    template <class F>
    TPropDecl Event(std::string name, F T::*field, const std::string& typeName = "TNotifyEvent") {
        TPropInfo& p = table_.Add(std::move(name), MethodTypeInfo(typeName));
        p.GetMethod = [field](const TObject* o) -> std::any {
            const F& f = Self(o)->*field;
            return f ? std::any(f) : std::any();
        };
        p.SetMethod = [field](TObject* o, const std::any& v) {
            if (!v.has_value())
                Self(o)->*field = nullptr;
            else if (const F* f = std::any_cast<F>(&v))
                Self(o)->*field = *f;
            else
                throw EPropertyConvertError("Invalid event value");
        };
        return TPropDecl(p);
    }

private:
    template <class G> using Value = std::remove_cvref_t<std::invoke_result_t<const G&, const T*>>;

    static const T* Self(const TObject* o) { return static_cast<const T*>(o); }
    static T* Self(TObject* o) { return static_cast<T*>(o); }

    template <class G, class S> TPropDecl Ordinal(std::string name, const TTypeInfo* type, G get, S set) {
        using V = Value<G>;
        TPropInfo& p = table_.Add(std::move(name), type);
        p.GetOrd = [get](const TObject* o) -> int64_t {
            if constexpr (std::is_same_v<V, char>)
                return static_cast<unsigned char>(std::invoke(get, Self(o)));
            else
                return static_cast<int64_t>(std::invoke(get, Self(o)));
        };
        if constexpr (!std::is_null_pointer_v<S>)
            p.SetOrd = [set](TObject* o, int64_t v) { detail::InvokeSet(set, Self(o), static_cast<V>(v)); };
        return TPropDecl(p);
    }
    template <class G, class S> TPropDecl FloatOf(std::string name, const TTypeInfo* type, G get, S set) {
        using V = Value<G>;
        TPropInfo& p = table_.Add(std::move(name), type);
        p.GetFloat = [get](const TObject* o) -> double {
            return static_cast<double>(std::invoke(get, Self(o)));
        };
        if constexpr (!std::is_null_pointer_v<S>)
            p.SetFloat = [set](TObject* o, double v) { detail::InvokeSet(set, Self(o), static_cast<V>(v)); };
        return TPropDecl(p);
    }
    template <class G, class S> TPropDecl StringOf(std::string name, const TTypeInfo* type, G get, S set) {
        TPropInfo& p = table_.Add(std::move(name), type);
        p.GetStr = [get](const TObject* o) -> std::string { return std::string(std::invoke(get, Self(o))); };
        if constexpr (!std::is_null_pointer_v<S>)
            p.SetStr = [set](TObject* o, const std::string& v) {
                detail::InvokeSet(set, Self(o), std::string(v));
            };
        return TPropDecl(p);
    }

    TPropTable& table_;
};

namespace detail {
template <class Self> const TPropTable* BuildOwnProperties() {
    static const TPropTable table = [] {
        TPropTable t(Self::StaticClass());
        TPropertyBuilder<Self> b(t);
        ClassAccess::Declare<Self>(b);
        return t;
    }();
    return &table;
}
} // namespace detail

} // namespace pemtrix
