// Binary component streams: round trips of every kind, the exact bytes, every value encoding on
// reading, unknown properties and classes, ancestor flags, resources, and hostile input.
#include "tests/platform/StreamTestClasses.h"

#include "platform/base/Codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

// Bytes of a hand-made stream.
struct Bytes {
    // Each method appends to this string and returns the object, so a stream is written as one
    // chain in the order the reader meets it.
    std::string s;
    Bytes& u8(int v) {
        s += char(uint8_t(v));
        return *this;
    }
    // Low byte first: le(300, 2) appends 2C 01. Negative values are cast to an unsigned type of
    // the wanted width by the caller. n must not exceed 8, because a shift by 64 bits or more is
    // undefined.
    Bytes& le(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) s += char(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& raw(const std::string& r) {
        s += r;
        return *this;
    }
    // The length goes into a single byte, so a text of more than 255 bytes would get a wrong
    // length here; longer ones are built with an explicit type byte and le(size, 4).
    Bytes& str(const std::string& r) { return u8(int(r.size())).raw(r); } // short string
    // The root's signature, class name and object name. Children have no signature, so the tests
    // write them as two plain str calls, with a flags byte in front where needed.
    Bytes& head(const std::string& cls, const std::string& name) { return raw("TPF0").str(cls).str(name); }
    Bytes& prop(const std::string& name) { return str(name); }
    Bytes& int8(int v) { return u8(vaInt8).u8(v); }
    Bytes& ident(const std::string& i) { return u8(vaIdent).str(i); }
    // One zero byte closes whatever is open: a property list, a list of children, a value list or
    // a collection. A component without children therefore ends in two of them, the first for its
    // properties and the second for its children.
    Bytes& end() { return u8(0); }
};

// Clearing first matters because tests load one stream several times, and a shorter text would
// otherwise keep the tail of the longer one. Writing leaves the position at the end, so it is set
// back for the reader.
void Load(TMemoryStream& m, const std::string& bytes) {
    m.Clear();
    m.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    m.SetPosition(0);
}

// Takes the whole buffer whatever the position is, so it can be called between writes without
// disturbing them.
std::string Contents(TMemoryStream& m) {
    return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

std::string Written(TComponent* c) {
    TMemoryStream m;
    WriteComponent(&m, c);
    return Contents(m);
}

// Counts its live instances, to see that failed reads free what they made.
class TCounted : public TSample {
    PEMTRIX_CLASS(TCounted, TSample)
public:
    explicit TCounted(TComponent* owner) : TSample(owner) { ++Live; }
    ~TCounted() override { --Live; }
    // Shared by all instances and kept from one test to the next, so a test that counts must set
    // it to zero before it starts.
    static inline int Live = 0;
};

// Records where its children were placed.
class TOrdered : public TSample {
    PEMTRIX_CLASS(TOrdered, TSample)
public:
    using TSample::TSample;
    std::vector<std::string> Orders;
    // Naming itself as the parent of its children makes the reader send their positions to this
    // object's SetChildOrder, where they are logged.
    TComponent* GetChildParent() override { return this; }
    void SetChildOrder(TComponent* Child, int Order) override {
        Orders.push_back(Child->Name() + "@" + std::to_string(Order));
    }
};

// Skips whatever it does not know, by its own choice.
class TTolerant : public TSample {
    PEMTRIX_CLASS(TTolerant, TSample)
public:
    using TSample::TSample;
    std::vector<std::string> Skipped;
    void ReadState(TReader* Reader) override {
        // The handler has to be in place before the inherited ReadState runs, since that call
        // reads the properties. It replaces a handler set earlier on the same reader, and it holds
        // a pointer to this component, so the component must outlive any later error reported
        // through that reader.
        Reader->OnError = [this](TReader*, const std::string& msg, bool& handled) {
            Skipped.push_back(msg);
            handled = true;
        };
        TSample::ReadState(Reader);
    }
};

// A string list property, streamed as "Lines.Strings".
class TMemo : public TComponent {
    PEMTRIX_CLASS(TMemo, TComponent)
public:
    explicit TMemo(TComponent* owner) : TComponent(owner) {}
    // The getter is const but must hand out a list that callers can change, as the tests do with
    // Lines()->Add; hence the cast.
    TStrings* Lines() const { return const_cast<TStringList*>(&fLines); }
    // Copies the items into the memo's own list, so the pointer passed in is not kept.
    void SetLines(TStrings* v) { fLines.Assign(v); }

private:
    TStringList fLines;
    static void DeclareProperties(TPropertyBuilder<TMemo>& p) {
        p.Object("Lines", &TMemo::Lines, &TMemo::SetLines);
    }
};

class ComponentStream : public ::testing::Test {
protected:
    // The fixture is built anew for each test, so each one starts with these six classes
    // registered. TItem is left out, which OnlyRegisteredClassesAreCreated needs: it first expects
    // that class to be unknown and then registers it itself.
    TClassRegistration reg{TSample::StaticClass(),  TSampleEx::StaticClass(), TCounted::StaticClass(),
                           TOrdered::StaticClass(), TTolerant::StaticClass(), TMemo::StaticClass()};
};

} // namespace

// Writes the full sample tree, reads it into a new one, compares field by field and finally writes
// the copy again. The second write also catches differences in properties that have no check of
// their own here.
TEST_F(ComponentStream, RoundTripKeepsEveryKind) {
    auto src = MakeFull();
    TMemoryStream m;
    WriteComponent(&m, src.get());
    m.SetPosition(0);
    std::unique_ptr<TComponent> read(ReadComponent(&m, nullptr));
    // The reader must stop exactly behind the last byte, neither leaving some unread nor running
    // on; reading resources back to back depends on this.
    EXPECT_EQ(m.Position(), m.Size());
    auto* s = dynamic_cast<TSample*>(read.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Name(), "Root");
    EXPECT_EQ(s->Tag(), 42);
    // Two 16-bit halves in one number: 20 in the upper and 10 in the lower, which makes 1310730.
    EXPECT_EQ(s->DesignInfo(), int32_t((20u << 16) | 10u));
    EXPECT_EQ(s->Byte8, 200);
    EXPECT_EQ(s->Short, -300);
    EXPECT_EQ(s->Int, -70000);
    // Above the largest signed 32-bit value; if it came back through a signed 32-bit integer
    // without conversion it would be -16.
    EXPECT_EQ(s->Card, 0xFFFFFFF0u);
    EXPECT_EQ(s->I64, int64_t(1) << 40);
    EXPECT_TRUE(s->Flag);
    EXPECT_EQ(s->Shape, stCircle);
    EXPECT_EQ(s->Styles, (TStyleFlags{sfBold, sfUnderline}));
    EXPECT_EQ(s->Ch, 'z');
    EXPECT_EQ(s->WCh, u'あ');
    EXPECT_EQ(s->Sgl, 1.25f);
    // 0.1 has no exact binary form, yet plain equality is right: the stream's extended format has
    // 64 mantissa bits and so keeps all 53 bits of a double.
    EXPECT_EQ(s->Dbl, 0.1);
    EXPECT_EQ(s->Ext, -1e300);
    EXPECT_EQ(s->Cur, 12.3456);
    EXPECT_EQ(s->When, 45000.75);
    EXPECT_EQ(s->SStr, "short");
    // More than 255 bytes, so the one-byte length of a short string cannot hold it and a longer
    // form is needed.
    EXPECT_EQ(s->LStr, std::string(300, 'x') + "日本語ｶﾅ");
    // The last character lies beyond U+FFFF and takes two UTF-16 units, so this also covers
    // surrogate pairs on the way out and back.
    EXPECT_EQ(s->WStr, "é€😀");
    EXPECT_EQ(s->Color, clRed);
    EXPECT_EQ(s->Sub()->Face, "明朝");
    EXPECT_EQ(s->Sub()->Size, 12);
    EXPECT_EQ(s->Sub()->Style, TStyleFlags{sfItalic});
    ASSERT_EQ(s->Items()->Count(), 2);
    auto* i1 = static_cast<TItem*>(s->Items()->Items(0));
    EXPECT_EQ(i1->A, 1);
    EXPECT_EQ(i1->Label, "one");
    EXPECT_EQ(i1->Sub()->Size, 20);
    EXPECT_EQ(static_cast<TItem*>(s->Items()->Items(1))->A, 2);
    // The explicit length of 10 is needed because the data starts with a zero byte, where a plain
    // literal would end. The final 0xFF shows that binary data goes through no text conversion.
    EXPECT_EQ(s->Blob, std::string("\0\1\2binary\xff", 10));
    EXPECT_EQ(s->Extra, (std::vector<int>{1, -2, 300000}));

    ASSERT_EQ(s->ComponentCount(), 1);
    auto* child = dynamic_cast<TSample*>(s->Components(0));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Name(), "Child1");
    EXPECT_EQ(child->Int, 5);
    EXPECT_EQ(child->Buddy, s); // "Owner"
    ASSERT_EQ(child->ComponentCount(), 1);
    auto* grand = dynamic_cast<TSampleEx*>(child->Components(0));
    ASSERT_NE(grand, nullptr);
    EXPECT_EQ(grand->More, 9);
    // A forward reference: the root's properties are read before its children exist, so the reader
    // has to keep the name and look it up once the whole tree is there.
    EXPECT_EQ(s->Buddy, grand); // "Child1.Grand"
    // Loaded comes once per component, after the references are resolved, root first.
    EXPECT_EQ(s->Log, std::vector<std::string>{"Loaded Root buddy=Grand"});
    EXPECT_EQ(child->Log, std::vector<std::string>{"Loaded Child1 buddy=Root"});
    EXPECT_EQ(grand->Log, std::vector<std::string>{"Loaded Grand"});
    // Both state bits must be gone from each of the three components, or they would go on behaving
    // as if still being loaded.
    for (TComponent* c :
         {static_cast<TComponent*>(s), static_cast<TComponent*>(child), static_cast<TComponent*>(grand)})
        EXPECT_EQ(c->ComponentState() & (csLoading | csReading), 0u);

