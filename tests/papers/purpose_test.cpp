// Face purposes: the last-to-first ID search without regard to case, merging that only adds,
// validation after bulk changes only, and the program's validator.
#include "papers/UPurpose.h"
#include "tests/papers/PaperTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

// The display name carries the ID's exact spelling, so after a merge "name of cd" and "name of CD"
// tell which of two matching items was kept.
std::unique_ptr<TPurposeList> ListOf(std::initializer_list<const char*> ids) {
    auto list = std::make_unique<TPurposeList>();
    for (const char* id : ids) {
        auto* item = static_cast<TPurposeInfo*>(list->Add());
        item->SetID(id);
        item->SetDisplayName(std::string("name of ") + id);
    }
    return list;
}

// The order is kept, so comparing with this result checks the places of the items as well as their
// presence.
std::vector<std::string> IDs(const TPurposeList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.GetItem(i)->ID());
    return out;
}

class Purposes : public ::testing::Test {
protected:
    void SetUp() override { RegisterPaperClasses(); }
};

} // namespace

TEST_F(Purposes, IndexOfIDSearchesFromTheLastItemWithoutRegardToCase) {
    auto list = ListOf({"CD", "cd", "MOSquare"});
    // "CD" finds index 1, not 0, because both spellings match and the search meets the later one
    // first. "CDCover" finds nothing: "CD" being its beginning is not enough.
    struct Case {
        const char* id;
        int index;
    } cases[] = {{"CD", 1}, {"cd", 1}, {"mosquare", 2}, {"CDCover", -1}, {"", -1}};
    for (const Case& c : cases) EXPECT_EQ(list->IndexOfID(c.id), c.index) << c.id;

    // The last default has an empty ID and no shapes. An empty ID is searched like any other, so
    // it gives 4 here and -1 in the list above, which has no such item.
    TPurposeList defaults;
    defaults.SetDefaults();
    EXPECT_EQ(IDs(defaults), (std::vector<std::string>{"CD", "CDCover", "CDCaseTray", "MOSquare", ""}));
    EXPECT_EQ(defaults.IndexOfID(""), 4);
    EXPECT_EQ(defaults.GetItem(0)->ShapeMask(), (TFaceShapes{fsDoughnut, fsEllipse}));
    EXPECT_EQ(defaults.GetItem(3)->ShapeMask(), (TFaceShapes{fsRect, fsRoundRect}));
    EXPECT_TRUE(defaults.GetItem(4)->ShapeMask().Empty());
}

TEST_F(Purposes, MergingOnlyAddsAndKeepsTheItemsAlreadyThere) {
    auto target = ListOf({"cd"});
    // The two matching items get different masks, so the checks below show that the merge neither
    // replaces nor combines them.
    target->GetItem(0)->SetShapeMask({fsEllipse});
    auto source = ListOf({"CD", "NewA", "NewB"});
    source->GetItem(0)->SetShapeMask({fsRect});

    // The first merge answers true for NewA and NewB, appended in source order. The second finds
    // all three IDs present, answers false and leaves the count at 3.
    EXPECT_TRUE(target->MergeFrom(source.get()));
    EXPECT_EQ(IDs(*target), (std::vector<std::string>{"cd", "NewA", "NewB"}));
    EXPECT_EQ(target->GetItem(0)->DisplayName(), "name of cd");
    EXPECT_EQ(target->GetItem(0)->ShapeMask(), TFaceShapes{fsEllipse});
    EXPECT_EQ(target->GetItem(1)->DisplayName(), "name of NewA");
    EXPECT_FALSE(target->MergeFrom(source.get()));
    EXPECT_EQ(target->Count(), 3);

    TStringList names;
    target->AddDisplayNamesTo(&names);
    EXPECT_EQ(names.CommaText(), "\"name of cd\",\"name of NewA\",\"name of NewB\"");
}

TEST_F(Purposes, RetiredIDsLeaveAtTheNextBulkChangeOnly) {
    // The retired IDs are compared exactly: "mo" stays.
    auto list = ListOf({"CD"});
    auto mo = ListOf({"MO"});
    // Adding a single item does not run the validator, so the retired "MO" gets in and stays until
    // the merge below.
    EXPECT_TRUE(list->AddIfAbsent(mo->GetItem(0)));
    EXPECT_EQ(IDs(*list), (std::vector<std::string>{"CD", "MO"}));

    TPurposeList empty;
    // Merging adds nothing here, yet validates.
    EXPECT_FALSE(list->MergeFrom(&empty));
    EXPECT_EQ(IDs(*list), (std::vector<std::string>{"CD"}));

    auto retired = ListOf({"FD", "CD", "mo", "CDCase"});
    TPurposeList assigned;
    assigned.Assign(retired.get());
    EXPECT_EQ(IDs(assigned), (std::vector<std::string>{"CD", "mo"}));

    // A merge answers true for an item the validator then removes.
    auto plain = ListOf({"CD"});
    EXPECT_TRUE(plain->MergeFrom(ListOf({"FD"}).get()));
    EXPECT_EQ(IDs(*plain), (std::vector<std::string>{"CD"}));
}

TEST_F(Purposes, AStreamedListReadsBackValidated) {
    auto list = ListOf({"CD", "MO", "CDCase", "Jacket"});
    list->GetItem(3)->SetShapeMask({fsRect, fsBarrelCD});
    TMemoryStream m;
    // Saving does not validate. All four items reach the stream, as the second read at the end of
    // this test shows.
    list->SaveToStream(&m);
    m.SetPosition(0);
    TPurposeList read;
    // The defaults are there to be replaced. If loading appended instead, "CDCover" and the others
    // would show up among the IDs.
    read.SetDefaults();
    read.LoadFromStream(&m);
    EXPECT_EQ(IDs(read), (std::vector<std::string>{"CD", "Jacket"}));
    EXPECT_EQ(read.GetItem(1)->DisplayName(), "name of Jacket");
    EXPECT_EQ(read.GetItem(1)->ShapeMask(), (TFaceShapes{fsRect, fsBarrelCD}));

    // Without a validator nothing is removed.
    TNoValidator none;
    // The first load moved the stream's position, so it has to be rewound before the same bytes
    // are read again.
    m.SetPosition(0);
    read.LoadFromStream(&m);
    EXPECT_EQ(IDs(read), (std::vector<std::string>{"CD", "MO", "CDCase", "Jacket"}));
}

TEST_F(Purposes, FacePurposesReadAsTheirSuccessors) {
    struct Case {
        const char* stored;
        const char* mapped;
    } cases[] = {{"FD", "MOSquare"}, {"MO", "MOSquare"}, {"CDCase", "CDCaseTray"},
                 {"fd", "fd"},       {"CD", "CD"},       {"", ""}};
    auto paper = MatrixPaper("m", 2100, 2970, {0, 0, 100, 100, 0, 0, 1, 1});
    for (const Case& c : cases) {
        // The mapping happens when the purpose is read. The field keeps the stored text, and "fd"
        // passes unchanged because the case has to match.
        paper->FacePurpose = c.stored;
        EXPECT_EQ(paper->GetFacePurpose(0), c.mapped) << c.stored;
        EXPECT_EQ(paper->FacePurpose, c.stored);
        EXPECT_EQ(TPurposeInfo::MapID(c.stored), c.mapped);
    }
    // The mapping goes through the installed validator too: while this object lives, the same "FD"
    // is read back as stored.
    TNoValidator none;
    paper->FacePurpose = "FD";
    EXPECT_EQ(paper->GetFacePurpose(0), "FD");
}
