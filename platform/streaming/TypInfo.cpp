/*
 * Runtime type information for properties: it hands out shared type descriptions and reads and
 * writes an object's properties by name or by property entry. Type descriptions are either
 * function statics or entries in one locked registry, so two types can be compared by pointer. A
 * class's own property table is merged with those of its base classes once and cached. Name
 * lookups search that merged list without regard to case. The accessors then check the property's
 * kind and call its stored getter or setter, raising EPropertyError when the property is unknown,
 * of another kind or read-only.
 */
#include "platform/streaming/TypInfo.h"

#include "platform/graphics/Color.h"

#include <map>
#include <mutex>
#include <unordered_map>

namespace pemtrix {

namespace {

// Sets only the kind and the name; the callers fill in OrdType, FloatType, names or conversion
// functions where the kind needs them.
TTypeInfo MakeType(TTypeKind kind, const char* name) {
    TTypeInfo t;
    t.Kind = kind;
    t.Name = name;
    return t;
}

// These two adapt the color functions to the int32_t signatures that TTypeInfo stores as
// IntToIdent and IdentToInt.
bool ColorIdent(int32_t v, std::string& ident) {
    return ColorToIdent(TColor(v), ident);
}
// Leaves v untouched when the identifier is not a color.
bool IdentColor(const std::string& ident, int32_t& v) {
    TColor c = 0;
    if (!IdentToColor(ident, c)) return false;
    v = int32_t(c);
    return true;
}

// The one lock guards all three maps. Descriptions sit behind unique_ptr and no entry is erased,
// so a pointer handed out stays valid while the maps grow, until program exit.
struct NamedTypes {
    std::mutex lock;
    // Keys carry a prefix for the kind ("E:", "S:", "I:", "M:"), so an enumeration and a set of
    // the same name do not collide.
    std::map<std::string, std::unique_ptr<TTypeInfo>> byName; // enums, sets, integers, methods
    std::unordered_map<TClass, std::unique_ptr<TTypeInfo>> byClass;
    std::unordered_map<TClass, std::vector<const TPropInfo*>> lists;
};
// A function static is built on first use, so static initializers in other source files can
// already ask for types.
NamedTypes& Named() {
    static NamedTypes n;
    return n;
}

// Returns the one shared description for key. The first declaration is kept; a later one gets that
// same pointer if same() finds the two equal, and raises EPropertyError if not. Declaring a type
// repeatedly is therefore harmless as long as the declarations agree.
const TTypeInfo* Intern(const std::string& key, TTypeInfo t,
                        bool (*same)(const TTypeInfo&, const TTypeInfo&)) {
    NamedTypes& n = Named();
    std::lock_guard<std::mutex> g(n.lock);
    auto it = n.byName.find(key);
    if (it != n.byName.end()) {
        if (!same(*it->second, t)) throw EPropertyError("Type " + t.Name + " declared twice differently");
        return it->second.get();
    }
    auto p = std::make_unique<TTypeInfo>(std::move(t));
    // Taken before the unique_ptr moves into the map; the object itself does not move, so the
    // pointer remains good.
    const TTypeInfo* r = p.get();
    n.byName.emplace(key, std::move(p));
    return r;
}

[[noreturn]] void Unknown(const std::string& name) {
    throw EPropertyError("Unknown property: " + name);
}

// Lookup for the accessors that take a name. A null object also ends in the "Unknown property"
// error, because GetPropInfo returns null for it, so the getters and setters behind those
// accessors are not reached with null.
const TPropInfo* Need(const TObject* obj, const std::string& name) {
    const TPropInfo* p = GetPropInfo(obj, name);
    if (!p) Unknown(name);
    return p;
}

[[noreturn]] void WrongKind(const TPropInfo* p) {
    throw EPropertyError("Property " + p->Name + " is not of the requested kind");
}
[[noreturn]] void ReadOnly(const TPropInfo* p) {
    throw EPropertyError("Property " + p->Name + " is read-only");
}

} // namespace

// ot indexes the array directly, so the entries must stand in the numeric order of TOrdType, and a
// new ordinal type needs its entry at the matching place.
const TTypeInfo* TypeInfoOrdinal(TOrdType ot) {
    static const TTypeInfo types[] = {
        [] {
            auto t = MakeType(tkInteger, "ShortInt");
            t.OrdType = otSByte;
            return t;
        }(),
        [] {
            auto t = MakeType(tkInteger, "Byte");
            t.OrdType = otUByte;
            return t;
        }(),
        [] {
            auto t = MakeType(tkInteger, "SmallInt");
            t.OrdType = otSWord;
            return t;
        }(),
        [] {
            auto t = MakeType(tkInteger, "Word");
            t.OrdType = otUWord;
            return t;
        }(),
        [] {
            auto t = MakeType(tkInteger, "Integer");
            t.OrdType = otSLong;
            return t;
        }(),
        [] {
            auto t = MakeType(tkInteger, "Cardinal");
            t.OrdType = otULong;
            return t;
        }(),
    };
    return &types[ot];
}
const TTypeInfo* TypeInfoInt64() {
    static const TTypeInfo t = MakeType(tkInt64, "Int64");
    return &t;
}
const TTypeInfo* TypeInfoBoolean() {
    static const TTypeInfo t = [] {
        auto r = MakeType(tkEnumeration, "Boolean");
        r.OrdType = otUByte;
        r.EnumNames = {"False", "True"};
        return r;
    }();
    return &t;
}
const TTypeInfo* TypeInfoChar() {
    static const TTypeInfo t = [] {
        auto r = MakeType(tkChar, "Char");
        r.OrdType = otUByte;
        return r;
    }();
    return &t;
}
const TTypeInfo* TypeInfoWideChar() {
    static const TTypeInfo t = [] {
        auto r = MakeType(tkWChar, "WideChar");
        r.OrdType = otUWord;
        return r;
    }();
    return &t;
}
// As in TypeInfoOrdinal, the entries must follow the numeric order of TFloatType.
const TTypeInfo* TypeInfoFloat(TFloatType ft) {
    static const TTypeInfo types[] = {
        [] {
            auto t = MakeType(tkFloat, "Single");
            t.FloatType = ftSingle;
            return t;
        }(),
        [] {
            auto t = MakeType(tkFloat, "Double");
            t.FloatType = ftDouble;
            return t;
        }(),
        [] {
            auto t = MakeType(tkFloat, "Extended");
            t.FloatType = ftExtended;
            return t;
        }(),
        [] {
            auto t = MakeType(tkFloat, "Comp");
            t.FloatType = ftComp;
            return t;
        }(),
        [] {
            auto t = MakeType(tkFloat, "Currency");
            t.FloatType = ftCurr;
            return t;
        }(),
    };
    return &types[ft];
}
// Stored like a Double but with a description of its own, so code can tell a date from a plain
// number by the pointer or the name.
const TTypeInfo* TypeInfoDateTime() {
    static const TTypeInfo t = [] {
        auto r = MakeType(tkFloat, "TDateTime");
        r.FloatType = ftDouble;
        return r;
    }();
    return &t;
}
const TTypeInfo* TypeInfoShortString() {
    static const TTypeInfo t = MakeType(tkString, "ShortString");
    return &t;
}
const TTypeInfo* TypeInfoString() {
    static const TTypeInfo t = MakeType(tkLString, "string");
    return &t;
}
const TTypeInfo* TypeInfoWideString() {
    static const TTypeInfo t = MakeType(tkWString, "WideString");
    return &t;
}
// An integer type whose values can also be written as identifiers, through the two conversion
// functions.
const TTypeInfo* TypeInfoColor() {
    static const TTypeInfo t = [] {
        auto r = MakeType(tkInteger, "TColor");
        r.OrdType = otSLong;
        r.IntToIdent = &ColorIdent;
        r.IdentToInt = &IdentColor;
        return r;
    }();
    return &t;
}

// A second declaration under the same name must list the same identifiers in the same order and
// spelling, or Intern raises an error.
const TTypeInfo* EnumTypeInfo(const std::string& name, const std::vector<std::string>& identifiers) {
    TTypeInfo t = MakeType(tkEnumeration, name.c_str());
    t.EnumNames = identifiers;
    // Ordinals start at 0, so 256 identifiers end at 255 and still fit a byte; the 257th needs a
    // word.
    t.OrdType = identifiers.size() <= 256 ? otUByte : otUWord;
    return Intern("E:" + name, std::move(t),
                  [](const TTypeInfo& a, const TTypeInfo& b) { return a.EnumNames == b.EnumNames; });
}
// A set is held as one bit per element in 32 bits, hence the limit on the enumeration.
// Redeclarations are compared by the pointer of the element type, so they must pass the same
// shared description and not an equal copy.
const TTypeInfo* SetTypeInfo(const std::string& name, const TTypeInfo* elementEnum) {
    if (!elementEnum || elementEnum->Kind != tkEnumeration || elementEnum->EnumNames.size() > 32)
        throw EPropertyError("Set " + name + " needs an enumeration of at most 32 values");
    TTypeInfo t = MakeType(tkSet, name.c_str());
    t.CompType = elementEnum;
    t.OrdType = otULong;
    return Intern("S:" + name, std::move(t),
                  [](const TTypeInfo& a, const TTypeInfo& b) { return a.CompType == b.CompType; });
}
const TTypeInfo* IntegerTypeInfo(const std::string& name, TOrdType ot,
                                 bool (*intToIdent)(int32_t, std::string&),
                                 bool (*identToInt)(const std::string&, int32_t&)) {
    TTypeInfo t = MakeType(tkInteger, name.c_str());
    t.OrdType = ot;
    t.IntToIdent = intToIdent;
    t.IdentToInt = identToInt;
    // The conversion functions are compared by address: redeclaring the type with other functions
    // is an error even if they behave alike.
    return Intern("I:" + name, std::move(t), [](const TTypeInfo& a, const TTypeInfo& b) {
        return a.OrdType == b.OrdType && a.IntToIdent == b.IntToIdent && a.IdentToInt == b.IdentToInt;
    });
}
// The name is all that a method type records here, so two declarations under one key cannot
// differ.
const TTypeInfo* MethodTypeInfo(const std::string& name) {
    return Intern("M:" + name, MakeType(tkMethod, name.c_str()),
                  [](const TTypeInfo&, const TTypeInfo&) { return true; });
}
// One description per class, created on first request. cls must not be null, since its name is
// read.
const TTypeInfo* ClassTypeInfo(TClass cls) {
    NamedTypes& n = Named();
    std::lock_guard<std::mutex> g(n.lock);
    // operator[] adds an empty slot for a new class; it is filled below under the same lock, so no
    // other thread sees it empty.
    auto& slot = n.byClass[cls];
    if (!slot) {
        slot = std::make_unique<TTypeInfo>(MakeType(tkClass, cls->Name));
        slot->ClassType = cls;
    }
    return slot.get();
}

// The new entry has only its name, type and declaring class; accessors, default and stored
// settings are for the caller to set through the returned reference. Each entry is allocated
// separately, so that reference, and the pointers AllProps caches, survive later additions.
TPropInfo& TPropTable::Add(std::string name, const TTypeInfo* type) {
    auto p = std::make_unique<TPropInfo>();
    p->Name = std::move(name);
    p->PropType = type;
    p->DeclaredIn = owner_;
    items_.push_back(std::move(p));
    return *items_.back();
}

namespace {
// Returns the merged properties of cls and its ancestors, base class first. A redeclared property
// takes over the place of the inherited one: if the base has Left and Top and the derived class
// has Top and Caption, the list is Left, the derived Top, Caption. The result is cached, so
// properties added to a table afterwards do not show up.
const std::vector<const TPropInfo*>& AllProps(TClass cls) {
    NamedTypes& n = Named();
    {
        std::lock_guard<std::mutex> g(n.lock);
        auto it = n.lists.find(cls);
        // The reference may be used after the lock is released: an unordered_map keeps its
        // elements in place when it rehashes, and a cached list is not changed again.
        if (it != n.lists.end()) return it->second;
    }
    // Built outside the lock: building a class's table may ask for type information.
    std::vector<TClass> chain;
    // Collected from cls up to the root, then walked in reverse so that derived classes can
    // replace what their bases declared.
    for (TClass c = cls; c; c = c->Parent) chain.push_back(c);
    std::vector<const TPropInfo*> list;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!(*it)->OwnProperties) continue;
        // The cached list keeps raw pointers to these entries, so the table that OwnProperties
        // returns must outlive the call.
        for (const auto& p : (*it)->OwnProperties()->Items()) {
            bool replaced = false;
            for (auto& q : list)
                if (SameText(q->Name, p->Name)) {
                    q = p.get();
                    replaced = true;
                    break;
                }
            if (!replaced) list.push_back(p.get());
        }
    }
    // Another thread may have built the same list in the meantime. emplace then keeps the list
    // already stored and returns it, so references given out earlier stay valid.
    std::lock_guard<std::mutex> g(n.lock);
    return n.lists.emplace(cls, std::move(list)).first->second;
}
} // namespace