    // Writing what was read gives the same bytes.
    EXPECT_EQ(Written(s), Contents(m));
}

// Compares the output with bytes put together by hand, so a mistake made alike in writer and
// reader, which a round trip would hide, shows up here. Properties left out of the expected bytes
// are ones the writer omits at their present values.
TEST_F(ComponentStream, WritesTheExpectedBytes) {
    TSample s(nullptr);
    s.SetName("S");
    s.Int = 300;
    s.Flag = true;
    s.Styles = {sfBold};
    s.LStr = "あ";
    s.WStr = "é";
    s.Color = clRed;
    // Assigned last but expected before LStr below: the order in the stream does not follow the
    // order of assignment.
    s.Dbl = 1.0;
    Bytes b;
    b.head("TSample", "S");
    b.prop("Byte8").int8(0); // no default: always written
    b.prop("Short").int8(0);
    // 300 does not fit the one-byte integer used for the zeros above, so the writer moves up to
    // two bytes, 2C 01.
    b.prop("Int").u8(vaInt16).le(300, 2);
    b.prop("Flag").u8(vaTrue);
    // A set is a run of element names closed by an empty string, not by a count.
    b.prop("Styles").u8(vaSet).str("sfBold").str("");
    // 1.0 as an 80-bit extended: a 64-bit mantissa with its top bit set, then the biased exponent
    // 0x3FFF, which stands for 2 to the power 0. A double property is written in this wider form
    // too.
    b.prop("Dbl").u8(vaExtended).le(0x8000000000000000ull, 8).le(0x3FFF, 2);
    b.prop("LStr").u8(vaString).str("\x82\xa0");       // CP932 holds it
    // The four-byte length counts UTF-16 units, not bytes: one unit, E9 00.
    b.prop("WStr").u8(vaWString).le(1, 4).le(0xE9, 2); // CP932 does not
    b.prop("Color").ident("clRed");
    b.prop("Sub.Face").u8(vaString).str("Gothic");
    b.prop("Items").u8(vaCollection).end(); // a collection is written even when empty
    b.end().end();
    EXPECT_EQ(Written(&s), b.s);
}

