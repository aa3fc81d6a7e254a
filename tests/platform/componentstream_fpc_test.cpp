// The outside check of the component stream format: Free Pascal's Classes unit. A small converter
// (fpc/objconv.pas) is built with fpc when the tests run; text turned into binary by it must read
// back with the right values, and what our writer makes must turn back into the expected text.
#include "tests/platform/StreamTestClasses.h"
#include "tests/testsupport.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

// Floats through a real class on the Pascal side (its published Single, Currency, TDateTime and
// Extended properties).
class TFloats : public TComponent {
    PEMTRIX_CLASS(TFloats, TComponent)
public:
    explicit TFloats(TComponent* owner) : TComponent(owner) {}
    float Sgl = 0;
    double Cur = 0, When = 0, Ext = 0;

private:
    static void DeclareProperties(TPropertyBuilder<TFloats>& p) {
        p.Float("Sgl", &TFloats::Sgl, &TFloats::Sgl, ftSingle);
        p.Float("Cur", &TFloats::Cur, &TFloats::Cur, ftCurr);
        p.DateTime("When", &TFloats::When, &TFloats::When);
        p.Float("Ext", &TFloats::Ext, &TFloats::Ext, ftExtended);
    }
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary);
    out << data;
}

// Runs a program; answers its exit code (-1 when it could not start), with stderr in err.
int RunProgram(const QString& program, const QStringList& args, std::string* err = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000)) return -1;
    p.waitForFinished(120000);
    if (err) *err = p.readAllStandardError().toStdString() + p.readAllStandardOutput().toStdString();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The converter, built once per test program into the build tree. Empty (and the error in why)
// when fpc is missing or fails: the tests then fail.
std::string Converter(std::string* why) {
    static std::once_flag once;
    static std::string path, error;
    std::call_once(once, [] {
        namespace fs = std::filesystem;
        const fs::path dir = fs::path(BinaryDir()) / "tests" / "fpc-objconv";
        fs::create_directories(dir);
        const std::string src = SourceDir() + "/tests/platform/fpc/objconv.pas";
        std::string out;
        int rc = RunProgram("fpc",
                            {"-O1", "-v0", QString::fromStdString("-FE" + dir.string()),
                             QString::fromStdString("-FU" + dir.string()), QString::fromStdString(src)},
                            &out);
        const fs::path exe = dir / "objconv";
        if (rc != 0 || !fs::exists(exe))
            error = "building the Free Pascal converter failed (is fpc installed?): rc " +
                    std::to_string(rc) + " " + out;
        else
            path = exe.string();
    });
    if (why) *why = error;
    return path;
}

class FreePascal : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        conv = Converter(&why);
        ASSERT_FALSE(conv.empty()) << why;
        dir = ScratchDir();
    }
    // Runs the converter; fails the test when it fails.
    void Convert(const std::vector<std::string>& args) {
        QStringList list;
        for (const auto& a : args) list << QString::fromStdString(a);
        std::string err;
        int rc = RunProgram(QString::fromStdString(conv), list, &err);
        ASSERT_EQ(rc, 0) << args[0] << ": " << err;
    }
    std::string conv, dir;
    TClassRegistration reg{TSample::StaticClass(), TSampleEx::StaticClass(), TFloats::StaticClass()};
};

std::string Written(TComponent* c) {
    TMemoryStream m;
    WriteComponent(&m, c);
    return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

// MakeFull() in text form as Free Pascal reads it: every value type we write (the long string
// beyond 255 bytes, wide strings as UTF-16 units, a set, a collection, binary data, a list, child
// components and references) plus a few that only others write (a 64-bit integer for a Cardinal,
// nil).
const char* kFullText = R"(object Root: TSample
  Tag = 42
  Byte8 = 200
  Short = -300
  Int = -70000
  Card = 4294967280
  I64 = 1099511627776
  Flag = True
  Shape = stCircle
  Styles = [sfBold, sfUnderline]
  Ch = 'z'
  WCh = #12354
  Sgl = 1.25
  Dbl = 0.1
  Ext = -1E300
  Cur = 12.3456
  When = 45000.75
  SStr = 'short'
  LStr = '@X300@'#26085#26412#35486#65398#65413
  WStr = #233#8364#55357#56832
  Color = clRed
  Sub.Face = #26126#26397
  Sub.Size = 12
  Sub.Style = [sfItalic]
  Items = <
    item
      A = 1
      Label = 'one'
      Sub.Size = 20
    end
    item
      A = 2
    end>
  Blob = {
    00010262696E617279FF}
  Extra = (
    1
    -2
    300000)
  Left = 10
  Top = 20
  Buddy = Child1.Grand
  object Child1: TSample
    Int = 5
    Buddy = Owner
    object Grand: TSampleEx
      More = 9
      OnChange = nil
    end
  end
end
)";

} // namespace

