// The rules of the paper editor and the maintenance editors: default faces, the shapes a purpose
// offers and the fields a shape shows, outside checked before overlap, the purpose the first page
// keeps, new purpose IDs, shape masks, the typed paper order and the same-file test of the merge.
#include "papers/UPaperEditRules.h"

#include "papers/UPaperInfo.h"
#include "tests/papers/PaperTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace pemtrix;
using namespace pemtrix::test;

// The default grid is derived from the sheet's size, and fractions of a unit are dropped: 700 is
// 2100 / 3, and 742 is the whole part of 2970 / 4 = 742.5. Two columns of 700 leave 700, which is
// 233 for the left margin, the gap and the right margin.
TEST(PaperEditRules, DefaultFaces) {
    TMatrixPaperInfo A4(nullptr);
    A4.SetWidth(2100);
    A4.SetHeight(2970);
    TPaperEditRules::MakeDefaultGrid(&A4);
    EXPECT_EQ(A4.GetFaceCount(), 6);
    EXPECT_EQ(A4.FaceWidth, 700);
    EXPECT_EQ(A4.FaceHeight, 742);
    EXPECT_EQ(A4.LeftOffset, 233);
    EXPECT_EQ(A4.RightMargin, 233);
    EXPECT_EQ(A4.TopOffset, 148);
    EXPECT_EQ(A4.BottomMargin, 148);
    EXPECT_EQ(A4.CutCenter, 410);
    // -1 means that no face leaves the sheet, so the grid must still fit after the rounding.
    EXPECT_EQ(FirstFaceOutsidePaper(&A4), -1);
    TFreePaperInfo Free(nullptr);
    Free.SetWidth(1001);
    Free.SetHeight(803);
    // The sizes don't divide evenly, which makes the rounding visible: the face is 500 x 200, half
    // the width and a quarter of the height, centred at (1001 - 500) / 2 = 250 and (803 - 200) / 2
    // = 301.
    EXPECT_EQ(TPaperEditRules::DefaultFreeFace(&Free), (TRect{250, 301, 750, 501}));
}

// An empty mask means no restriction and offers all six shapes. The offered shapes come in a fixed
// order, whatever the order in the mask, and a previous shape outside the mask gives way to the
// first one offered: fsRect becomes fsDoughnut.
TEST(PaperEditRules, ShapesPerMask) {
    using V = std::vector<TFaceShape>;
    struct Case {
        TFaceShapes Mask;
        V Offered;
        TFaceShape Previous, Kept;
    } cases[] = {
        {{}, {fsRect, fsDoughnut, fsEllipse, fsRoundRect, fsRectCD, fsBarrelCD}, fsBarrelCD, fsBarrelCD},
        {{fsEllipse, fsDoughnut}, {fsDoughnut, fsEllipse}, fsEllipse, fsEllipse},
        {{fsEllipse, fsDoughnut}, {fsDoughnut, fsEllipse}, fsRect, fsDoughnut},
        {{fsRectCD}, {fsRectCD}, fsRoundRect, fsRectCD},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TPaperEditRules::OfferedShapes(c.Mask), c.Offered);
        EXPECT_EQ(TPaperEditRules::KeepShape(c.Previous, c.Mask), c.Kept);
    }
    // Indexed by the ordinal of TFaceShape, so these tables depend on the order of the enum. Shape
    // 4 shows both fields, shapes 0 and 2 neither.
    const std::vector<bool> Hole = {false, true, false, false, true, true},
                            Round = {false, false, false, true, true, false};
    for (int s = 0; s < 6; ++s) {
        EXPECT_EQ(TPaperEditRules::ShowsCentreHole(TFaceShape(s)), Hole[size_t(s)]) << s;
        EXPECT_EQ(TPaperEditRules::ShowsCornerRound(TFaceShape(s)), Round[size_t(s)]) << s;
    }
    // Ticking every box gives the empty mask, the same value as no restriction, and not a mask
    // with six bits.
    bool All[6] = {true, true, true, true, true, true};
    EXPECT_TRUE(TPaperEditRules::MaskFromChecks(All).Empty());
    bool Two[6] = {false, true, true, false, false, false};
    EXPECT_EQ(TPaperEditRules::MaskFromChecks(Two).Bits(), (TFaceShapes{fsDoughnut, fsEllipse}).Bits());
}