// Feeds the reader forms that the writer need not choose itself, such as four-byte integers, plain
// doubles and UTF-8 text, and checks that each is converted to the type of the property.
TEST_F(ComponentStream, ReadsEveryValueEncoding) {
    // Returns the bit pattern of a double; memcpy is the well-defined way to reinterpret it.
    auto dbl = [](double d) {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        return u;
    };
    float f = -2.5f;
    uint32_t fu;
    std::memcpy(&fu, &f, 4);
    Bytes b;
    b.head("TSample", "R");
    b.prop("Int").u8(vaInt32).le(uint32_t(-123456), 4);
    b.prop("I64").u8(vaInt64).le(uint64_t(-(int64_t(1) << 50)), 8);
    b.prop("Short").u8(vaInt16).le(uint16_t(-2), 2);
    b.prop("Dbl").u8(vaDouble).le(dbl(0.3), 8);
    b.prop("Sgl").u8(vaSingle).le(fu, 4);
    // Currency is an integer scaled by 10000, so 123456789 is read as 12345.6789.
    b.prop("Cur").u8(vaCurrency).le(123456789, 8);
    b.prop("When").u8(vaDate).le(dbl(40000.5), 8);
    b.prop("Ext").u8(vaInt16).le(1000, 2); // an integer for a float
    // The length counts bytes, and each of the two characters takes three in UTF-8, hence 6. The
    // next two lines carry the same text as four CP932 bytes and as two UTF-16 units; all three
    // must end up equal.
    b.prop("LStr").u8(vaUTF8String).le(6, 4).raw("日本");
    b.prop("WStr").u8(vaLString).le(4, 4).raw("\x93\xfa\x96\x7b"); // CP932 "日本"
    b.prop("SStr").u8(vaWString).le(2, 4).le(0x65E5, 2).le(0x672C, 2);
    b.prop("Flag").u8(vaFalse);
    b.prop("Ch").u8(vaString).str("q");
    b.prop("WCh").u8(vaWString).le(1, 4).le(0x3042, 2);
    // A colour may come as a bare number as well as by name, as in the test above.
    b.prop("Color").u8(vaInt32).le(0x00123456, 4);
    b.prop("Buddy").u8(vaNil);
    // No check below looks at this event; what counts is that the reader accepts nil for it and
    // stays in step for the bytes that follow.
    b.prop("OnChange").u8(vaNil);
    b.end().end();
    TMemoryStream m;
    Load(m, b.s);
    std::unique_ptr<TComponent> c(ReadComponent(&m, nullptr));
    auto* s = static_cast<TSample*>(c.get());
    EXPECT_EQ(s->Int, -123456);
    EXPECT_EQ(s->I64, -(int64_t(1) << 50));
    EXPECT_EQ(s->Short, -2);
    EXPECT_EQ(s->Dbl, 0.3);
    EXPECT_EQ(s->Sgl, -2.5f);
    EXPECT_EQ(s->Cur, 12345.6789);
    EXPECT_EQ(s->When, 40000.5);
    EXPECT_EQ(s->Ext, 1000.0);
    EXPECT_EQ(s->LStr, "日本");
    EXPECT_EQ(s->WStr, "日本");
    EXPECT_EQ(s->SStr, "日本");
    EXPECT_FALSE(s->Flag);
    EXPECT_EQ(s->Ch, 'q');
    EXPECT_EQ(s->WCh, u'あ');
    EXPECT_EQ(s->Color, 0x00123456);
}

