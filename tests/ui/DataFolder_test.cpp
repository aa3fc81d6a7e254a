// The generated data folder read back with the program's readers: every entry of the wizard's
// catalogue names a calendar with a month photo, a calendar block and a stored preview of its first
// face; the style browser offers, for a block of each kind, only styles of that kind; the
// ready-made twelve-month calendar carries a photo and the month's block on each sheet; the
// schedule template the locator finds beside the executable holds a calendar block.
#include "calendar/FCalendarStyleBrowser.h"
#include "calendar/RegisterCalendar.h"
#include "calendar/ULOCalendar.h"
#include "document/RegisterDocument.h"
#include "document/UDOList.h"
#include "document/ULabelData.h"
#include "document/objects/ULOCalObj.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UImageData.h"
#include "papers/PapersRegistration.h"
#include "platform/base/IniFiles.h"
#include "platform/formats/Graphic.h"
#include "tests/ui/datafolder.h"
#include "ui/FImageBrowser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

using namespace pemtrix;
namespace fs = std::filesystem;

namespace {

class DataFolderTest : public test::TDataFolderTest {
protected:
    // Runs once, before the first test of the suite, so the registrations are in place for every
    // document the tests load.
    static void SetUpTestSuite() {
        RegisterImaging();
        RegisterDocument();
        RegisterCalendar();
        RegisterPapers();
        RegisterImageBrowser();
    }
    // Rel is a copy, so it can be edited in place. Folder names read from the catalogue go into it
    // unchanged, and a backslash in one still gives a usable path: "Wizard/A\B.qvd" becomes
    // "Wizard/A/B.qvd" under app/Data.
    static std::string Data(std::string Rel) {
        std::replace(Rel.begin(), Rel.end(), '\\', '/');
        return test::BinaryDir() + "/app/Data/" + Rel;
    }
};

// The objects of face 0 of every sheet of a document file.
struct TFaces {
    // Declared before Sheets, so it is destroyed after the objects loaded from it.
    TLabelData Document{nullptr};
    // The outer index is the sheet; the inner vector owns that sheet's objects in the order they
    // were loaded.
    std::vector<std::vector<std::unique_ptr<TDrawObject>>> Sheets;
    explicit TFaces(const std::string& File) {
        Document.LoadFromFile(File);
        for (int Sheet = 0; Sheet < Document.GetSheetCount(); ++Sheet) {
            // LoadLabelObjects takes a face but no sheet, so the sheet has to be made current
            // first. The document is left at its last sheet.
            Document.SetCurrentSheet(Sheet);
            TDOList List;
            Document.LoadLabelObjects(0, List, true);
            // Added even when the sheet has no objects, so that an index into Sheets stays the
            // sheet number.
            Sheets.emplace_back();
            // Ownership passes to Sheets here; freeing the objects through List as well would
            // delete them twice.
            for (TDrawObject* Object : List.Vector()) Sheets.back().emplace_back(Object);
        }
    }
    // The first object of the sheet that is a T or derived from it, or null if there is none. The
    // pointer is valid only as long as this TFaces. A sheet number out of range makes at() throw,
    // so tests check the sheet count before going past sheet 0.
    template <class T> T* Find(int Sheet) const {
        for (auto& Object : Sheets.at(size_t(Sheet)))
            if (auto* Found = dynamic_cast<T*>(Object.get())) return Found;
        return nullptr;
    }
};

bool IsNumber(const std::string& Key) {
    // all_of holds for an empty range, hence the separate test for an empty key. "12" passes; "-1"
    // and "1a" do not.
    return !Key.empty() &&
           std::all_of(Key.begin(), Key.end(), [](unsigned char c) { return std::isdigit(c); });
}

} // namespace

TEST_F(DataFolderTest, EveryWizardEntryIsACalendarWithAPhotoAndAPreview) {
    const TMemIniFile Catalogue(Data("Wizard/Wizard.dat"));
    const std::string Ext = Catalogue.ReadString("Settings", "DefaultExt", "");
    ASSERT_EQ(Ext, "qvd");
    std::vector<std::string> Checked;
    for (const auto& Paper : Catalogue.Sections()) {
        const std::string Folder = Catalogue.ReadString(Paper.Name, "DefaultFolder", "");
        // The catalogue also has sections of other kinds, such as "Settings" and those holding an
        // entry's caption. A DefaultFolder marks the ones whose entries are checked here.
        if (Folder.empty()) continue;
        for (const auto& Entry : Paper.Entries) {
            // DefaultFolder sits among these entries too; only keys made of digits name a
            // calendar.
            if (!IsNumber(Entry.Key)) continue;
            SCOPED_TRACE(Paper.Name + ": " + Entry.Value);
            // The entry's value is both its file name and the name of the section with its
            // caption. A missing caption reads as "" and fails here as well.
            EXPECT_NE(Catalogue.ReadString(Entry.Value, "Caption", "").find("%d"), std::string::npos);
            const std::string File = Data("Wizard/" + Folder + "/" + Entry.Value + "." + Ext);
            ASSERT_TRUE(fs::is_regular_file(File));
            TPicture Preview;
            ASSERT_TRUE(TLabelData::LoadPreviewFromFile(File, &Preview, 0, 0));
            EXPECT_GT(Preview.Width(), 50);
            EXPECT_GT(Preview.Height(), 50);
            TFaces Faces(File);
            EXPECT_GE(Faces.Document.MonthCount(), 1);
            EXPECT_LE(Faces.Document.MonthCount(), 12);
            EXPECT_NE(Faces.Find<TLOCalendar>(0), nullptr);
            EXPECT_NE(Faces.Find<TLOCalendarPhoto>(0), nullptr);
            // One name per entry that got this far. Without the two lookups below, a catalogue
            // with no usable section would pass with nothing checked.
            Checked.push_back(Paper.Name);
        }
    }
    // The A4 types and the sample design's section are among them.
    EXPECT_NE(std::find(Checked.begin(), Checked.end(), "A4"), Checked.end());
    EXPECT_NE(std::find(Checked.begin(), Checked.end(), "Sample.A4"), Checked.end());
}