// Filters by a mask of kind bits and keeps the order of AllProps. A null class gives an empty
// list.
std::vector<const TPropInfo*> GetPropList(TClass cls, TTypeKinds kinds) {
    std::vector<const TPropInfo*> r;
    if (!cls) return r;
    for (const TPropInfo* p : AllProps(cls))
        if (kinds & KindBit(p->Kind())) r.push_back(p);
    return r;
}
std::vector<const TPropInfo*> GetPropList(const TObject* obj, TTypeKinds kinds) {
    return obj ? GetPropList(obj->ClassType(), kinds) : std::vector<const TPropInfo*>();
}
// The merged list holds one entry per name, so a match is the most derived declaration.
const TPropInfo* GetPropInfo(TClass cls, const std::string& name) {
    if (!cls) return nullptr;
    for (const TPropInfo* p : AllProps(cls))
        if (SameText(p->Name, name)) return p;
    return nullptr;
}
const TPropInfo* GetPropInfo(const TObject* obj, const std::string& name) {
    return obj ? GetPropInfo(obj->ClassType(), name) : nullptr;
}
bool IsPublishedProp(const TObject* obj, const std::string& name) {
    return GetPropInfo(obj, name) != nullptr;
}
// Raises EPropertyError for an unknown property, where IsPublishedProp answers false.
bool PropIsType(const TObject* obj, const std::string& name, TTypeKind kind) {
    return Need(obj, name)->Kind() == kind;
}