TEST_F(ComponentStream, StringListsStreamTheirItems) {
    TMemo memo(nullptr);
    memo.SetName("Memo1");
    memo.Lines()->Add("first");
    memo.Lines()->Add("二行目");
    memo.Lines()->Add("");
    std::string bytes = Written(&memo);
    // 0x0D is 13, the length of "Lines.Strings", and the byte after the name is the type of the
    // value. The name has to carry the suffix, not just "Lines".
    EXPECT_NE(bytes.find("\x0dLines.Strings\x01"), std::string::npos);
    TMemoryStream m;
    Load(m, bytes);
    TMemo back(nullptr);
    // Reads into the existing object on the stack, so the returned pointer must not be owned or
    // deleted.
    ReadComponent(&m, &back);
    // Each item is followed by a line break, so the empty third item appears as one extra break at
    // the end and is not lost.
    EXPECT_EQ(back.Lines()->Text(), "first\r\n二行目\r\n\r\n");
}

TEST(ExtendedFloat, FromDoubleIsExactAndBackIsCorrectlyRounded) {
    struct Case {
        double d;
        // The mantissa keeps its leading 1 as a real bit, unlike in a double. se holds the sign in
        // bit 15 and the exponent plus 0x3FFF below it: -2.0 has exponent 1, giving 0x4000, and
        // with the sign 0xC000. The smallest denormal, 2^-1074, becomes a normal number here with
        // 16383 - 1074 = 15309 = 0x3BCD.
        uint64_t mant;
        uint16_t se;
    } cases[] = {
        {1.0, 0x8000000000000000ull, 0x3FFF},
        {-2.0, 0x8000000000000000ull, 0xC000},
        {0.0, 0, 0},
        {-0.0, 0, 0x8000},
        {INFINITY, 0x8000000000000000ull, 0x7FFF},
        {-INFINITY, 0x8000000000000000ull, 0xFFFF},
        {4.9406564584124654e-324, 0x8000000000000000ull, 0x3BCD}, // smallest denormal double
        {0.1, 0xCCCCCCCCCCCCD000ull, 0x3FFB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        uint8_t e[10];
        DoubleToExtended(c.d, e);
        uint64_t mant;
        std::memcpy(&mant, e, 8);
        EXPECT_EQ(mant, c.mant);
        EXPECT_EQ(uint16_t(e[8] | (e[9] << 8)), c.se);
        double back = ExtendedToDouble(e);
        // Compares bits, because == would accept 0.0 for -0.0.
        EXPECT_EQ(std::memcmp(&back, &c.d, 8), 0);
    }
    uint8_t nan[10];
    DoubleToExtended(std::nan(""), nan);
    // A NaN is unequal even to itself, so it is tested by kind and kept out of the table.
    EXPECT_TRUE(std::isnan(ExtendedToDouble(nan)));

    // Values that a double cannot hold: ties go to even, the denormal range and overflow.
    auto ext = [](uint64_t mant, uint16_t se) {
        uint8_t e[10];
        std::memcpy(e, &mant, 8);
        e[8] = uint8_t(se);
        e[9] = uint8_t(se >> 8);
        return ExtendedToDouble(e);
    };
    // A double keeps 53 of the 64 mantissa bits, so the low 11 are rounded away and 0x400 is
    // exactly half of the last kept place. That place is worth 0x800: it is 0 here, so the tie
    // goes down, and 1 in the next line, so the tie goes up.
    EXPECT_EQ(ext(0x8000000000000400ull, 0x3FFF), 1.0);               // exactly half: to even
    EXPECT_EQ(ext(0x8000000000000C00ull, 0x3FFF), 1.0 + 2 * 0x1p-52); // half, odd: up
    EXPECT_EQ(ext(0x8000000000000401ull, 0x3FFF), 1.0 + 0x1p-52);     // above half: up
    EXPECT_EQ(ext(0xFFFFFFFFFFFFFFFFull, 0x3FFF), 2.0);               // carries out
    EXPECT_EQ(ext(0x8000000000000000ull, 0x3FFF + 1024), INFINITY);   // 2^1024
    // Half of the smallest denormal, 2^-1074, so it is a tie between 0 and that value. Zero counts
    // as the even one.
    EXPECT_EQ(ext(0x8000000000000000ull, 0x3FFF - 1075), 0.0);        // 2^-1075: tie to 0
    EXPECT_EQ(ext(0xC000000000000000ull, 0x3FFF - 1075), 0x1p-1074);  // 1.5 * 2^-1075: up
    EXPECT_EQ(ext(0x8000000000000000ull, 1), 0.0);                    // far below
    EXPECT_EQ(ext(0x1, 0), 0.0);                                      // extended denormal
}

#if defined(__x86_64__) || defined(__i386__)
// The x87 unit converts between the two formats in hardware: an independent check on many values.
TEST(ExtendedFloat, AgreesWithTheHardwareConversion) {
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 200000; ++i) {
        // Double to extended, including denormals.
        uint64_t bits = rng();
        // Clears the 11 exponent bits and keeps sign and fraction, which makes every fourth value
        // a denormal or zero; random bits alone would hardly ever give one.
        if (i % 4 == 0) bits &= 0x800FFFFFFFFFFFFFull; // denormal range
        double d;
        std::memcpy(&d, &bits, 8);
        // The hardware may change the bits of a NaN while converting it, so comparing bytes would
        // not be meaningful.
        if (std::isnan(d)) continue;
        long double ld = d;
        uint8_t mine[10];
        DoubleToExtended(d, mine);
        // Only ten bytes carry the value; the rest of a long double is padding with no defined
        // content.
        ASSERT_EQ(std::memcmp(mine, &ld, 10), 0) << std::hexfloat << d;

        // Extended to double, across the exponents around the double range.
        uint64_t mant = rng() | 0x8000000000000000ull;
        if (i % 3 == 0) mant &= ~0x7FFull | (rng() & 0x7FF); // exercise the rounding bits
        // Also clears bit 0x800, the last place a normal double keeps, so these ties have an even
        // neighbour below and must round down.
        if (i % 5 == 0) mant = (mant & ~0xFFFull) | 0x400;   // exact ties
        // Exponents from -1100 to 1099, so the results run from below the smallest denormal, which
        // must become zero, to beyond the largest double, which must become infinity.
        int exp = 0x3FFF - 1100 + int(rng() % 2200);
        uint16_t se = uint16_t(exp | ((rng() & 1) << 15));
        uint8_t e[10];
        std::memcpy(e, &mant, 8);
        e[8] = uint8_t(se);
        e[9] = uint8_t(se >> 8);
        long double x;
        std::memcpy(&x, e, 10);
        double want = double(x);
        double got = ExtendedToDouble(e);
        ASSERT_EQ(std::memcmp(&want, &got, 8), 0) << std::hex << mant << " " << se;
    }
}
#endif

