// The wizard catalogue (extension, sections, entries, captions, photo data, paths kept inside the
// catalogue's folder) and the wizard's date and photo rules.
#include "tests/testsupport.h"
#include "ui/UWizardInfo.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace pemtrix;

namespace {

// The temporary stream closes at the end of its statement, so the text is on disk before the path
// is returned. A file of that name already in the folder is overwritten.
std::string Catalogue(const std::string& Text) {
    const std::string Dir = test::ScratchDir();
    std::ofstream(Dir + "/Wizard.dat") << Text;
    return Dir + "/Wizard.dat";
}

} // namespace

TEST(WizardCatalogue, DefaultExtensionAlwaysHasItsDot) {
    struct Case {
        const char* Value;
        const char* Ext;
    } Cases[] = {{"xyz", ".xyz"}, {".xyz", ".xyz"}, {"", "."}};
    for (const Case& C : Cases) {
        // The backslash in DefaultFolder must come out as a slash in the entry's file name.
        // Folder() already ends with its separator, since the expected path is joined without one.
        const std::string F = Catalogue(std::string("[Settings]\nDefaultExt=") + C.Value +
                                        "\n[A4]\nDefaultFolder=Docs\\A4\n1=Cal01\n");
        auto W = TWizardInfo::FromFile(F);
        ASSERT_TRUE(W->Opened);
        EXPECT_EQ(W->DefaultExt, C.Ext) << C.Value;
        // Selecting the paper fills the entries and returns their number, so it has to come before
        // GetEntry.
        ASSERT_EQ(W->SelectPaper("A4"), 1);
        EXPECT_EQ(W->GetEntry(0)->FileName, W->Folder() + "Docs/A4/Cal01" + C.Ext);
    }
}

TEST(WizardCatalogue, InterleavedKeysEntriesCaptionsAndPhotos) {
    // DefaultFolder and type stand between the numbered keys on purpose: they must neither end the
    // list of entries nor be counted in it.
    const std::string F = Catalogue("[Settings]\nDefaultExt=cal\n"
                                    "[A4]\n1=Cal01\nDefaultFolder=A4\n2=Cal02\ntype=ver2\n3=Cal03\n"
                                    "[Cal01]\nPhotoGroup=2\nPhotos=3,3,3\nTemplates=a.x,\"b,c\",,d\n"
                                    "[Cal02]\nPhotoGroup=abc\n"
                                    "[Cal03]\nCaption=カレンダー%d\n");
    auto W = TWizardInfo::FromFile(F);
    ASSERT_EQ(W->SelectPaper("A4"), 3);
    EXPECT_EQ(W->Entries, (std::vector<std::string>{"Cal01", "Cal02", "Cal03"}));
    EXPECT_EQ(W->PaperType, "ver2");
    auto E0 = W->GetEntry(0), E1 = W->GetEntry(1), E2 = W->GetEntry(2);
    // The version 2 flags come from the type of the paper section, so Cal02 has the design flag
    // although it lists no photos.
    EXPECT_TRUE(E0->Ver2Design && E0->Ver2Photos && E1->Ver2Design);
    EXPECT_EQ(E0->PhotoGroup, 2);
    EXPECT_EQ(E0->Photos, "3,3,3");
    EXPECT_TRUE(E0->HasPhotoList());
    // The extension of a.x is replaced and d gains one, both from DefaultExt. The quoted comma
    // stays part of one name and the empty item is skipped.
    EXPECT_EQ(E0->Templates, (std::vector<std::string>{W->Folder() + "A4/a.cal", W->Folder() + "A4/b,c.cal",
                                                       W->Folder() + "A4/d.cal"}));
    EXPECT_EQ(E1->PhotoGroup, -1); // not a number
    EXPECT_EQ(E2->PhotoGroup, -1); // missing
    EXPECT_FALSE(E1->HasPhotoList());
    // The placeholder stays in the caption as written; reading the catalogue does not fill it in.
    EXPECT_EQ(E2->Caption, "カレンダー%d");
    EXPECT_EQ(W->GetEntry(3), nullptr);
    // Selecting another section starts afresh; a missing one has nothing.
    EXPECT_EQ(W->SelectPaper("B4"), 0);
    EXPECT_TRUE(W->Entries.empty());
    EXPECT_EQ(W->DefaultFolder, "");
}

TEST(WizardCatalogue, PathsStayInsideTheCatalogueFolder) {
    const std::string F = Catalogue("[Settings]\nDefaultExt=cal\n"
                                    "[A4]\nDefaultFolder=A4\n1=..\\..\\etc\\passwd\n2=/tmp/x\n3=Ok\n"
                                    "[Ok]\nTemplates=..\\up,fine\n"
                                    "[A3]\nDefaultFolder=..\\outside\n1=Cal\n");
    auto W = TWizardInfo::FromFile(F);
    // The first two entries lead out of the folder and are dropped, so Ok moves up to index 0.
    ASSERT_EQ(W->SelectPaper("A4"), 1);
    EXPECT_EQ(W->Entries[0], "Ok");
    EXPECT_EQ(W->GetEntry(0)->Templates, (std::vector<std::string>{W->Folder() + "A4/fine.cal"}));
    // The entry name is plain here, but the section's folder leads outside, and that alone leaves
    // the section without entries.
    EXPECT_EQ(W->SelectPaper("A3"), 0);
}

