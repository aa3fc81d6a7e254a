// Recent-file lists under a settings key and their menu entries.
#include "framework/UAppFrame.h"
#include "framework/UHistoryManager.h"
#include "framework/USettingsStore.h"
#include "tests/framework/scratchframe.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <sys/stat.h>

using namespace pemtrix;

namespace {

// Checks a recent-entries list that is kept under a settings key and mirrored into a menu. The
// fixture makes an application frame and sets the key before each test. The tests then change the
// list through Add, Remove, Clear or a triggered menu action and read the result back through
// Entries, which gives the list, and MenuCaptions, which gives the menu as a user would see it.
// Reloading is tested with further managers on the same key.
class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Frame = test::ScratchFrame();
        History.SetRegistryKey("$(OpenFileHistory)");
    }
    std::vector<std::string> Entries() {
        std::vector<std::string> v;
        TStrings* s = History.GetItems();
        for (int i = 0; i < s->Count(); ++i) v.push_back(s->Strings(i));
        return v;
    }
    std::vector<std::string> MenuCaptions() {
        std::vector<std::string> v;
        // Hidden actions are left out, so the invisible marker does not show up in the expected
        // captions.
        for (QAction* a : Menu.actions())
            if (a->isVisible()) v.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        return v;
    }
    // Members are destroyed in reverse order, so the frame outlives the manager and the menu. The
    // frame is filled in by SetUp, after the manager's constructor has run.
    std::unique_ptr<TAppFrame> Frame;
    THistoryManager History;
    QMenu Menu;
};

} // namespace

TEST_F(HistoryTest, AddMovesToFrontDropsBeyondLimitAndSurvivesAReload) {
    for (const char* f : {"a.qvd", "b.qvd", "c.qvd"}) History.Add(f);
    History.Add("A.QVD"); // the third entry, in another case: moved, not duplicated
    EXPECT_EQ(Entries(), (std::vector<std::string>{"A.QVD", "c.qvd", "b.qvd"}));
    // No limit was set here, so this shows the default of ten: 3 + 10 entries go in and the three
    // oldest are lost.
    for (int i = 0; i < 10; ++i) History.Add("f" + std::to_string(i));
    ASSERT_EQ(Entries().size(), 10u);
    EXPECT_EQ(Entries().front(), "f9");
    EXPECT_EQ(Entries().back(), "f0"); // A.QVD, c and b fell off the end

    // The result is the index the entry had: f9, f8, f7 and f6 stand before f5, which gives 4. An
    // unknown entry gives -1.
    EXPECT_EQ(History.Remove("f5"), 4);
    EXPECT_EQ(History.Remove("missing"), -1);

    // Twenty entries come back from the store in the order they were saved (Item10 after Item9).
    THistoryManager other;
    other.SetRegistryKey("$(OpenFileHistory)");
    other.SetLimit(20);
    // Twenty adds fill the limit by themselves, so nothing the first manager saved under this key
    // can remain. More than ten are needed because in plain text order Item10 would come before
    // Item2.
    for (int i = 0; i < 20; ++i) other.Add("g" + std::to_string(i));
    THistoryManager reader;
    reader.SetRegistryKey("$(OpenFileHistory)");
    reader.SetLimit(20);
    TStrings* back = reader.GetItems();
    ASSERT_EQ(back->Count(), 20);
    // Newest first: index 0 holds g19 and index 19 holds g0.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(back->Strings(i), "g" + std::to_string(19 - i));

    History.Clear();
    EXPECT_TRUE(Entries().empty());
}

TEST_F(HistoryTest, SavingReplacesTheFileWhole) {
    History.Add("a.qvd");
    const std::string file = RegistryKeyFile(ExpandMacros("$(SysRegistryKey)"));
    struct stat before {};
    // The inode number is noted while the first file is in place. A rewrite in place would keep
    // the number; a new file written beside the old one must have a different one.
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    History.Add("b.qvd");
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // A new file renamed over the old one, never the old one erased and rewritten in place.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"b.qvd", "a.qvd"}));
}