TEST_F(ComponentStream, UnknownPropertiesAreNamedOrSkipped) {
    // A stream with the bad property first and Int behind it. The bad value is a list, so skipping
    // it means walking through its items to the closing zero; a skip that ended early or late
    // would spoil the reading of Int.
    auto stream = [](const std::string& badName) {
        Bytes b;
        b.head("TSample", "U");
        b.prop(badName).u8(vaList).int8(1).u8(vaString).str("x").end(); // a value to skip
        b.prop("Int").int8(3);
        b.end().end();
        return b.s;
    };
    // Four ways for a name to fail: no such property, none inside an existing object, an unknown
    // object before the dot, and a dot after a property that is no object. The message gives the
    // full path in each case.
    for (const char* bad : {"Bogus", "Sub.Nope", "Nope.Face", "Int.Face"}) {
        SCOPED_TRACE(bad);
        TMemoryStream m;
        Load(m, stream(bad));
        try {
            std::unique_ptr<TComponent> c(ReadComponent(&m, nullptr));
            FAIL();
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), std::string("Property ") + bad + " does not exist");
        }
        // Through the reader's OnError: skipped, and the rest is read.
        Load(m, stream(bad));
        TReader r(&m);
        std::vector<std::string> seen;
        r.OnError = [&seen](TReader*, const std::string& msg, bool& handled) {
            seen.push_back(msg);
            handled = true;
        };
        std::unique_ptr<TComponent> c(r.ReadRootComponent(nullptr));
        // Int lies behind the skipped value, so 3 shows that reading resumed at the right byte.
        EXPECT_EQ(static_cast<TSample*>(c.get())->Int, 3);
        EXPECT_EQ(seen.size(), 1u);
    }
    // A class that asks for it in its ReadState; values that do not fit are skipped the same way.
    Bytes b;
    b.head("TTolerant", "T");
    b.prop("Old").int8(1);
    b.prop("Shape").ident("stHexagon");
    b.prop("Int").u8(vaString).str("text");
    // The first element is valid and the second is not. The reader still has to go on to the
    // closing empty string, or Byte8 would be read from the wrong place.
    b.prop("Styles").u8(vaSet).str("sfBold").str("sfWavy").str("");
    b.prop("Byte8").int8(8);
    b.end().end();
    TMemoryStream m;
    Load(m, b.s);
    std::unique_ptr<TComponent> c(ReadComponent(&m, nullptr));
    auto* t = static_cast<TTolerant*>(c.get());
    EXPECT_EQ(t->Byte8, 8);
    EXPECT_EQ(t->Skipped, (std::vector<std::string>{
                              "Property Old does not exist", "Invalid property value for Shape",
                              "Invalid property value for Int", "Invalid property value for Styles"}));
    // Without the handler a value that does not fit is an error.
    Load(m, Bytes().head("TSample", "X").prop("Shape").ident("stHexagon").end().end().s);
    EXPECT_THROW(ReadComponent(&m, nullptr), EReadError);
}

