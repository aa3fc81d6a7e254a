// Published-property tables: order and chaining, kinds, typed access by name, defaults.
#include "tests/platform/StreamTestClasses.h"

#include <gtest/gtest.h>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

// Keeps the order of the list, so comparing the result with a literal list checks the order of the
// properties as well as which ones are there.
std::vector<std::string> Names(const std::vector<const TPropInfo*>& l) {
    std::vector<std::string> r;
    for (auto* p : l) r.push_back(p->Name);
    return r;
}

// Forgets PEMTRIX_CLASS: it must not pass for its base class when written.
class TForgetful : public TSample {
public:
    using TSample::TSample;
};

} // namespace

TEST(TypInfo, PropertiesChainToBaseInDeclarationOrder) {
    auto base = Names(GetPropList(TSample::StaticClass()));
    std::vector<std::string> expected = {"Name", "Tag",   "Byte8",  "Short",   "Int",  "Card", "I64",
                                         "Flag", "Shape", "Styles", "Ch",      "WCh",  "Sgl",  "Dbl",
                                         "Ext",  "Cur",   "When",   "SStr",    "LStr", "WStr", "Color",
                                         "Sub",  "Items", "Buddy",  "OnChange"};
    EXPECT_EQ(base, expected);

    // The descendant declares "Int" again: it keeps its place, with the new default; "More" follows.
    auto derived = GetPropList(TSampleEx::StaticClass());
    // Only "More" is appended: the 25 names of the base become 26, not 27, because the second
    // "Int" replaces the inherited entry in the list instead of adding one.
    expected.push_back("More");
    EXPECT_EQ(Names(derived), expected);
    const TPropInfo* i = GetPropInfo(TSampleEx::StaticClass(), "int");
    ASSERT_NE(i, nullptr);
    // DeclaredIn tells the two declarations of "Int" apart. The lookup on TSample further down
    // must still give default 0, so a redeclaration may not alter the entry of the base class.
    EXPECT_EQ(i->DeclaredIn, TSampleEx::StaticClass());
    EXPECT_EQ(i->Default, 7);
    EXPECT_EQ(GetPropInfo(TSample::StaticClass(), "Int")->Default, 0);
    EXPECT_EQ(GetPropInfo(TSample::StaticClass(), "More"), nullptr);

    // The second argument is a mask of kinds. A single kind has to go through KindBit first, while
    // tkStrings is passed as it is and matches the short, long and wide string kinds together.
    // Filtering keeps declaration order.
    EXPECT_EQ(Names(GetPropList(TSample::StaticClass(), KindBit(tkClass))),
              (std::vector<std::string>{"Sub", "Items", "Buddy"}));
    EXPECT_EQ(Names(GetPropList(TSample::StaticClass(), tkStrings)),
              (std::vector<std::string>{"Name", "SStr", "LStr", "WStr"}));
}