TEST_F(HistoryTest, MenuEntriesWithAcceleratorsSeparatorsAndClearItem) {
    QAction* first = Menu.addAction("開く");
    QAction* marker = Menu.addAction("marker");
    QAction* last = Menu.addAction("終了");
    (void)first;
    History.SetLimit(12);
    History.SetUseAccelerator(true);
    History.SetClearHistoryCaption("履歴のクリア");
    // The marker is a placeholder: it is hidden itself, and the history entries appear at its
    // position between the first and last items.
    History.SetMenuItem(marker);
    EXPECT_FALSE(marker->isVisible());
    EXPECT_EQ(MenuCaptions(), (std::vector<std::string>{"開く", "終了"})); // empty history: nothing

    // Added from e11 down to e0, so that e0 ends on top and the number in a name equals its
    // position in the menu.
    for (int i = 11; i >= 0; --i) History.Add("e" + std::to_string(i));
    const std::vector<std::string> menu = MenuCaptions();
    // The opening item, a separator, twelve entries, a separator with the clear item, and the
    // closing item: 17 in all.
    ASSERT_EQ(menu.size(), 1u + 1 + 12 + 2 + 1);
    EXPECT_EQ(menu[1], "-");
    EXPECT_EQ(menu[2], "&0 e0");
    EXPECT_EQ(menu[11], "&9 e9");
    // The digits run out after position 9, so position 10 takes the letter A and position 11 takes
    // B.
    EXPECT_EQ(menu[12], "&A e10");
    EXPECT_EQ(menu[13], "&B e11"); // the twelfth entry
    EXPECT_EQ(menu[14], "-");
    EXPECT_EQ(menu[15], "履歴のクリア");
    EXPECT_EQ(menu[16], "終了");
    EXPECT_EQ(Menu.actions().back(), last);

    // A click moves the entry to the front and reports it.
    std::string clicked;
    History.OnMenuClick = [&](TObject*, const std::string& s) { clicked = s; };
    std::vector<QAction*> items = History.CreatedItems();
    // Index 0 of the created items is the leading separator, hence the 1 in front of the entry's
    // position.
    items[1 + 3]->trigger(); // e3
    EXPECT_EQ(clicked, "e3");
    EXPECT_EQ(Entries().front(), "e3");
    // Accelerators belong to positions, not entries: e3 had &3 and takes &0 once it is on top.
    EXPECT_EQ(MenuCaptions()[2], "&0 e3");

    // The clear item empties the history and the menu.
    History.CreatedItems().back()->trigger();
    EXPECT_TRUE(Entries().empty());
    // The separators and the clear item go along with the entries, as in the empty menu at the
    // start.
    EXPECT_EQ(MenuCaptions(), (std::vector<std::string>{"開く", "終了"}));
}

TEST_F(HistoryTest, FirstItemGetsNoSeparatorAndPlainCaptions) {
    QAction* marker = Menu.addAction("marker");
    // The marker is the menu's first action, so there is nothing above the entries to separate
    // them from.
    History.SetMenuItem(marker);
    History.Add("/home/u/年賀状.qvd");
    EXPECT_EQ(MenuCaptions(), (std::vector<std::string>{"/home/u/年賀状.qvd"}));
}

TEST_F(HistoryTest, AKeyWithoutFolderOrSectionIsRefused) {
    for (const char* key : {"", "OnlyOne", "\\"}) {
        // The setter stands outside the try block: a bad key is accepted here and refused when Add
        // needs it.
        History.SetRegistryKey(key);
        try {
            History.Add("x");
            ADD_FAILURE() << key;
        } catch (const EHistoryManager& e) {
            EXPECT_STREQ(e.what(), "History用のキーがセットされていません");
        }
    }
}
