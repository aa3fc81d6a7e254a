// Extra paper information: emptiness, byte comparison, the label lists of image papers (their
// storage form, ownership, copies), the turn of label objects onto a landscape face with its worked
// centre, and image-paper objects on a draw site.
#include "document/UDrawSite.h"
#include "document/ULabelData.h"
#include "document/objects/ULORect.h"
#include "papers/UExtraPaperInfo.h"
#include "tests/papers/PaperTestSupport.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

// Shared setup for the tests below. The paper classes are registered before a test body runs,
// because labels are saved and loaded again and documents go through files here.
class ExtraInfo : public ::testing::Test {
protected:
    void SetUp() override { RegisterPaperClasses(); }
};

// Takes edges, while Shape takes a corner and a size, so {5, 5, 6, 6} becomes a shape of 1 x 1 at
// (5, 5). The order of the rectangles is kept, which the tests rely on when they pick an object by
// index.
TDrawObjectPtrs Objects(std::initializer_list<TRect> rects) {
    TDrawObjectPtrs out;
    for (const TRect& r : rects) out.push_back(Shape(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
    return out;
}

TRect BoundsOf(TDrawObject* o) {
    TRect r;
    o->GetLogBounds(r);
    return r;
}

// Label i gets two objects: a fixed one of 10 x 10 and one of 5 x 5 at (i, i), so labels differ
// from each other. LabelCount is left alone, and with labels = 0 the result has a name and no
// lists.
std::unique_ptr<TImagePaperInfo> ImageInfo(int labels) {
    auto info = std::make_unique<TImagePaperInfo>(nullptr);
    info->SetPaperName("img");
    for (int i = 0; i < labels; ++i)
        info->SetLabelObjects(i, Objects({{0, 0, 10, 10}, {i, i, i + 5, i + 5}}));
    return info;
}

} // namespace

// One of the three attributes is enough to make the info non-empty. The paper name does not count:
// it is set in the first case too, which is still empty, and it survives Clear.
TEST_F(ExtraInfo, PlainAttributesAreEmptyOnlyWithoutAllThree) {
    struct Case {
        const char* purpose;
        const char* company;
        int round;
        bool empty;
    } cases[] = {{"", "", 0, true}, {"", "", 5, false}, {"x", "", 0, false}, {"", "y", 0, false}};
    for (const Case& c : cases) {
        TExPaperInfo ex(nullptr);
        ex.SetPaperName("p");
        ex.Purpose = c.purpose;
        ex.Company = c.company;
        ex.RoundSize = c.round;
        EXPECT_EQ(ex.IsEmpty(), c.empty) << c.purpose << "|" << c.company << "|" << c.round;
        ex.Clear();
        EXPECT_TRUE(ex.IsEmpty());
        EXPECT_EQ(ex.PaperName(), "p");
    }
    TExPaperInfo a(nullptr), b(nullptr);
    a.Company = b.Company = "m";
    EXPECT_TRUE(a.SameAs(&b));
    b.RoundSize = 1;
    EXPECT_FALSE(a.SameAs(&b));
    EXPECT_FALSE(a.SameAs(nullptr));
    // Assign must also bring back values that were left at zero: b held a RoundSize of 1 and has
    // to take over the 0 of a to become equal again.
    b.Assign(&a);
    EXPECT_TRUE(a.SameAs(&b));
}

TEST_F(ExtraInfo, ImagePapersCompareEveryLabelByBytes) {
    auto a = ImageInfo(3), b = ImageInfo(3);
    EXPECT_TRUE(a->SameAs(b.get()));
    EXPECT_FALSE(a->IsEmpty());
    // One object moved by one unit.
    auto moved = ImageInfo(3);
    // Object 1 of label 0 starts at (0, 0, 5, 5), so a left edge of 1 is the smallest change there
    // is. Names, counts and sizes stay equal, which leaves the object's bytes to decide.
    dynamic_cast<TLORectBase*>(moved->LabelObjects(0)[1])->SetLeft(1);
    EXPECT_FALSE(a->SameAs(moved.get()));
    // The same first two labels and no third.
    auto shorter = ImageInfo(2);
    // Asked from both sides, because a comparison that walked just its own labels would find the
    // shorter info equal to the longer one.
    EXPECT_FALSE(a->SameAs(shorter.get()));
    EXPECT_FALSE(shorter->SameAs(a.get()));
    // The name is the same on purpose, so the refusal has to come from the different kind of info.
    TExPaperInfo plain(nullptr);
    plain.SetPaperName("img");
    EXPECT_FALSE(a->SameAs(&plain));
    // A copy is deep and equal.
    TImagePaperInfo copy(nullptr);
    copy.Assign(a.get());
    EXPECT_TRUE(copy.SameAs(a.get()));
    // Different pointers show that the copy holds objects of its own. With shared ones, both infos
    // would claim the same object.
    EXPECT_NE(copy.LabelObjects(0)[0], a->LabelObjects(0)[0]);
}

TEST_F(ExtraInfo, LabelListsGrowOnDemandAndHandOutCopies) {
    auto info = ImageInfo(1);
    // Reading past the end gives an empty list and does not lengthen the info: after asking for
    // label 5 and then setting label 3, the count is 4 and not 6.
    EXPECT_TRUE(info->LabelObjects(1).empty());
    EXPECT_TRUE(info->CopyLabelObjects(5).empty());
    info->SetLabelObjects(3, Objects({{1, 2, 3, 4}}));
    ASSERT_EQ(info->LabelListCount(), 4);
    EXPECT_TRUE(info->LabelObjects(1).empty());
    EXPECT_TRUE(info->LabelObjects(2).empty());
    ASSERT_EQ(info->LabelObjects(3).size(), 1u);
    // The caller owns these copies through their unique pointers, whereas LabelObjects hands out
    // plain pointers to objects that stay with the info.
    TDrawObjectPtrs copies = info->CopyLabelObjects(3);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(copies[0].get(), info->LabelObjects(3)[0]);
    EXPECT_EQ(BoundsOf(copies[0].get()), (TRect{1, 2, 3, 4}));

    // Labels that are all empty make an empty info.
    TImagePaperInfo empty(nullptr);
    // Setting label 2 to nothing still makes three lists, so emptiness has to be judged by the
    // objects in the lists and not by LabelListCount.
    empty.SetLabelObjects(2, {});
    EXPECT_EQ(empty.LabelListCount(), 3);
    EXPECT_TRUE(empty.IsEmpty());
    info->Clear();
    EXPECT_EQ(info->LabelListCount(), 0);
    EXPECT_FALSE(info->SeparatelyDesign);
}

// Label i is kept in a stream named by i + 1 as eight hexadecimal digits after a dollar sign, so
// label 10 is in $0000000B. Labels without objects get a stream as well, which keeps the numbering
// free of gaps.
TEST_F(ExtraInfo, LabelsLiveInNumberedStreamsBesideTheImageInfo) {
    TTemporaryStorage root;
    TDocStorage entry(&root, "PaperImages\\$00000001", true);
    {
        TDocStream info(&entry, "ImageInfo", kModeCreate);
        info.WriteBuffer("x", 1);
        // This stream stands where label 8 will be saved. SaveLabels has to replace its content,
        // or the loaded label 8 would not match the empty one in the final comparison. The block
        // ends the life of both streams before SaveLabels writes beside them.
        TDocStream stale(&entry, "$00000009", kModeCreate);
        stale.WriteBuffer("stale", 5);
    }
    auto info = ImageInfo(0);
    info->SetLabelObjects(0, Objects({{0, 0, 1, 1}}));
    info->SetLabelObjects(1, {});
    info->SetLabelObjects(10, Objects({{5, 5, 6, 6}, {7, 7, 8, 8}}));
    info->SaveLabels(&entry);
    EXPECT_EQ(ElementNamesOf(&root, "PaperImages\\$00000001", true),
              (std::vector<std::string>{"$00000001", "$00000002", "$00000003", "$00000004", "$00000005",
                                        "$00000006", "$00000007", "$00000008", "$00000009", "$0000000A",
                                        "$0000000B", "ImageInfo"}));
    TImagePaperInfo read(nullptr);
    read.LoadLabels(&entry);
    EXPECT_EQ(read.LabelListCount(), 11);
    EXPECT_EQ(read.LabelObjects(0).size(), 1u);
    ASSERT_EQ(read.LabelObjects(10).size(), 2u);
    EXPECT_EQ(BoundsOf(read.LabelObjects(10)[1]), (TRect{7, 7, 8, 8}));
    EXPECT_FALSE(read.SameAs(info.get())); // the published values differ: LabelCount
    // LoadLabels brings back the object lists alone. Count, design flag and name travel
    // separately, so they are copied by hand before the two infos can compare as equal.
    read.LabelCount = info->LabelCount;
    read.SeparatelyDesign = info->SeparatelyDesign;
    read.SetPaperName(info->PaperName());
    EXPECT_TRUE(read.SameAs(info.get()));

    // A label claiming more objects than its bytes hold is refused.
    {
        // Creating the stream again replaces label 1 with a bare count of 500 and no object data
        // behind it. Loading must raise an error instead of returning a partly filled label.
        TDocStream bad(&entry, "$00000002", kModeCreate);
        const int32_t n = 500;
        bad.WriteBuffer(&n, 4);
    }
    EXPECT_THROW(read.LoadLabels(&entry), EReadError);
}

// A centre (x, y) goes to about (y, H - x), H being the height of the turned face with its margin.
// In the first case (50, 20) goes to (21, 800 - 50 = 750), one unit right of the plain formula.
// The second face has a margin of 20, so H is 840 and the centre lands at 790. The bounds keep
// their size; the turn itself is in the angle, which drops by 90 and is not brought back into a
// range, as -180 shows.
TEST_F(ExtraInfo, LabelObjectsTurnOntoTheLandscapeFace) {
    struct Case {
        TRect face;
        int margin;
        TRect object; // relative to the landscape face's corner
        int angle;
        TPoint delta;
        int turned;
        TPoint centre; // relative to the landscape face's corner afterwards
    } cases[] = {
        // The worked example: an A4 face of 800 x 500 at the corner.
        {{0, 0, 800, 500}, 0, {0, 0, 100, 40}, 0, {-29, 730}, -90, {21, 750}},
        {{100, 200, 900, 700}, 20, {0, 0, 100, 40}, 45, {-29, 770}, -45, {21, 790}},
        {{0, 0, 800, 500}, 0, {200, 100, 260, 180}, 300, {-89, 430}, 210, {141, 570}},
        {{0, 0, 800, 500}, 0, {0, 0, 100, 40}, -90, {-29, 730}, -180, {21, 750}},
    };
    for (const Case& c : cases) {
        auto paper = FreePaper("A4", 2100, 2970, {{c.face, fsRect, c.margin}});
        paper->SetLandscape(true);
        const TRect l = FaceRectOf(paper.get(), 0);
        // The same object is given once relative to the face and once in paper coordinates. Both
        // must move by the same delta. For the second case the paper form starts at (180, 1180),
        // the corner of the turned face including its margin.
        for (bool faceRelative : {false, true}) {
            TRect start = c.object;
            if (!faceRelative) OffsetRect(start, l.Left, l.Top);
            auto obj =
                Shape(start.Left, start.Top, start.Right - start.Left, start.Bottom - start.Top, c.angle);
            RotateImagePaperObjects({obj.get()}, paper.get(), 0, faceRelative);
            const TRect b = BoundsOf(obj.get());
            EXPECT_EQ(b.Left - start.Left, c.delta.X) << faceRelative;
            EXPECT_EQ(b.Top - start.Top, c.delta.Y) << faceRelative;
            EXPECT_EQ(static_cast<TPaperTestShape*>(obj.get())->Angle, c.turned);
            const int ox = faceRelative ? 0 : l.Left, oy = faceRelative ? 0 : l.Top;
            EXPECT_EQ((b.Left + b.Right) / 2 - ox, c.centre.X);
            EXPECT_EQ((b.Top + b.Bottom) / 2 - oy, c.centre.Y);
        }
    }
}

TEST_F(ExtraInfo, ImagePaperObjectsLieOnTheirFacesBehindNothing) {
    // The second face starts at 100 + 800 + 100 = 1000, so the object at (10, 10) of label 1 is
    // expected at (1010, 210). Objects come onto the site label by label.
    auto paper = MatrixPaper("two", 2100, 2970, {100, 200, 800, 500, 100, 0, 2, 1});
    TImagePaperInfo info(nullptr);
    info.SetLabelObjects(0, Objects({{0, 0, 50, 50}}));
    info.SetLabelObjects(1, Objects({{10, 10, 20, 20}, {30, 30, 40, 40}}));
    TDrawSite site(nullptr);
    ShowPaperImageObjects(&site, paper.get(), &info);
    ASSERT_EQ(site.DrawObjectCount(), 3);
    EXPECT_EQ(BoundsOf(site.DrawObjects(0)), (TRect{100, 200, 150, 250}));
    EXPECT_EQ(BoundsOf(site.DrawObjects(1)), (TRect{1010, 210, 1020, 220}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(site.DrawObjects(i)->Owner(), &site);
        EXPECT_FALSE(site.DrawObjects(i)->Selectable());
        EXPECT_FALSE(site.DrawObjects(i)->Enabled());
    }
    // The info keeps its own objects.
    EXPECT_EQ(BoundsOf(info.LabelObjects(0)[0]), (TRect{0, 0, 50, 50}));

    // Landscape: each face's objects turn with it, the centre (x, y) going to about (y, H - x).
    paper->SetLandscape(true);
    TDrawSite wide(nullptr);
    ShowPaperImageObjects(&wide, paper.get(), &info);
    // Face 0 turns into (200, 1200, 700, 2000), which is 500 wide and 800 high. The centre (25,
    // 25) should therefore lie near (25, 775) from its corner; one unit of rounding is allowed.
    const TRect face = FaceRectOf(paper.get(), 0);
    const TRect b = BoundsOf(wide.DrawObjects(0));
    EXPECT_LE(std::abs((b.Left + b.Right) / 2 - face.Left - 25), 1);
    EXPECT_LE(std::abs((b.Top + b.Bottom) / 2 - face.Top - (face.Bottom - face.Top - 25)), 1);

    // Promoted, the paper layer's objects move to the ordinary layer, in their order, above it.
    auto ordinary = Shape(0, 0, 1, 1);
    // The site becomes the owner through InsertComponent, so the unique pointer has to let go
    // first. AddDrawObject then puts the object on top of the drawing order.
    TDrawObject* front = ordinary.release();
    site.InsertComponent(front);
    site.AddDrawObject(front);
    TDrawObject* deco = site.DrawObjects(0);
    deco->SetLayerGroup(LayerGroupPaper);
    site.DrawObjects(1)->SetLayerGroup(LayerGroupPaper);
    // The pointers are taken before the promotion because it changes the indexes: the two objects
    // marked as paper layer end up last, behind the one just added, with deco still before second.
    TDrawObject* second = site.DrawObjects(1);
    PromoteImagePaperObjects(&site);
    EXPECT_EQ(deco->LayerGroup(), 0);
    EXPECT_EQ(site.DrawObjects(site.DrawObjectCount() - 1), second);
    EXPECT_EQ(site.DrawObjects(site.DrawObjectCount() - 2), deco);
}

namespace {

// A saved document on a two-face paper whose faces hold a rectangle and two, designed apart.
std::string DocumentWithDesigns(bool Landscape) {
    auto paper = FreePaper("two", 2100, 2970, {{{0, 0, 800, 500}}, {{0, 1000, 800, 1500}}});
    paper->SetLandscape(Landscape);
    TLabelData doc(nullptr);
    doc.SetPaperInfo(paper.get());
    doc.SetSeparatelyDesign(true);
    for (int label = 0; label < 2; ++label) {
        TDOList list;
        for (int k = 0; k <= label; ++k) {
            auto* r = new TLORect(nullptr);
            r->SetFrameWidth(0);
            r->SetLogBounds({10 * k, 0, 10 * k + 100, 40});
            list.Add(r);
        }
        doc.SaveLabelObjects(label, list);
        // The rectangles were made without an owner, so they are freed here, after the label has
        // been saved.
        list.FreeAll();
    }
    const std::string file = ScratchDir() + "/designs.qvd";
    doc.SaveToFile(file);
    return file;
}

} // namespace

TEST_F(ExtraInfo, ADocumentBecomesAnImagePaper) {
    TImagePaperInfo info(nullptr);
    // Leftover content with six lists. The build has to drop it, or the count of two lists below
    // would not hold.
    info.SetLabelObjects(5, Objects({{0, 0, 1, 1}}));
    BuildImagePaperFromDocument(DocumentWithDesigns(false), &info);
    EXPECT_TRUE(info.SeparatelyDesign);
    EXPECT_EQ(info.LabelCount, 2);
    ASSERT_EQ(info.LabelListCount(), 2);
    EXPECT_EQ(info.LabelObjects(0).size(), 1u);
    ASSERT_EQ(info.LabelObjects(1).size(), 2u);
    for (int label = 0; label < 2; ++label)
        for (TDrawObject* o : info.LabelObjects(label)) {
            EXPECT_EQ(o->LayerGroup(), LayerGroupPaper);
            EXPECT_FALSE(o->Selectable());
            EXPECT_FALSE(o->Enabled());
            EXPECT_EQ(o->Cursor(), crDefault);
        }
    // Saved top-most first, held bottom-most first.
    EXPECT_EQ(BoundsOf(info.LabelObjects(1)[0]), (TRect{10, 0, 110, 40}));
    EXPECT_EQ(BoundsOf(info.LabelObjects(1)[1]), (TRect{0, 0, 100, 40}));
}

TEST_F(ExtraInfo, TheCurrentLabelsDesignShowsBehindTheFace) {
    TImagePaperInfo info(nullptr);
    BuildImagePaperFromDocument(DocumentWithDesigns(false), &info);
    for (bool landscape : {false, true}) {
        auto paper = FreePaper("two", 2100, 2970, {{{0, 0, 800, 500}}, {{0, 1000, 800, 1500}}});
        paper->SetLandscape(landscape);
        TLabelData doc(nullptr);
        doc.SetPaperInfo(paper.get());
        doc.SetSeparatelyDesign(true);
        doc.SetImagePaperInfo(&info);
        doc.SetCurrentLabelNo(1);
        TDrawSite site(nullptr);
        // An object already on the site before the call. The count of two afterwards shows that
        // showing a design replaces what was there.
        auto* stale = new TLORect(&site);
        site.AddDrawObject(stale);
        ShowLabelImageObjects(&site, &doc);
        ASSERT_EQ(site.DrawObjectCount(), 2) << landscape;
        for (int i = 0; i < 2; ++i) {
            EXPECT_FALSE(site.DrawObjects(i)->Selectable());
            EXPECT_FALSE(site.DrawObjects(i)->Enabled());
        }
        // Face coordinates, turned with the face: the centre of (0, 0, 100, 40) goes to (21, 750)
        // and the rectangle stands upright.
        const TRect b = BoundsOf(site.DrawObjects(1));
        EXPECT_EQ(b, (landscape ? TRect{1, 700, 41, 800} : TRect{0, 0, 100, 40}));
    }
}