TEST_F(ComponentStream, OnlyRegisteredClassesAreCreated) {
    TCounted::Live = 0;
    // A root with three children, of which only the middle one has the given class. The one before
    // it shows what is cleaned up on failure, the one after it whether reading goes on.
    auto withChild = [](const std::string& childClass) {
        Bytes b;
        b.head("TCounted", "Root").end();
        b.str("TCounted").str("First").end().end();
        b.str(childClass).str("Second").prop("Int").int8(1).end().end();
        b.str("TCounted").str("Third").end().end();
        b.end();
        return b.s;
    };
    TMemoryStream m;
    Load(m, withChild("TUnknown"));
    try {
        ReadComponent(&m, nullptr);
        FAIL();
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.Message(), "Class TUnknown not found");
    }
    EXPECT_EQ(TCounted::Live, 0); // the root and the first child are freed again

    // Handled: the unknown child is skipped and the rest is read.
    Load(m, withChild("TUnknown"));
    {
        TReader r(&m);
        r.OnError = [](TReader*, const std::string&, bool& handled) { handled = true; };
        std::unique_ptr<TComponent> c(r.ReadRootComponent(nullptr));
        // First and Third remain, so index 1 is Third: the skipped child leaves no gap.
        ASSERT_EQ(c->ComponentCount(), 2);
        EXPECT_EQ(c->Components(1)->Name(), "Third");
    }
    EXPECT_EQ(TCounted::Live, 0);

    // Registered but not a component, or the root's class not registered.
    Load(m, withChild("TItem"));
    EXPECT_THROW(ReadComponent(&m, nullptr), EClassNotFound);
    {
        // Now the name is found, but TItem is no component, so the failure is an EReadError raised
        // for a different reason than the missing class above.
        TClassRegistration items({TItem::StaticClass()});
        Load(m, withChild("TItem"));
        EXPECT_THROW(ReadComponent(&m, nullptr), EReadError);
    }
    Load(m, Bytes().head("TMissing", "R").end().end().s);
    EXPECT_THROW(ReadComponent(&m, nullptr), EClassNotFound);
    EXPECT_EQ(TCounted::Live, 0);
}