TEST(PaperEditRules, OutsideBeforeOverlap) {
    // Face is the expected index from 0, or -1 when nothing is wrong; -3 is this table's own mark
    // for a case where either overlapping face may be named.
    struct Case {
        std::vector<TRect> Faces;
        const char* Message;
        bool Outside;
        int Face;
    } cases[] = {
        {{{0, 0, 100, 100}, {200, 0, 300, 100}}, "", false, -1},
        {{{0, 0, 100, 100}, {50, 50, 150, 150}}, TPaperEditRules::OverlapQuestion, false, -3},
        // An overlap and a face outside: the face outside is reported.
        {{{0, 0, 100, 100}, {50, 50, 150, 150}, {900, 0, 1100, 100}},
         TPaperEditRules::OutsideMessage,
         true,
         2},
    };
    for (const Case& c : cases) {
        // A new paper for each case keeps the faces of the case before out of the check.
        auto P = std::make_unique<TFreePaperInfo>(nullptr);
        P->SetWidth(1000);
        P->SetHeight(1000);
        for (const TRect& R : c.Faces) P->Faces()->AddFace()->SetRect(R);
        // Both outputs start with values that no case expects, so a check that leaves one of them
        // unwritten fails.
        bool Outside = !c.Outside;
        int Face = -2;
        EXPECT_EQ(TPaperEditRules::CheckFaces(P.get(), Outside, Face), c.Message);
        EXPECT_EQ(Outside, c.Outside);
        if (c.Face == -3)
            EXPECT_GE(Face, 0); // one of the overlapping faces
        else
            EXPECT_EQ(Face, c.Face);
    }
}

// With true the first purpose is kept, with false the last argument is applied.
TEST(PaperEditRules, PurposesAndOrder) {
    EXPECT_EQ(TPaperEditRules::AppliedPurpose(true, "CD", "MOSquare"), "CD");
    EXPECT_EQ(TPaperEditRules::AppliedPurpose(false, "", "MOSquare"), "MOSquare");

    TPurposeList List;
    for (const char* ID : {"NewID1", "newid2", "NewID4"}) {
        auto* I = static_cast<TPurposeInfo*>(List.Add());
        I->SetID(ID);
    }
    int N = 0;
    // The lowest free number is taken: newid2 blocks 2 although its case differs, 3 is free, and
    // NewID4 plays no part. N returns the number used.
    EXPECT_EQ(TPaperEditRules::NewPurposeID(&List, N), "NewID3");
    EXPECT_EQ(N, 3);

    // The typed lines must name each paper exactly once, in the same case. Blank lines are
    // accepted at the end but not between names, and a repeated A4 fails although the count of
    // lines is right.
    const std::vector<std::string> Names = {"A4", "B5", "はがき"};
    struct Case {
        std::vector<std::string> Lines;
        bool Ok;
    } cases[] = {
        {{"はがき", "A4", "B5"}, true},
        {{"はがき", "A4", "B5", "", " "}, true},
        {{"はがき", "A4"}, false},
        {{"はがき", "A4", "A4"}, false},
        {{"はがき", "", "A4", "B5"}, false},
        {{"はがき", "a4", "B5"}, false},
        {{"はがき", "A4", "B5", "Extra"}, false},
    };
    for (const Case& c : cases) {
        // A refused order must leave the caller's list as it was, which this marker shows.
        std::vector<std::string> Order = {"untouched"};
        EXPECT_EQ(TPaperEditRules::PaperOrder(c.Lines, Names, Order), c.Ok) << c.Lines.size();
        if (c.Ok)
            EXPECT_EQ(Order, (std::vector<std::string>{"はがき", "A4", "B5"}));
        else
            EXPECT_EQ(Order, std::vector<std::string>{"untouched"});
    }
}

TEST(PaperEditRules, SameFileComparesCanonicalPaths) {
    namespace fs = std::filesystem;
    const fs::path Dir = ScratchDir();
    // The directory must exist for sub/.. to be resolved through the file system.
    fs::create_directories(Dir / "sub");
    std::ofstream(Dir / "Papers.ppr") << "x";
    // Creating the link throws if the name is already there, so the scratch directory has to start
    // without it.
    fs::create_symlink(Dir / "Papers.ppr", Dir / "link.ppr");
    // This is a second file only on a file system that distinguishes case; elsewhere it would
    // overwrite Papers.ppr and the check on case below would fail.
    std::ofstream(Dir / "papers.ppr") << "y";
    EXPECT_TRUE(
        TPaperEditRules::SameFile((Dir / "Papers.ppr").string(), (Dir / "sub/../Papers.ppr").string()));
    EXPECT_TRUE(TPaperEditRules::SameFile((Dir / "link.ppr").string(), (Dir / "Papers.ppr").string()));
    // A name that differs in case is another file here.
    EXPECT_FALSE(TPaperEditRules::SameFile((Dir / "papers.ppr").string(), (Dir / "Papers.ppr").string()));
    // An empty name is never the same file as an existing one.
    EXPECT_FALSE(TPaperEditRules::SameFile("", (Dir / "Papers.ppr").string()));
}
