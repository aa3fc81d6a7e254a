// Sheets: their settings and the streams they are kept in, and the list that loads each sheet on
// first use.
#include "document/ULabelSheetInfo.h"

#include "docfixtures.h"
#include "document/UDOList.h"
#include "document/UDocResource.h"
#include "document/ULabelData.h"
#include "framework/UDocFile.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

namespace pemtrix {
namespace {

using namespace test;

// Checks that sheets survive the trip between memory and the streams of a document storage. Each
// fixture test works on a list attached to an empty temporary storage: entries are added, GetSheet
// loads a sheet the first time it is asked for, and SaveAll writes the streams that the tests then
// look up by path. Attaching comes first, because paths, loading and saving all go through that
// storage. The tests at the end stand apart from the fixture: one covers number patterns, the
// other a whole document file whose bytes are edited between saves.
class SheetList : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterForDocumentTests();
        List.Attach(&Root);
    }
    // Returns the raw stream content, so a test can look for property names in what was written
    // instead of trusting a reload, which would fill in defaults.
    std::string Bytes(const std::string& Path) {
        TDocStream s(&Root, Path, 0);
        std::string b(size_t(s.Size()), '\0');
        s.ReadBuffer(b.data(), s.Size());
        return b;
    }
    // Declared before List, so it is destroyed after the list that holds its address.
    TTemporaryStorage Root;
    TLabelSheetList List;
};

TEST_F(SheetList, SettingsAndTheirModifiedFlag) {
    TLabelSheetInfo sheet(nullptr);
    EXPECT_EQ(sheet.MonthCount(), 1);
    EXPECT_EQ(sheet.Grid()->Size(), 50);
    sheet.SetCurrentLabelNo(2);
    sheet.SetSeparatelyDesign(false);
    sheet.SetMonth(1);
    EXPECT_FALSE(sheet.Modified()); // plain fields, and a value that did not change
    sheet.SetYear(2030);
    EXPECT_TRUE(sheet.Modified());
    TLabelSheetInfo other(nullptr);
    // The copy also carries SeparatelyDesign, although setting that field did not raise the
    // source's flag.
    other.Assign(&sheet);
    EXPECT_TRUE(other.Modified());
    EXPECT_EQ(other.Year(), 2030);
    EXPECT_FALSE(other.SeparatelyDesign());
    // A sheet needs a paper to be written.
    List.AddEntry();
    auto storage = List.OpenStorage(0, true);
    // No paper was ever set on this sheet, so the write is refused even though its storage could
    // be opened.
    EXPECT_THROW(sheet.SaveTo(storage.get()), EInvalidOperation);
}

TEST_F(SheetList, SheetsLoadOnFirstUseAndRefuseIndexesBeyondTheEntries) {
    EXPECT_EQ(List.Count(), 0);
    EXPECT_THROW(List.GetSheet(0), EListError);
    // Asking whether an entry is loaded tolerates an index that GetSheet rejects.
    EXPECT_FALSE(List.IsLoaded(0));
    List.AddEntry();
    List.AddEntry();
    EXPECT_EQ(List.GetPath(1), "Sheets\\NameList1");
    EXPECT_FALSE(List.IsLoaded(1));
    TLabelSheetInfo* sheet = List.GetSheet(1);
    EXPECT_TRUE(List.IsLoaded(1));
    EXPECT_FALSE(List.IsLoaded(0));
    EXPECT_EQ(sheet->Year(), 2002); // no storage yet: the defaults
    // Loading only reads: a new entry gets its storage when it is saved, not when it is first
    // used.
    EXPECT_FALSE(Root.StorageExists("Sheets\\NameList1"));
}