TEST_F(ComponentStream, AncestorFlags) {
    TOrdered root(nullptr);
    root.SetName("Root");
    // Owned by the root, which frees it; the pointer stays valid for the checks below only because
    // the reader fills this object instead of replacing it.
    auto* existing = new TSample(&root);
    existing->SetName("Existing");
    Bytes b;
    b.head("TOrdered", "Root").end();
    // A byte with 0xF in its upper half comes before the class name and carries flags in its lower
    // half. Without it the reader would find the length of the class name at this point.
    b.u8(0xF0 | ffInherited).str("TSample").str("Existing").prop("Int").int8(9).end().end();
    // With ffChildPos the position follows the flags directly as an ordinary integer value, ahead
    // of the class name.
    b.u8(0xF0 | ffChildPos).int8(3).str("TSample").str("Placed").end().end();
    b.u8(0xF0 | ffInline).str("TSample").str("Framed").end().end();
    b.end();
    TMemoryStream m;
    Load(m, b.s);
    TReader r(&m);
    r.ReadRootComponent(&root);
    ASSERT_EQ(root.ComponentCount(), 3); // the inherited one was read into, not made again
    EXPECT_EQ(existing->Int, 9);
    EXPECT_EQ(root.Components(1)->Name(), "Placed");
    EXPECT_TRUE(root.Components(2)->ComponentState() & csInline);
    EXPECT_FALSE(root.Components(1)->ComponentState() & csInline);
    // A child with a position is placed by the parent the root names for its children.
    EXPECT_EQ(root.Orders, std::vector<std::string>{"Placed@3"});

    Load(m, Bytes()
                .head("TOrdered", "Root")
                .end()
                .u8(0xF0 | ffInherited)
                .str("TSample")
                .str("Missing")
                .end()
                .end()
                .end()
                .s);
    // The root has no child called Missing. An inherited child may only be read into an existing
    // one, so the reader must report it and not create it.
    try {
        ReadComponent(&m, &root);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Ancestor for 'Missing' not found");
    }
}

TEST_F(ComponentStream, ResourceWrapper) {
    auto src = MakeFull();
    TMemoryStream m;
    WriteComponentRes(&m, "PaperInfo", src.get());
    const std::string data = Written(src.get());
    // The name is stored in capitals and closed by a zero byte. The explicit lengths of 3 are
    // needed because both literals contain zeros.
    std::string header = std::string("\xff\x0a\x00", 3) + "PAPERINFO" + std::string("\x00\x30\x10", 3);
    Bytes len;
    // The size counts the component data alone, without the header, so it equals the length of
    // what Written returns.
    len.le(data.size(), 4);
    EXPECT_EQ(Contents(m), header + len.s + data);

    // Two resources back to back: the reader stops right after each one.
    TSample second(nullptr);
    second.SetName("Second");
    second.Int = 77;
    // Appended right behind the first resource, since the position is still at the end of the
    // earlier write.
    WriteComponentRes(&m, "X", &second);
    m.SetPosition(0);
    std::unique_ptr<TComponent> a(ReadComponentRes(&m, nullptr));
    std::unique_ptr<TComponent> b(m.ReadComponentRes(nullptr)); // the stream's own form
    EXPECT_EQ(a->Name(), "Root");
    EXPECT_EQ(static_cast<TSample*>(b.get())->Int, 77);
    EXPECT_EQ(m.Position(), m.Size());

    // A wrong first byte, a size of 255 with only four bytes behind it, and a header that ends
    // inside the name.
    for (const std::string& bad : {std::string("\xfe\x0a\x00X\x00\x30\x10\x05\x00\x00\x00", 11),
                                   std::string("\xff\x0a\x00X\x00\x30\x10\xff\x00\x00\x00TPF0", 15),
                                   std::string("\xff\x0a\x00XYZ", 6)}) {
        Load(m, bad);
        EXPECT_THROW(ReadComponentRes(&m, nullptr), EReadError);
    }
}