TEST_F(FreePascal, TheirBinaryReadsWithTheRightValues) {
    std::string text = kFullText;
    text.replace(text.find("@X300@"), 6, std::string(300, 'x'));
    WriteFile(dir + "/full.txt", text);
    Convert({"t2b", dir + "/full.txt", dir + "/full.bin"});
    TMemoryStream m;
    m.LoadFromFile(dir + "/full.bin");
    std::unique_ptr<TComponent> read(ReadComponent(&m, nullptr));
    ASSERT_NE(dynamic_cast<TSample*>(read.get()), nullptr);
    // Every value read must be the one MakeFull() sets: written again by us, the two agree byte for
    // byte (our writer's encoding choices differ from theirs, so their bytes are not compared).
    auto expected = MakeFull();
    EXPECT_EQ(Written(read.get()), Written(expected.get()));
    auto* s = static_cast<TSample*>(read.get());
    EXPECT_EQ(s->LStr, std::string(300, 'x') + "日本語ｶﾅ");
    EXPECT_EQ(s->WStr, "é€😀");
    EXPECT_EQ(s->Ext, -1e300);
    EXPECT_EQ(s->Card, 0xFFFFFFF0u);
    EXPECT_EQ(s->Blob, std::string("\0\1\2binary\xff", 10));
}

TEST_F(FreePascal, OurBinaryTurnsBackIntoTheExpectedText) {
    auto full = MakeFull();
    WriteFile(dir + "/ours.bin", Written(full.get()));
    Convert({"b2t", dir + "/ours.bin", dir + "/ours.txt"});
    // Their text of our stream: CP932 strings come out byte by byte (#147#250...), wide strings
    // as UTF-16 units, extended floats with the exact digits of the doubles written; published
    // properties first, then the defined ones (Left, Top, Blob, Extra), then the children.
    const std::string expected = std::string(R"(object Root: TSample
  Tag = 42
  Byte8 = 200
  Short = -300
  Int = -70000
  Card = -16
  I64 = 1099511627776
  Flag = True
  Shape = stCircle
  Styles = [sfBold, sfUnderline]
  Ch = 'z'
  WCh = #12354
  Sgl =  1.25000000000000000000E+0000
  Dbl =  1.00000000000000005551E-0001
  Ext = -1.00000000000000005250E+0300
  Cur =  1.23455999999999992411E+0001
  When =  4.50007500000000000000E+0004
  SStr = 'short'
  LStr = )") + "'" + std::string(300, 'x') +
                                 "'" + R"(#147#250#150'{'#140#234#182#197
  WStr = #233#8364#55357#56832
  Color = clRed
  Sub.Face = #150#190#146#169
  Sub.Size = 12
  Sub.Style = [sfItalic]
  Items = <  
    item
      A = 1
      Label = 'one'
      Sub.Face = 'Gothic'
      Sub.Size = 20
    end  
    item
      A = 2
      Sub.Face = 'Gothic'
    end>
  Buddy = Child1.Grand
  Left = 10
  Top = 20
  Blob = {
    00010262696E617279FF
  }
  Extra = (
    1
    -2
    300000
  )
  object Child1: TSample
    Byte8 = 0
    Short = 0
    Int = 5
    Sub.Face = 'Gothic'
    Items = <>
    Buddy = Owner
    object Grand: TSampleEx
      Byte8 = 0
      Short = 0
      Int = 0
      Sub.Face = 'Gothic'
      Items = <>
      More = 9
    end
  end
end
)";
    EXPECT_EQ(ReadFile(dir + "/ours.txt"), expected);
}

TEST_F(FreePascal, FloatPropertiesOfARealClassBothWays) {
    // Their writer, from the published properties of their TFloats.
    Convert({"gen", dir + "/floats.bin"});
    TMemoryStream m;
    m.LoadFromFile(dir + "/floats.bin");
    std::unique_ptr<TComponent> read(ReadComponent(&m, nullptr));
    auto* f = dynamic_cast<TFloats*>(read.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Name(), "Floats1");
    EXPECT_EQ(f->Sgl, -2.75f);
    EXPECT_EQ(f->Cur, 1234.5678);
    EXPECT_EQ(f->When, 45000.25);
    EXPECT_EQ(f->Ext, 1.0 / 3.0); // their extended 1/3, rounded to the nearest double

    // Their reader, into their class, from what we write.
    TFloats ours(nullptr);
    ours.SetName("Mine");
    ours.Sgl = 0.5f;
    ours.Cur = -98.7654;
    ours.When = 36526.5;
    ours.Ext = 6.02214076e23;
    WriteFile(dir + "/mine.bin", Written(&ours));
    Convert({"dump", dir + "/mine.bin", dir + "/mine.txt"});
    EXPECT_EQ(ReadFile(dir + "/mine.txt"),
              "Name=Mine\nSgl=0.5\nCur=-98.7654\nWhen=36526.5\nExt=6.02214076E23\n");
}