TEST(WizardCatalogue, MissingCatalogueStaysClosed) {
    // A missing file still yields an object, with Opened false, so it can be queried and simply
    // has no papers.
    auto W = TWizardInfo::FromFile(test::ScratchDir() + "/none.dat");
    EXPECT_FALSE(W->Opened);
    EXPECT_EQ(W->SelectPaper("A4"), 0);
    TWizardInfo Located("Data\\Wizard\\NoSuchCatalogue.dat");
    EXPECT_FALSE(Located.Opened);
}

TEST(WizardRules, DatesOfTheTypeAndPhotoPages) {
    struct Case {
        int Y, M, TypeY, TypeM, StartY, StartM;
    } Cases[] = {
        {2026, 3, 2026, 4, 2027, 1},  // 15 March 2026
        {2026, 12, 2027, 1, 2027, 1}, // 3 December 2026
        {2026, 11, 2026, 12, 2027, 1},
    };
    // The second rule works on the result of the first: March 2026 becomes April, whose calendar
    // starts in January 2027. December 2026 becomes January 2027, and a January is already a
    // start, so the year does not move again.
    for (const Case& C : Cases) {
        int Y = C.Y, M = C.M;
        TWizardRules::NextMonth(Y, M);
        EXPECT_EQ(Y, C.TypeY);
        EXPECT_EQ(M, C.TypeM);
        TWizardRules::CalendarStart(Y, M);
        EXPECT_EQ(Y, C.StartY);
        EXPECT_EQ(M, C.StartM);
    }
    // MonthCount 2: six sheets of January, March, ... November; stepping wraps into next years.
    int Y = 2027, M = 1;
    std::vector<int> Months;
    // The month is noted before each step, so six steps of two leave the date a full year on, at
    // January 2028.
    for (int i = 0; i < 12 / 2; ++i, TWizardRules::StepMonths(Y, M, 2)) Months.push_back(M);
    EXPECT_EQ(Months, (std::vector<int>{1, 3, 5, 7, 9, 11}));
    EXPECT_EQ(Y, 2028);
    EXPECT_EQ(M, 1);
    Y = 2026, M = 11;
    // 11 + 26 = 37 months, which is three full years and month 1, hence January 2029.
    TWizardRules::StepMonths(Y, M, 26);
    EXPECT_EQ(Y, 2029);
    EXPECT_EQ(M, 1);
    EXPECT_EQ(TWizardRules::MonthCaption(4), "4月");
    for (int Bad : {0, -1, 13}) EXPECT_FALSE(TWizardRules::ValidMonthCount(Bad));
    for (int Good : {1, 2, 12}) EXPECT_TRUE(TWizardRules::ValidMonthCount(Good));
}

TEST(WizardRules, PhotoNumbersFromTheListOrTheMonth) {
    TWizFileInfo Listed;
    Listed.Photos = "3,3,3";
    TWizFileInfo Plain;
    // Six sheets of two months: MonthSlot = (2 x sheet) mod 12.
    struct Case {
        int Sheet, Offset, ListedFile, PlainMonthIndex, PlainFile;
    } Cases[] = {
        {1, 0, 3, 2, 2},   {1, 1, 4, 2, 3}, // MonthSlot 2 takes 3 + offset
        {2, 0, 0, 4, 4},   {2, 1, 1, 4, 5}, // MonthSlot 4: missing numbers read 0
        {5, 1, 1, 10, 11},
    };
    for (const Case& C : Cases) {
        const int Slot = (2 * C.Sheet) % 12;
        EXPECT_EQ(TWizardRules::PhotoFileIndex(TWizardRules::PhotoNumberFor(Listed, Slot, C.PlainMonthIndex),
                                               C.Offset, 12),
                  C.ListedFile)
            << C.Sheet;
        EXPECT_EQ(TWizardRules::PhotoFileIndex(TWizardRules::PhotoNumberFor(Plain, Slot, C.PlainMonthIndex),
                                               C.Offset, 12),
                  C.PlainFile)
            << C.Sheet;
    }
    // Spaces and commas both separate. An unreadable or empty item counts as 0 but keeps its
    // place, and the thirteenth number is cut off.
    EXPECT_EQ(TWizardRules::PhotoList("1 2,x,,4 5 6 7 8 9 10 11 12 13"),
              (std::array<int, 12>{1, 2, 0, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // Outside the set the photo stays empty.
    EXPECT_EQ(TWizardRules::PhotoFileIndex(9, 0, 4), -1);
    // The number itself must lie inside the set, so -3 and the 9 above are refused rather than
    // wrapped. Only the offset wraps: 11 + 2 = 13 gives 1 in a set of 12.
    EXPECT_EQ(TWizardRules::PhotoFileIndex(-3, 0, 12), -1);
    EXPECT_EQ(TWizardRules::PhotoFileIndex(11, 2, 12), 1);
}