// Gives an empty string, not an error, for a null type or a value outside the names.
std::string GetEnumName(const TTypeInfo* enumType, int64_t value) {
    if (!enumType || value < 0 || value >= int64_t(enumType->EnumNames.size())) return {};
    return enumType->EnumNames[size_t(value)];
}
// Ignores case and returns -1 when nothing matches; callers turn that into their own error.
int GetEnumValue(const TTypeInfo* enumType, const std::string& name) {
    if (!enumType) return -1;
    for (size_t i = 0; i < enumType->EnumNames.size(); ++i)
        if (SameText(enumType->EnumNames[i], name)) return int(i);
    return -1;
}
// Bit i stands for the element with ordinal i. With elements a, b, c, bits 5 (binary 101) gives
// "[a,c]", or "a,c" without brackets. Bits beyond the last name are dropped.
std::string SetToString(const TTypeInfo* setType, uint32_t bits, bool brackets) {
    std::string r;
    const TTypeInfo* e = setType->CompType;
    for (size_t i = 0; i < e->EnumNames.size() && i < 32; ++i)
        if (bits & (1u << i)) {
            if (!r.empty()) r += ',';
            r += e->EnumNames[i];
        }
    return brackets ? "[" + r + "]" : r;
}
// The reverse of SetToString: "[a, c]" over a, b, c sets bits 0 and 2 and gives 5. Brackets and
// spaces around items are optional, case is ignored and a repeated name has no further effect.
uint32_t StringToSet(const TTypeInfo* setType, const std::string& text) {
    std::string s = Trim(text);
    if (!s.empty() && s.front() == '[') s.erase(0, 1);
    if (!s.empty() && s.back() == ']') s.pop_back();
    uint32_t bits = 0;
    size_t start = 0;
    // start may equal the size, so empty text still makes one pass and yields 0.
    while (start <= s.size()) {
        size_t comma = s.find(',', start);
        std::string item =
            Trim(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!item.empty()) {
            int v = GetEnumValue(setType->CompType, item);
            if (v < 0) throw EPropertyConvertError("Invalid enumeration name: " + item);
            // v stays below 32 because SetTypeInfo refuses larger enumerations.
            bits |= 1u << v;
        } else if (comma != std::string::npos) {
            throw EPropertyConvertError("Invalid set: " + text);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return bits;
}

// A stored function, when present, takes precedence over the constant.
bool IsStoredProp(const TObject* obj, const TPropInfo* prop) {
    return prop->StoredFn ? prop->StoredFn(obj) : prop->StoredConst;
}

// Tells whether the current value equals the default for its kind. It calls the getter unchecked,
// so the property must be readable.
bool IsDefaultPropValue(const TObject* obj, const TPropInfo* prop) {
    switch (prop->Kind()) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
        // Without a declared default an ordinal does not count as default, even when it is 0. The
        // kinds below ignore HasDefault and compare with zero, empty or null.
        return prop->HasDefault && prop->GetOrd(obj) == prop->Default;
    case tkInt64:
        return prop->GetOrd(obj) == 0;
    case tkFloat:
        return prop->GetFloat(obj) == 0;
    case tkString:
    case tkLString:
    case tkWString:
        return prop->GetStr(obj).empty();
    case tkMethod:
        return !prop->GetMethod(obj).has_value();
    case tkClass:
        return prop->GetObj(obj) == nullptr;
    default:
        return true;
    }
}

// A missing getter is reported as a wrong kind. The setters instead test the kind first, so that a
// missing setter can be reported as read-only.
int64_t GetOrdProp(const TObject* obj, const TPropInfo* prop) {
    if (!prop->GetOrd) WrongKind(prop);
    return prop->GetOrd(obj);
}
int64_t GetOrdProp(const TObject* obj, const std::string& name) {
    return GetOrdProp(obj, Need(obj, name));
}
void SetOrdProp(TObject* obj, const TPropInfo* prop, int64_t value) {
    if (!(tkOrdinals & KindBit(prop->Kind()))) WrongKind(prop);
    if (!prop->SetOrd) ReadOnly(prop);
    prop->SetOrd(obj, value);
}
void SetOrdProp(TObject* obj, const std::string& name, int64_t value) {
    SetOrdProp(obj, Need(obj, name), value);
}

std::string GetEnumProp(const TObject* obj, const std::string& name) {
    const TPropInfo* p = Need(obj, name);
    if (p->Kind() != tkEnumeration) WrongKind(p);
    return GetEnumName(p->PropType, p->GetOrd(obj));
}
// The identifier is resolved before the setter runs, so an invalid name leaves the property as it
// was.
void SetEnumProp(TObject* obj, const std::string& name, const std::string& ident) {
    const TPropInfo* p = Need(obj, name);
    if (p->Kind() != tkEnumeration) WrongKind(p);
    int v = GetEnumValue(p->PropType, ident);
    if (v < 0) throw EPropertyConvertError("Invalid enumeration name: " + ident);
    SetOrdProp(obj, p, v);
}
std::string GetSetProp(const TObject* obj, const std::string& name, bool brackets) {
    const TPropInfo* p = Need(obj, name);
    if (p->Kind() != tkSet) WrongKind(p);
    return SetToString(p->PropType, uint32_t(p->GetOrd(obj)), brackets);
}
// Replaces the whole set instead of adding to it; text that does not parse raises an error before
// anything is written.
void SetSetProp(TObject* obj, const std::string& name, const std::string& text) {
    const TPropInfo* p = Need(obj, name);
    if (p->Kind() != tkSet) WrongKind(p);
    SetOrdProp(obj, p, StringToSet(p->PropType, text));
}

std::string GetStrProp(const TObject* obj, const TPropInfo* prop) {
    if (!prop->GetStr) WrongKind(prop);
    return prop->GetStr(obj);
}
std::string GetStrProp(const TObject* obj, const std::string& name) {
    return GetStrProp(obj, Need(obj, name));
}
void SetStrProp(TObject* obj, const TPropInfo* prop, const std::string& value) {
    if (!(tkStrings & KindBit(prop->Kind()))) WrongKind(prop);
    if (!prop->SetStr) ReadOnly(prop);
    prop->SetStr(obj, value);
}
void SetStrProp(TObject* obj, const std::string& name, const std::string& value) {
    SetStrProp(obj, Need(obj, name), value);
}

double GetFloatProp(const TObject* obj, const TPropInfo* prop) {
    if (!prop->GetFloat) WrongKind(prop);
    return prop->GetFloat(obj);
}
double GetFloatProp(const TObject* obj, const std::string& name) {
    return GetFloatProp(obj, Need(obj, name));
}
void SetFloatProp(TObject* obj, const TPropInfo* prop, double value) {
    if (prop->Kind() != tkFloat) WrongKind(prop);
    if (!prop->SetFloat) ReadOnly(prop);
    prop->SetFloat(obj, value);
}
void SetFloatProp(TObject* obj, const std::string& name, double value) {
    SetFloatProp(obj, Need(obj, name), value);
}

// Int64 properties share the ordinal getter and setter, which already carry 64-bit values.
int64_t GetInt64Prop(const TObject* obj, const std::string& name) {
    return GetOrdProp(obj, name);
}
void SetInt64Prop(TObject* obj, const std::string& name, int64_t value) {
    SetOrdProp(obj, name, value);
}

TObject* GetObjectProp(const TObject* obj, const TPropInfo* prop) {
    if (!prop->GetObj) WrongKind(prop);
    return prop->GetObj(obj);
}
TObject* GetObjectProp(const TObject* obj, const std::string& name) {
    return GetObjectProp(obj, Need(obj, name));
}
// Null is passed on to the setter, whereas an object that does not derive from the property's
// class is ignored without an error and the old value stays.
void SetObjectProp(TObject* obj, const TPropInfo* prop, TObject* value) {
    if (prop->Kind() != tkClass) WrongKind(prop);
    if (!prop->SetObj) ReadOnly(prop);
    if (value && !value->InheritsFrom(prop->PropType->ClassType)) return;
    prop->SetObj(obj, value);
}
void SetObjectProp(TObject* obj, const std::string& name, TObject* value) {
    SetObjectProp(obj, Need(obj, name), value);
}

// The handler travels as std::any; an empty one means that none is assigned, which is what
// IsDefaultPropValue tests.
std::any GetMethodProp(const TObject* obj, const TPropInfo* prop) {
    if (!prop->GetMethod) WrongKind(prop);
    return prop->GetMethod(obj);
}
std::any GetMethodProp(const TObject* obj, const std::string& name) {
    return GetMethodProp(obj, Need(obj, name));
}
void SetMethodProp(TObject* obj, const TPropInfo* prop, const std::any& value) {
    if (prop->Kind() != tkMethod) WrongKind(prop);
    if (!prop->SetMethod) ReadOnly(prop);
    prop->SetMethod(obj, value);
}
void SetMethodProp(TObject* obj, const std::string& name, const std::any& value) {
    SetMethodProp(obj, Need(obj, name), value);
}

} // namespace pemtrix