TEST_F(SheetList, StreamsOmitDefaultsAndEmptyInformation) {
    List.AddEntry();
    TLabelSheetInfo* sheet = List.GetSheet(0);
    auto paper = PaperHooks().CreateDefaultPaper();
    // Without a paper SaveAll could not write this sheet.
    sheet->SetPaper(paper.get());
    sheet->SetSheetName("表紙");
    List.SaveAll();
    const std::string info = Bytes("Sheets\\NameList0\\Info");
    // MonthCount still has its default of 1 and is left out, while the guide and grid values are
    // written although nothing here set them.
    EXPECT_EQ(info.find("MonthCount"), std::string::npos);
    EXPECT_NE(info.find("Guide.Pos"), std::string::npos);
    EXPECT_NE(info.find("Grid.Size"), std::string::npos);
    EXPECT_TRUE(Root.StreamExists("Sheets\\NameList0\\PaperInfo"));
    EXPECT_FALSE(Root.StreamExists("Sheets\\NameList0\\PaperExtraInfo"));
    EXPECT_FALSE(Root.StreamExists("Sheets\\NameList0\\PaperImageInfo"));

    // Extra information comes and goes with its stream.
    std::unique_ptr<TComponent> extra = PaperHooks().CreateExPaperInfo();
    SetStrProp(extra.get(), "Company", "紙の会社");
    sheet->SetExPaperInfo(extra.get());
    List.SaveAll();
    EXPECT_TRUE(Root.StreamExists("Sheets\\NameList0\\PaperExtraInfo"));
    sheet->SetExPaperInfo(nullptr);
    List.SaveAll();
    EXPECT_FALSE(Root.StreamExists("Sheets\\NameList0\\PaperExtraInfo"));

    // An image paper with one predefined object, read from its streams, and cleared again.
    {
        // The block closes the object stream before the second list reads the same storage.
        std::unique_ptr<TComponent> image = PaperHooks().CreateImagePaperInfo();
        SetOrdProp(image.get(), "LabelCount", 1);
        WriteResourceStream(&Root, "Sheets\\NameList0\\PaperImageInfo", "PaperImageInfo", image.get());
        TDocStream s(&Root, "Sheets\\NameList0\\PaperImages\\$00000001", kModeCreate);
        TDOList objects;
        auto photo = MakePhoto(1, 2, 3, 4, 5, "predefined");
        objects.Add(photo.get());
        objects.SaveToStream(&s);
    }
    // A second list has nothing loaded yet, so its GetSheet must read the streams; the first list
    // would hand back the sheet it already holds.
    TLabelSheetList again;
    again.Attach(&Root);
    TLabelSheetInfo* loaded = again.GetSheet(0);
    EXPECT_FALSE(PaperHooks().ImagePaperInfoIsEmpty(loaded->ImagePaperInfo()));
    again.SaveAll();
    EXPECT_TRUE(Root.StreamExists("Sheets\\NameList0\\PaperImages\\$00000001"));
    loaded->SetImagePaperInfo(nullptr);
    again.SaveAll();
    EXPECT_FALSE(Root.StreamExists("Sheets\\NameList0\\PaperImageInfo"));
    EXPECT_FALSE(Root.StorageExists("Sheets\\NameList0\\PaperImages"));
}

TEST_F(SheetList, SettingsStreamsOfAnotherClassAreRefused) {
    List.AddEntry();
    WriteResourceStream(&Root, "Sheets\\NameList0\\Info", "Info",
                        std::make_unique<TLDObjects>(nullptr).get());
    EXPECT_THROW(List.GetSheet(0), EInvalidCast);
    // A failed load leaves the entry unloaded, so the next GetSheet reads again. That is why the
    // second exception can come from PaperInfo, once Info has been replaced by a valid stream.
    EXPECT_FALSE(List.IsLoaded(0));
    TLabelSheetInfo fine(nullptr);
    WriteResourceStream(&Root, "Sheets\\NameList0\\Info", "Info", &fine);
    WriteResourceStream(&Root, "Sheets\\NameList0\\PaperInfo", "PaperInfo", &fine);
    EXPECT_THROW(List.GetSheet(0), EInvalidCast);
}

