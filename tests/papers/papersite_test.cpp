// Faces on a draw site and the paper site: clicks that mark faces and report once per change,
// single and multiple marking, faces never dragged, bounds that include the margin, the marked
// colour and the dotted face edge as painted, captions, and the rules for moving faces.
#include "document/UGhost.h"
#include "framework/UMiscUtils.h"
#include "papers/UPaperSite.h"
#include "tests/papers/PaperTestSupport.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

class PaperSite : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPaperClasses();
        parent.resize(400, 300);
        parent.show();
        site = new TPaperSite(nullptr, &parent);
        site->SetBorder(false);
        site->OnFaceClick = [this](TObject*) { ++clicks; };
    }
    void TearDown() override { delete site; }

    // A click at the centre of face N.
    void ClickFace(int N) {
        const TRect b = GetFaceObject(site, N)->PixelBounds();
        QTest::mouseClick(site, Qt::LeftButton, {}, QPoint((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2));
    }
    std::vector<int> Marked() const {
        std::vector<int> out;
        for (int i = 0; TLOFace* f = GetFaceObject(site, i); ++i)
            if (f->FaceSelected()) out.push_back(i);
        return out;
    }

    QWidget parent;
    TPaperSite* site = nullptr;
    int clicks = 0;
    std::unique_ptr<TMatrixPaperInfo> paper =
        MatrixPaper("row", 2100, 1000, {100, 100, 500, 800, 100, 0, 3, 1});
};

} // namespace

TEST_F(PaperSite, SingleMarkingFollowsTheClicks) {
    site->SetPaperInfo(paper.get());
    ASSERT_EQ(CountFaceObjects(site), 3);
    EXPECT_EQ(site->Scaler()->UnitDPI(), 254);
    // The page fits the parent, centred, keeping its aspect.
    EXPECT_EQ(site->width(), 400);
    EXPECT_NEAR(site->height(), 400 * 1000 / 2100, 1);
    EXPECT_NEAR(site->y(), (300 - site->height()) / 2, 1);

    struct Step {
        int face;
        std::vector<int> marked;
        int clicks;
    } steps[] = {{1, {1}, 1}, {2, {2}, 2}, {2, {2}, 2}, {0, {0}, 3}};
    for (const Step& s : steps) {
        ClickFace(s.face);
        EXPECT_EQ(Marked(), s.marked) << "after a click on " << s.face;
        EXPECT_EQ(clicks, s.clicks) << "after a click on " << s.face;
        EXPECT_EQ(site->GetSelectedFace(), s.marked.front());
    }
    // A press and a drag move nothing.
    const TRect before = GetFaceObject(site, 0)->FaceInfo().FaceRect;
    const TRect b = GetFaceObject(site, 0)->PixelBounds();
    const QPoint from((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2);
    QTest::mousePress(site, Qt::LeftButton, {}, from);
    EXPECT_EQ(GhostList().Count(), 0);
    QTest::mouseMove(site, from + QPoint(40, 30));
    QTest::mouseRelease(site, Qt::LeftButton, {}, from + QPoint(40, 30));
    EXPECT_EQ(GetFaceObject(site, 0)->FaceInfo().FaceRect, before);
    EXPECT_EQ(clicks, 3);
}

TEST_F(PaperSite, MultipleMarkingToggles) {
    site->SetPaperInfo(paper.get());
    site->SetMultiSelect(true);
    ClickFace(0);
    ClickFace(2);
    EXPECT_EQ(Marked(), (std::vector<int>{0, 2}));
    ClickFace(0);
    EXPECT_EQ(Marked(), (std::vector<int>{2}));
    EXPECT_EQ(clicks, 3);
    // Changing the mode rebuilds the faces: the marks are gone.
    site->SetMultiSelect(false);
    EXPECT_TRUE(Marked().empty());
    site->SelectFace(1);
    site->SelectFace(2);
    EXPECT_EQ(Marked(), (std::vector<int>{2}));
    EXPECT_EQ(clicks, 3);
}

TEST_F(PaperSite, FacesPaintTheirMarkAndTheirEdge) {
    auto framed = FreePaper("framed", 1000, 500,
                            {{{100, 100, 400, 400}, fsRect, 30}, {{600, 100, 900, 400}, fsRect, 0}});
    site->SetPaperInfo(framed.get());
    TLOFace* withMargin = GetFaceObject(site, 0);
    TRect bounds;
    withMargin->GetLogBounds(bounds);
    EXPECT_EQ(bounds, (TRect{70, 70, 430, 430}));
    EXPECT_EQ(withMargin->FaceInfo().FaceRect, (TRect{100, 100, 400, 400}));
    site->SelectFace(1);

    // One logical unit is one pixel on a 254 dpi picture at 100 %.
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(1000, 500);
    target.Canvas()->Brush()->SetColor(clGray);
    target.Canvas()->FillRect(TRect{0, 0, 1000, 500});
    target.Canvas()->SetDeviceCaps(LOGPIXELSX, 254);
    target.Canvas()->SetDeviceCaps(LOGPIXELSY, 254);
    site->DrawTo(target.Canvas(), TPoint{0, 0}, 100);
    target.Canvas()->ReleaseHandle();
    const QImage img = target.ToImage();
    EXPECT_EQ(img.pixelColor(750, 250), QColor(0xFF, 0xE7, 0xAF)); // the marked face, in $AFE7FF
    EXPECT_EQ(img.pixelColor(250, 250), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(50, 250), QColor(0x80, 0x80, 0x80)); // outside the faces
    auto blackInColumn = [&img](int x, int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y) n += img.pixelColor(x, y) == QColor(Qt::black);
        return n;
    };
    EXPECT_GT(blackInColumn(70, 150, 350), 190); // the print outline, solid
    const int dotted = blackInColumn(100, 150, 350);
    EXPECT_GT(dotted, 40); // the face edge, dotted
    EXPECT_LT(dotted, 190);
    EXPECT_EQ(blackInColumn(630, 150, 350), 0); // no edge inside a face without margin
}

