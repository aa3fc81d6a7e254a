// The outside check of the text object's stored form: Free Pascal's Classes unit turns our binary
// stream into its text form (the published properties by name, in order, with their values) and
// that text back into the same bytes; a text form written as older versions stored texts (without
// "Version") reads into the converted object.
#include "document/objects/ULOField.h"
#include "document/objects/ULOText.h"
#include "objtest.h"
#include "tests/cupsfixture.h"
#include "tests/imaging/TestFiles.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace pemtrix {
namespace {

using namespace test;

std::string Convert(const std::string& mode, const std::string& input) {
    std::string why;
    const std::string program = PascalProgram("tests/platform/fpc/objconv.pas", &why);
    if (program.empty()) throw std::runtime_error(why);
    const std::string dir = ScratchDir();
    WriteFile(dir + "/in", Bytes(input.begin(), input.end()));
    int rc = -1;
    const std::string out = RunProgram({program, mode, dir + "/in", dir + "/out"}, &rc);
    if (rc != 0) throw std::runtime_error(mode + " failed: " + out);
    const Bytes b = ReadFile(dir + "/out");
    return std::string(b.begin(), b.end());
}

TEST(FreePascal, TextObjectPropertiesRoundTripThroughTheTextForm) {
    RegisterObjectsOnce();
    TLOText t(nullptr);
    t.SetName("Heading");
    t.Font()->SetName("IPAGothic");
    t.Font()->SetSize(24);
    t.Font()->SetStyle(fsBold);
    TStringList l;
    l.SetText("first\nsecond");
    t.SetText(&l);
    t.SetLogBounds({10, 20, 410, 220});
    t.SetAlign(2);
    t.SetCharSpacing(4);
    t.SetAngle(-90);
    t.SetDistortionRatio(55);
    SetSolid(t.TextColor(), 0x123456);
    t.SetOutline(true);
    t.SetOutLineWidth(5);
    t.SetShadow(8);
    t.SetBulge(-30);
    t.SetFieldNo(2);
    t.SetFieldType(ftCreatorJapanese);
    t.SetNumToKnj(true);
    const std::string ours = StreamBytes(&t);

    const std::string text = Convert("b2t", ours);
    // Every stored property, by name and in order, as Pascal reads them.
    const char* const expected[] = {
        "object Heading: TLOText",
        "Left = 10", // the logical rectangle in the place of the control's bounds
        "Top = 20",
        "Width = 400",
        "Height = 200",
        "Border = False",
        "LayerGroup = 0",
        "DontPrint = False",
        "Version = 1",
        "Text.Strings = (",
        "'first'",
        "'second'",
        "Font.Name = 'IPAGothic'",
        "Font.Size = 24",
        "Font.Style = [fsBold]",
        "Align = 2",
        "CharSpacing = 4",
        "Angle = 270",
        "CoonsDistortion.Data = {",
        "DistortionRatio = 55",
        "TextColor.Color = 1193046",
        "Outline = True",
        "OutLineWidth = 5",
        "Shadow = 8",
        "AutoSize = False",
        "Bulge = -30",
        "FieldNo = 2",
        "FieldType = ftCreatorJapanese",
        "NumToKnj = True",
        "end",
    };
    size_t at = 0;
    for (const char* line : expected) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << text;
        at = found + std::strlen(line);
    }
    for (const char* absent : {"ShadowOffsetX", "Font.Height", "Vertical", "HanToZen", "DiagonalAlign"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;

    // Pascal's binary of that text is ours, and reads back into the same object.
    const std::string again = Convert("t2b", text);
    EXPECT_EQ(FirstDifference(again, ours), ours.size());
    EXPECT_EQ(again.size(), ours.size());
    auto back = ReadBytes<TLOText>(again);
    ASSERT_TRUE(back);
    EXPECT_EQ(StreamBytes(back.get()), ours);
}

TEST(FreePascal, AnOlderTextFormReadsConverted) {
    RegisterObjectsOnce();
    // A bent column of two lines as older versions stored it: no Version, an outline of no width.
    const std::string text = "object TLOText\n"
                             "  Border = False\n"
                             "  LayerGroup = 0\n"
                             "  DontPrint = False\n"
                             "  Left = 100\n"
                             "  Top = 0\n"
                             "  Width = 200\n"
                             "  Height = 400\n"
                             "  Text.Strings = (\n"
                             "    'upper'\n"
                             "    'lower')\n"
                             "  Font.Name = 'IPAGothic'\n"
                             "  Font.Size = 24\n"
                             "  Vertical = True\n"
                             "  CharSpacing = 12\n"
                             "  Angle = 30\n"
                             "  Outline = True\n"
                             "  OutLineWidth = 0\n"
                             "  Bulge = 150\n"
                             "end\n";
    auto old = ReadBytes<TLOText>(Convert("t2b", text));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->StoredVersion(), 0);
    EXPECT_EQ(old->Text()->Text(), "upper\r\n");
    EXPECT_EQ(old->Align(), 1);
    EXPECT_EQ(old->CharSpacing(), 0);
    EXPECT_EQ(old->OutLineWidth(), 1);
    EXPECT_EQ(old->LogRect(), (TRect{100, 100, 300, 300})); // square about the old centre
    EXPECT_EQ(old->Angle(), 300);
    EXPECT_TRUE(old->Vertical());
}

TEST(FreePascal, DateFieldPropertiesFollowTheTextsAndReadBack) {
    RegisterObjectsOnce();
    TLODate d(nullptr);
    d.SetName("Today");
    d.SetLogBounds({0, 0, 300, 100});
    d.SetFormat("yyyy/mm/dd");
    d.SetDate(45293.75);
    d.SetUpdateFlag(dufPrint);
    const std::string text = Convert("b2t", StreamBytes(&d));
    // The field's own properties after the text's, all three stored.
    const char* const expected[] = {
        "object Today: TLODate", "'2024/01/02'", "FieldType = ftProduct", "Format = 'yyyy/mm/dd'", "Date = ",
        "UpdateFlag = dufPrint", "end"};
    size_t at = 0;
    for (const char* line : expected) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << text;
        at = found + std::strlen(line);
    }
    // Their binary stores the date as an extended float; it reads into the same field.
    auto back = ReadBytes<TLODate>(Convert("t2b", text));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Format(), "yyyy/mm/dd");
    EXPECT_EQ(back->Date(), 45293.75);
    EXPECT_EQ(back->UpdateFlag(), dufPrint);
    EXPECT_EQ(back->Text()->Text(), "2024/01/02\r\n");
}

} // namespace
} // namespace pemtrix