TEST_F(DataFolderTest, TheStyleBrowserOffersOnlyStylesOfTheBlocksKind) {
    const struct {
        TCalendarKind Kind;
        TRect Bounds;
    } Blocks[] = {
        {ckCross, {0, 0, 1400, 1000}}, {ckVertical, {0, 0, 500, 1800}}, {ckHorizontal, {0, 0, 1800, 400}}};
    for (const auto& B : Blocks) {
        SCOPED_TRACE(CalendarKindSection(B.Kind));
        // Declared before the browser, which is given its address, so that it outlives it.
        TLOCalendar Block(nullptr);
        Block.SetKind(B.Kind);
        Block.SetLogBounds(B.Bounds);
        TfrmCalendarStyleBrowser Styles(nullptr);
        // The dialog lives on the stack, so Qt must not delete it when it closes.
        Styles.setAttribute(Qt::WA_DeleteOnClose, false);
        Styles.SetCalendar(&Block);
        ASSERT_FALSE(Styles.WarningShown());
        auto* Browser = dynamic_cast<TfrmImageBrowser*>(Styles.Browser());
        ASSERT_NE(Browser, nullptr);
        // An empty list would skip the loop below and pass without looking at a single style.
        ASSERT_FALSE(Browser->Items().empty());
        for (int i = 0; i < int(Browser->Items().size()); ++i) {
            // GetSelectedFileName answers for the current selection, so each item is selected
            // before its file is asked for.
            Browser->SetSelectedIndex(i);
            const std::string File = Styles.GetSelectedFileName();
            ASSERT_TRUE(fs::is_regular_file(File)) << File;
            TFaces Style(File);
            auto* Calendar = Style.Find<TLOCalendar>(0);
            ASSERT_NE(Calendar, nullptr) << File;
            EXPECT_EQ(Calendar->Kind(), B.Kind) << File;
        }
    }
}

TEST_F(DataFolderTest, TheSampleCalendarHasAPhotoOverEachMonthAndTheScheduleTemplateABlock) {
    const std::string File = Data("Wizard/Sample/Scenery.qvd");
    TFaces Sample(File);
    // Fatal, because Find throws for a sheet that does not exist.
    ASSERT_EQ(Sample.Document.GetSheetCount(), 12);
    for (int Sheet = 0; Sheet < 12; ++Sheet) {
        SCOPED_TRACE(Sheet);
        auto* Calendar = Sample.Find<TLOCalendar>(Sheet);
        ASSERT_NE(Calendar, nullptr);
        // Sheets count from 0 and months from 1: sheet 0 is January, sheet 11 December.
        EXPECT_EQ(Calendar->Month(), Sheet + 1);
        auto* Photo = Sample.Find<TLOCalendarPhoto>(Sheet);
        ASSERT_NE(Photo, nullptr);
        EXPECT_GT(Photo->ImageData()->Picture()->Width(), 100);
    }
    // It opens at its first sheet, which its preview shows.
    int Sheet = -1, Label = -1;
    // Both start at -1, so a call that left Sheet untouched could not pass for sheet 0.
    TLabelData::ReadCurrentPosition(File, Sheet, Label);
    EXPECT_EQ(Sheet, 0);
    TPicture Preview;
    EXPECT_TRUE(TLabelData::LoadPreviewFromFile(File, &Preview, 0, 0));

    const std::string Template = Frame->LocateDataFile("Schedule.qvt", "");
    // Checked before loading, so that a template found in some other folder cannot satisfy the
    // test.
    ASSERT_EQ(Template, test::BinaryDir() + "/app/Schedule.qvt");
    TFaces Schedule(Template);
    EXPECT_NE(Schedule.Find<TLOCalendar>(0), nullptr);
}