TEST(TypInfo, KindsAndSizesFollowTheDeclaration) {
    struct Case {
        const char* name;
        TTypeKind kind;
        // One column serves two enumerations: the loop compares it with FloatType for tkFloat rows
        // and with OrdType for tkInteger rows.
        int detail; // ordinal or float type, -1 when not checked
        const char* typeName;
    } cases[] = {
        {"Byte8", tkInteger, otUByte, "Byte"},
        {"Short", tkInteger, otSWord, "SmallInt"},
        {"Int", tkInteger, otSLong, "Integer"},
        {"Card", tkInteger, otULong, "Cardinal"},
        {"I64", tkInt64, -1, "Int64"},
        {"Flag", tkEnumeration, -1, "Boolean"},
        {"Shape", tkEnumeration, -1, "TShape"},
        {"Styles", tkSet, -1, "TStyleFlags"},
        {"Ch", tkChar, -1, "Char"},
        {"WCh", tkWChar, -1, "WideChar"},
        {"Sgl", tkFloat, ftSingle, "Single"},
        {"Dbl", tkFloat, ftDouble, "Double"},
        {"Ext", tkFloat, ftExtended, "Extended"},
        {"Cur", tkFloat, ftCurr, "Currency"},
        {"When", tkFloat, ftDouble, "TDateTime"},
        {"SStr", tkString, -1, "ShortString"},
        {"LStr", tkLString, -1, "string"},
        {"WStr", tkWString, -1, "WideString"},
        {"Color", tkInteger, otSLong, "TColor"},
        {"Sub", tkClass, -1, "TSubObj"},
        {"Items", tkClass, -1, "TCollection"},
        {"Buddy", tkClass, -1, "TComponent"},
        {"OnChange", tkMethod, -1, "TNotifyEvent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TPropInfo* p = GetPropInfo(TSample::StaticClass(), c.name);
        // Has to be an ASSERT, since p is dereferenced right below; one missing property therefore
        // ends the test and the later rows are not checked.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Kind(), c.kind);
        // The name is what separates types of equal storage: "When" and "Dbl" are both ftDouble,
        // and "Color" and "Int" are both otSLong.
        EXPECT_EQ(p->PropType->Name, c.typeName);
        if (c.detail >= 0 && c.kind == tkFloat) {
            EXPECT_EQ(p->PropType->FloatType, c.detail);
        }
        if (c.detail >= 0 && c.kind == tkInteger) {
            EXPECT_EQ(p->PropType->OrdType, c.detail);
        }
    }
    EXPECT_EQ(GetPropInfo(TSample::StaticClass(), "Sub")->PropType->ClassType, TSubObj::StaticClass());
}

TEST(TypInfo, TypedAccessByName) {
    TSample s(nullptr);
    // 300 is 0x12C, and its low byte 0x2C is 44. The excess is dropped without an exception.
    SetOrdProp(&s, "Byte8", 300); // an ordinal is stored in its own size
    EXPECT_EQ(s.Byte8, 44);
    SetOrdProp(&s, "Card", 0xFFFFFFFFll);
    EXPECT_EQ(s.Card, 0xFFFFFFFFu);
    // The value must be widened as unsigned; sign extension of the same 32 bits would give -1.
    EXPECT_EQ(GetOrdProp(&s, "Card"), 0xFFFFFFFFll);
    SetInt64Prop(&s, "I64", -5000000000ll);
    EXPECT_EQ(s.I64, -5000000000ll);

    // Both the property name and the value name are matched without regard to case, but reading
    // back gives the spelling of the declaration.
    SetEnumProp(&s, "shape", "STSTAR");
    EXPECT_EQ(s.Shape, stStar);
    EXPECT_EQ(GetEnumProp(&s, "Shape"), "stStar");
    EXPECT_THROW(SetEnumProp(&s, "Shape", "stHexagon"), EPropertyConvertError);
    EXPECT_EQ(GetEnumProp(&s, "Flag"), "False");

    // The order in the text does not matter. Reading back lists the elements in the order of the
    // enumeration, with no space after the comma, and passing false leaves out the brackets.
    SetSetProp(&s, "Styles", "[sfUnderline, sfBold]");
    EXPECT_EQ(s.Styles, (TStyleFlags{sfBold, sfUnderline}));
    EXPECT_EQ(GetSetProp(&s, "Styles"), "[sfBold,sfUnderline]");
    EXPECT_EQ(GetSetProp(&s, "Styles", false), "sfBold,sfUnderline");
    SetSetProp(&s, "Styles", "[]");
    EXPECT_TRUE(s.Styles.Empty());
    // One unknown element is enough to reject the text, although sfBold before it is valid.
    EXPECT_THROW(SetSetProp(&s, "Styles", "[sfBold,sfWavy]"), EPropertyConvertError);

    SetStrProp(&s, "LStr", "日本語");
    EXPECT_EQ(GetStrProp(&s, "lstr"), "日本語");
    SetFloatProp(&s, "Dbl", 2.5);
    EXPECT_EQ(GetFloatProp(&s, "Dbl"), 2.5);
    SetFloatProp(&s, "Sgl", 0.1);
    // The double 0.1 is rounded to single precision on the way in, so the field equals 0.1f and
    // would not compare equal to the double 0.1.
    EXPECT_EQ(s.Sgl, 0.1f);

    EXPECT_EQ(GetObjectProp(&s, "Sub"), s.Sub());
    TSample other(nullptr);
    SetObjectProp(&s, "Buddy", &other);
    EXPECT_EQ(s.Buddy, &other);
    TSubObj notAComponent;
    SetObjectProp(&s, "Buddy", &notAComponent); // not of the property's class: ignored
    EXPECT_EQ(s.Buddy, &other);

    int calls = 0;
    EXPECT_FALSE(GetMethodProp(&s, "OnChange").has_value());
    // std::any remembers the exact type put into it, so the lambda is wrapped in a TNotifyEvent
    // first. An any holding another type, such as the int 42 below, is refused with
    // EPropertyConvertError.
    SetMethodProp(&s, "OnChange", std::any(TNotifyEvent([&calls](TObject*) { ++calls; })));
    ASSERT_TRUE(s.OnChange);
    s.OnChange(&s);
    EXPECT_EQ(calls, 1);
    std::any handler = GetMethodProp(&s, "OnChange");
    // The copied handler still holds the reference to the local counter, so firing it through the
    // other object takes calls from 1 to 2.
    SetMethodProp(&other, "OnChange", handler); // copying an event, as a generic property copy does
    other.OnChange(&other);
    EXPECT_EQ(calls, 2);
    EXPECT_THROW(SetMethodProp(&s, "OnChange", std::any(42)), EPropertyConvertError);
}

TEST(TypInfo, ErrorsNameTheProperty) {
    TSample s(nullptr);
    try {
        GetOrdProp(&s, "Nope");
        // Reached only when no exception came; without it the test would pass silently, as the
        // check of the message sits in the handler.
        FAIL();
    } catch (const EPropertyError& e) {
        EXPECT_EQ(e.Message(), "Unknown property: Nope");
    }
    // The typed setters do not convert between kinds: "1" is not parsed into an integer property.
    EXPECT_THROW(SetStrProp(&s, "Int", "1"), EPropertyError); // wrong kind
    EXPECT_THROW(GetFloatProp(&s, "LStr"), EPropertyError);   // wrong kind
    // An unknown name is an ordinary false here, where GetOrdProp throws for one.
    EXPECT_FALSE(IsPublishedProp(&s, "Log"));
    EXPECT_TRUE(IsPublishedProp(&s, "items")); // names ignore case
}

TEST(TypInfo, ColorIdentifiersComeWithTheType) {
    const TTypeInfo* t = GetPropInfo(TSample::StaticClass(), "Color")->PropType;
    // Both converters are called below, and not every type needs to have them, so the test stops
    // here if either is empty.
    ASSERT_TRUE(t->IntToIdent && t->IdentToInt);
    std::string ident;
    EXPECT_TRUE(t->IntToIdent(clRed, ident));
    EXPECT_EQ(ident, "clRed");
    EXPECT_TRUE(t->IntToIdent(clBtnFace, ident));
    EXPECT_EQ(ident, "clBtnFace");
    // A colour without a name is reported by the false result, which leaves it to the caller to
    // write the number instead.
    EXPECT_FALSE(t->IntToIdent(0x123456, ident));
    int32_t v = 0;
    EXPECT_TRUE(t->IdentToInt("clwindow", v));
    EXPECT_EQ(v, clWindow);
}

TEST(TypInfo, DefaultsAndStored) {
    TSample s(nullptr);
    // Captures s by reference and reads the property anew at each call, so the assignments below
    // change the answers.
    auto isDefault = [&s](const char* n) { return IsDefaultPropValue(&s, GetPropInfo(&s, n)); };
    EXPECT_TRUE(isDefault("Int"));    // default 0
    EXPECT_FALSE(isDefault("Byte8")); // no default: always written
    EXPECT_TRUE(isDefault("Color"));  // default clWindow
    s.Color = clRed;
    EXPECT_FALSE(isDefault("Color"));
    EXPECT_TRUE(isDefault("Dbl"));  // floats: 0
    EXPECT_TRUE(isDefault("LStr")); // strings: empty
    s.LStr = "x";
    EXPECT_FALSE(isDefault("LStr"));
    EXPECT_TRUE(isDefault("I64"));
    // Whether a property is stored is a separate question from whether it holds its default:
    // "Name" is left out by its declaration, whatever its value.
    EXPECT_FALSE(IsStoredProp(&s, GetPropInfo(&s, "Name")));
    EXPECT_TRUE(IsStoredProp(&s, GetPropInfo(&s, "Tag")));
}

TEST(TypInfo, NamedTypesAreMadeOnce) {
    // Asking again with the same name and values returns the existing pointer, so type
    // descriptions can be compared by address. The same name with other values is an error and
    // does not redefine the type.
    EXPECT_EQ(EnumTypeInfo("TShape", {"stRect", "stCircle", "stStar"}), ShapeType());
    EXPECT_THROW(EnumTypeInfo("TShape", {"a", "b"}), EPropertyError);
    EXPECT_EQ(GetEnumName(ShapeType(), 1), "stCircle");
    // TShape has the ordinals 0 to 2. One past the end gives an empty name, and an unknown name
    // gives -1, both without an exception.
    EXPECT_EQ(GetEnumName(ShapeType(), 3), "");
    EXPECT_EQ(GetEnumValue(ShapeType(), "STCIRCLE"), 1);
    EXPECT_EQ(GetEnumValue(ShapeType(), "x"), -1);
}

TEST(TypInfo, ClassInformation) {
    TSampleEx s(nullptr);
    EXPECT_EQ(s.ClassName(), "TSampleEx");
    EXPECT_TRUE(s.InheritsFrom(TComponent::StaticClass()));
    EXPECT_TRUE(s.InheritsFrom(TSample::StaticClass()));
    EXPECT_FALSE(TSample::StaticClass()->InheritsFrom(TSampleEx::StaticClass()));
    EXPECT_TRUE(s.HasOwnClassInfo());
    // The factory pointers tell how a class can be created: components take an owner and
    // collection items take their collection. A null pointer means that way is not available, so
    // it must be checked before calling.
    ASSERT_NE(TSampleEx::StaticClass()->CreateWithOwner, nullptr);
    EXPECT_EQ(TItem::StaticClass()->CreateWithOwner, nullptr);
    EXPECT_NE(TItem::StaticClass()->CreateInCollection, nullptr);
    EXPECT_EQ(TStrings::StaticClass()->CreateDefault, nullptr); // abstract

    TForgetful f(nullptr);
    // Without a class record of its own the object would be described by the one inherited from
    // TSample. Writing it must fail, because a reader would then create a TSample in its place.
    EXPECT_FALSE(f.HasOwnClassInfo());
    TMemoryStream m;
    EXPECT_THROW(WriteComponent(&m, &f), EWriteError);
}