TEST_F(ComponentStream, TruncatedStreamsFailCleanly) {
    auto src = MakeFull();
    const std::string full = Written(src.get());
    // Cuts the stream at each possible length, from empty to one byte short. Even the last cut
    // must fail, because the byte it drops is the zero that closes the root's list of children.
    for (size_t n = 0; n < full.size(); ++n) {
        TMemoryStream m;
        Load(m, full.substr(0, n));
        EXPECT_THROW(ReadComponent(&m, nullptr), EFilerError) << "prefix " << n;
    }
}

TEST_F(ComponentStream, MalformedStreamsFailWithClearErrors) {
    struct Case {
        const char* what;
        // The lengths probe different limits. 0x7FFFFFF0 promises about two billion bytes where
        // three follow; 0x40000000 UTF-16 units are 0x80000000 bytes, which no longer fits a
        // signed 32-bit count; 0xFFFFFFFF is -1 when read as signed and is reported as invalid,
        // not as a short stream.
        std::string bytes;
        // Only the start is compared, since some messages go on with details such as the offset.
        const char* message; // start of the message
    } cases[] = {
        {"signature", "TPF1", "Invalid stream format"},
        {"huge long string",
         Bytes().head("TSample", "S").prop("LStr").u8(vaLString).le(0x7FFFFFF0, 4).raw("abc").s,
         "Component stream ends unexpectedly"},
        {"huge wide string",
         Bytes().head("TSample", "S").prop("LStr").u8(vaWString).le(0x40000000, 4).raw("ab").s,
         "Component stream ends unexpectedly"},
        {"negative length", Bytes().head("TSample", "S").prop("LStr").u8(vaLString).le(0xFFFFFFFF, 4).s,
         "Invalid component stream at offset"},
        {"huge binary", Bytes().head("TSample", "S").prop("Blob").u8(vaBinary).le(0x7FFFFFFF, 4).s,
         "Component stream ends unexpectedly"},
        {"unknown value type", Bytes().head("TSample", "S").prop("Int").u8(0x30).end().end().s,
         "Invalid component stream at offset"},
        {"deep lists", Bytes().head("TSample", "S").prop("Zzz").raw(std::string(5000, char(vaList))).s,
         "Component stream nested too deeply"},
        {"deep children",
         [] {
             Bytes b;
             b.head("TSample", "S").end();
             // Each child closes its properties but not its list of children, so the next one
             // lands inside it and the tree gets 500 levels deep. The depth limit has to stop this
             // before the unfinished stream does.
             for (int i = 0; i < 500; ++i) b.str("TSample").str("C" + std::to_string(i)).end();
             return b.s;
         }(),
         "Component stream nested too deeply"},
        {"invalid name", Bytes().head("TSample", "1abc").end().end().s,
         "'1abc' is not a valid component name"},
        {"duplicate child names",
         Bytes()
             .head("TSample", "S")
             .end()
             .str("TSample")
             .str("A")
             .end()
             .end()
             .str("TSample")
             .str("A")
             .end()
             .end()
             .end()
             .s,
         "A component named A already exists"},
        {"list for an integer", Bytes().head("TSample", "S").prop("Int").u8(vaList).end().end().end().s,
         "Invalid property value for Int"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryStream m;
        Load(m, c.bytes);
        try {
            std::unique_ptr<TComponent> r(ReadComponent(&m, nullptr));
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            // rfind with position 0 can match only at the very start, so this is a test for a
            // prefix.
            EXPECT_EQ(e.Message().rfind(c.message, 0), 0u) << e.Message();
        }
    }
}