TEST_F(SheetList, UniqueNamesMovesAndDuplicates) {
    for (int i = 0; i < 4; ++i) {
        List.AddEntry();
        // Numbers 1 to i are taken by the earlier sheets, so entry i gets i + 1.
        List.SetUniqueName(i, "新規カレンダー%d");
    }
    EXPECT_EQ(List.GetSheet(3)->SheetName(), "新規カレンダー4");
    List.MoveSheet(3, 0);
    // The path travels with the entry: the sheet from index 3 is now at index 0 but keeps its
    // storage NameList3.
    EXPECT_EQ(List.GetPath(0), "Sheets\\NameList3");
    EXPECT_EQ(List.GetSheet(0)->SheetName(), "新規カレンダー4");
    EXPECT_EQ(List.GetSheet(1)->SheetName(), "新規カレンダー1");
    // A sheet never written is copied too: its storage is made first.
    auto paper = PaperHooks().CreateDefaultPaper();
    // After the move, index 2 holds the sheet named with 2. It needs a paper because duplicating
    // writes it first.
    List.GetSheet(2)->SetPaper(paper.get());
    List.DuplicateSheet(2);
    EXPECT_EQ(List.Count(), 5);
    EXPECT_EQ(List.GetSheet(4)->SheetName(), "新規カレンダー2");
    EXPECT_TRUE(Root.StorageExists(List.GetPath(4)));
    List.DeleteSheet(0);
    EXPECT_EQ(List.GetSheet(0)->SheetName(), "新規カレンダー1");
    EXPECT_FALSE(Root.StorageExists("Sheets\\NameList3"));
    // All 1001 numbers taken: the last one is used as it is.
    TLabelSheetList full;
    TTemporaryStorage other;
    full.Attach(&other);
    for (int i = 0; i < 1002; ++i) {
        full.AddEntry();
        // Names S1 to S1001 fill the whole range. The pattern below uses a small s and still ends
        // at 1001, so names are compared without regard to case; otherwise s1 would have been
        // free.
        full.GetSheet(i)->SetSheetName(i < 1001 ? "S" + std::to_string(i + 1) : "x");
    }
    full.SetUniqueName(1001, "s%d");
    EXPECT_EQ(full.GetSheet(1001)->SheetName(), "s1001");
}

TEST(NumberPatterns, FillTheFirstNumberOnly) {
    EXPECT_EQ(FillNumberPattern("新規カレンダー%d", 12), "新規カレンダー12");
    // The doubled percent sign becomes a plain one and its d stays text; the first real %d takes
    // the 3, and the later placeholders are copied unchanged.
    EXPECT_EQ(FillNumberPattern("a%%d%d%d%s", 3), "a%d3%d%s");
    EXPECT_EQ(FillNumberPattern(NumberPatternAfter("50%のコピー"), 2), "50%のコピー2");
    EXPECT_EQ(FillNumberPattern("%", 1), "%");
}

// A sheet the user never looked at is neither loaded nor written again: its stored settings stay
// as they are, even in a form this program would not write.
TEST(SheetFile, UntouchedSheetsKeepTheirStoredSettings) {
    RegisterForDocumentTests();
    const std::string dir = ScratchDir();
    TLabelData doc(nullptr);
    auto paper = PaperHooks().CreateDefaultPaper();
    doc.SetPaperInfo(paper.get());
    // Two sheets are needed: one to edit and one to leave alone.
    doc.AddNewSheet();
    const std::string file = dir + "/untouched.qvd";
    doc.SaveToFile(file);
    // Sheet 0's "Info" with MonthCount 1 written out, which the writer leaves out.
    std::string info;
    {
        TFileStorage f(file, 2);
        TDocStream s(&f, "Sheets\\NameList0\\Info", 0);
        info.resize(size_t(s.Size()));
        s.ReadBuffer(info.data(), s.Size());
        // A length byte and the name, a type byte, then the value with its low byte first: 0x07D2
        // is 2002. The explicit length 8 counts 1 + 4 + 1 + 2.
        const std::string year = std::string("\x04Year\x03\xD2\x07", 8);
        const size_t at = info.find(year);
        ASSERT_NE(at, std::string::npos);
        info.insert(at + year.size(), std::string("\x0AMonthCount\x02\x01", 13));
        uint32_t len;
        // The four bytes before the signature hold the size of the data that follows, so they must
        // grow by the 13 inserted bytes or the reader would stop short.
        const size_t lenAt = info.find("TPF0") - 4;
        std::memcpy(&len, info.data() + lenAt, 4);
        len += 13;
        std::memcpy(info.data() + lenAt, &len, 4);
        TDocStream w(&f, "Sheets\\NameList0\\Info", kModeCreate);
        w.WriteBuffer(info.data(), int64_t(info.size()));
    }
    TLabelData opened(nullptr);
    opened.LoadFromFile(file);
    EXPECT_EQ(opened.Month(), 1);
    opened.SetMonth(5); // sheet 1
    opened.SaveToFile(file);
    // The second save must also preserve what the first one carried over.
    opened.SaveToFile(file);
    TFileStorage f(file, 0);
    TDocStream s(&f, "Sheets\\NameList0\\Info", 0);
    std::string after(size_t(s.Size()), '\0');
    s.ReadBuffer(after.data(), s.Size());
    // Compared byte for byte: had sheet 0 been loaded and written again, the added MonthCount
    // would be gone.
    EXPECT_EQ(after, info);
}

} // namespace
} // namespace pemtrix