// The design-colour remap of a form changes its controls' colours, not the faces on a paper site.
TEST_F(PaperSite, FacesKeepTheirColourThroughTheFormsColourRemap) {
    QPalette p = parent.palette();
    p.setColor(QPalette::Window, ToQColor(DefaultFaceColor));
    parent.setPalette(p);
    site->SetPaperInfo(paper.get());
    site->SelectFace(1);
    RemapDesignColors(&parent);
    EXPECT_EQ(parent.palette().color(QPalette::Window), ToQColor(0xE6E6E6));
    EXPECT_EQ(site->FaceColor(), DefaultFaceColor);
    for (int i = 0; i < CountFaceObjects(site); ++i)
        EXPECT_EQ(GetFaceObject(site, i)->FaceColor(), DefaultFaceColor);
    const TRect b = GetFaceObject(site, 1)->PixelBounds();
    const QImage shown = site->grab().toImage();
    EXPECT_EQ(shown.pixelColor((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2), QColor(0xFF, 0xE7, 0xAF));
}

TEST_F(PaperSite, CaptionsScaleAgainstTheZoom) {
    struct Case {
        int scale, size;
    } cases[] = {{50, 24}, {100, 12}, {400, 3}, {1300, 0}, {0, 0}, {-5, 0}};
    for (const Case& c : cases) EXPECT_EQ(FaceCaptionFontSize(c.scale), c.size) << c.scale;
    site->SetDrawInfo(true);
    auto cd = FreePaper("cd", 2100, 2970, {{{100, 100, 1300, 1300}, fsDoughnut, 0, "FD"}});
    site->SetPaperInfo(cd.get());
    TLOFace* face = GetFaceObject(site, 0);
    EXPECT_TRUE(face->ShowCaption());
    EXPECT_EQ(face->FaceInfo().FacePurpose, "MOSquare");
    EXPECT_EQ(FaceObjectIndex(face), 0);
}

TEST_F(PaperSite, OnlyEditableFacesChangeOnASite) {
    TDrawSite plain(nullptr);
    TFaceInfo info;
    info.FaceRect = {100, 100, 300, 200};
    info.FaceMargin = 10;
    for (bool editable : {false, true}) {
        auto* face = new TLOFace(&plain);
        face->Editable = editable;
        face->SetFaceInfo(info);
        plain.AddDrawObject(face);
        face->MoveBy(50, 20);
        face->SetEncloseSize(400, 300);
        TRect bounds;
        face->GetLogBounds(bounds);
        if (editable) {
            EXPECT_EQ(bounds, (TRect{140, 110, 540, 410}));
            EXPECT_EQ(face->FaceInfo().FaceRect, (TRect{150, 120, 530, 400}));
            EXPECT_EQ(face->FaceInfo().FaceMargin, 10);
        } else {
            EXPECT_EQ(bounds, (TRect{90, 90, 310, 210}));
            EXPECT_EQ(face->FaceInfo().FaceRect, info.FaceRect);
        }
        // A copy takes the face, the marking rule and the editability.
        TLOFace copy(nullptr);
        face->SetSingleSelect(true);
        copy.Assign(face);
        EXPECT_EQ(copy.FaceInfo().FaceRect, face->FaceInfo().FaceRect);
        EXPECT_TRUE(copy.SingleSelect());
        EXPECT_EQ(copy.Editable, editable);
    }
}

TEST_F(PaperSite, ShowsLandscapePapersAndForgetsFreedOnes) {
    auto wide = MatrixPaper("wide", 1000, 2000, {100, 200, 300, 400, 0, 0, 1, 1});
    wide->SetLandscape(true);
    site->SetPaperInfo(wide.get());
    EXPECT_EQ(site->LogWidth(), 2000);
    EXPECT_EQ(site->LogHeight(), 1000);
    EXPECT_EQ(GetFaceObject(site, 0)->FaceInfo().FaceRect, (TRect{200, 600, 600, 900}));
    EXPECT_GT(site->width(), site->height());
    wide.reset();
    EXPECT_EQ(site->PaperInfo(), nullptr);
    EXPECT_EQ(CountFaceObjects(site), 1); // the faces stay until the next rebuild
    site->RebuildFaces();
    EXPECT_EQ(CountFaceObjects(site), 0);
}
