// The property pages and dialogs offscreen, without a draw site: the fill page's folded kinds,
// image dropping, cover and colour count; the text format page's loading rules; Enter in the text
// box against Enter in the line dialog.
#include "document/UFaceInfo.h"
#include "document/objects/ULOText.h"
#include "framework/controls/Exspined.h"
#include "imaging/UImageData.h"
#include "imaging/UImageFilter.h"
#include "imaging/UMaskedImage.h"
#include "tests/document/objtest.h"
#include "ui/FAlphaMaskProperty.h"
#include "ui/FClipEditor.h"
#include "ui/FColorSpec.h"
#include "ui/FEffectEditor.h"
#include "ui/FGradePattern2001.h"
#include "ui/FImageDataEditor.h"
#include "ui/FLineProperty.h"
#include "ui/FPropertyFrame.h"
#include "ui/FTextProperty.h"
#include "ui/FTransformProperty.h"
#include "ui/FTransparentEditor.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

using namespace pemtrix;

namespace {

std::vector<TColor> ColorsOf(const TColorSpec& s) {
    std::vector<TColor> out;
    for (int i = 0; i < s.GradColNum(); ++i) out.push_back(s.GradColor(i));
    return out;
}

void GiveImage(TColorSpec& s) {
    TSafetyBitmap b;
    b.NewImage(pf24bit, 8, 6);
    s.ImageData()->Picture()->SetGraphic(&b);
}

struct PropertyForms : ::testing::Test {
    static void SetUpTestSuite() { test::RegisterObjectsOnce(); }
};

TEST_F(PropertyForms, FillPageShowsInnerKindsFoldedAndReturnsThemSo) {
    TfrmColorSpec page;
    TColorSpec s;
    s.SetKind(cskGradation);
    s.SetGradColNum(3);
    for (int i = 0; i < 3; ++i) s.SetGradColor(i, 0x101010 * (i + 1));
    s.SetGradKind(rgkCircleToCenter);
    page.SetSpec(&s);
    EXPECT_EQ(page.CurrentKind(), 3);
    EXPECT_TRUE(page.rbGradation()->isChecked());
    EXPECT_EQ(page.WorkingColors()[0], 0x303030);
    TColorSpec* out = page.GetSpec();
    EXPECT_EQ(int(out->GradKind()), 3);
    EXPECT_EQ(ColorsOf(*out), (std::vector<TColor>{0x303030, 0x202020, 0x101010}));
    EXPECT_EQ(int(out->Kind()), int(cskGradation));
    // The source is never touched.
    EXPECT_EQ(int(s.GradKind()), 4);
}

TEST_F(PropertyForms, FillPageDropsTheImageUnlessAnEnabledImageFill) {
    struct Case {
        TColorSpecKind Kind;
        bool Enabled, Kept;
    } cases[] = {{cskSolid, true, false}, {cskBitmap, true, true}, {cskBitmap, false, false}};
    for (const Case& c : cases) {
        TfrmColorSpec page;
        TColorSpec s;
        GiveImage(s);
        s.SetKind(c.Kind);
        page.SetSpec(&s);
        page.setEnabled(c.Enabled);
        EXPECT_EQ(page.pnlDisabled()->isVisibleTo(&page), !c.Enabled);
        EXPECT_EQ(!page.GetSpec()->ImageData()->IsEmpty(), c.Kept) << int(c.Kind) << c.Enabled;
    }
}

TEST_F(PropertyForms, FillPageRaisesTheColourCountWithTheStartColours) {
    TfrmColorSpec page;
    TColorSpec s;
    s.SetKind(cskGradation);
    s.SetGradColNum(2);
    s.SetGradColor(0, 0x111111);
    s.SetGradColor(1, 0x222222);
    page.SetSpec(&s);
    page.show();
    EXPECT_TRUE(page.btnCol(1)->isVisible());
    EXPECT_FALSE(page.btnCol(2)->isVisible());
    page.spnColorCount()->setText("4");
    EXPECT_EQ(ColorsOf(*page.WorkingSpec()), (std::vector<TColor>{0x111111, 0x222222, 0x0000FF, 0x00FFFF}));
    EXPECT_TRUE(page.btnCol(3)->isVisible());
    EXPECT_FALSE(page.btnCol(4)->isVisible());
    page.spnColorCount()->setText("x"); // not a number: nothing changes
    EXPECT_EQ(page.WorkingSpec()->GradColNum(), 4);
    page.ChooseGradColor(2, 0x333333);
    EXPECT_EQ(page.WorkingSpec()->GradColor(2), 0x333333);
    page.ReverseColors();
    EXPECT_EQ(ColorsOf(*page.WorkingSpec()), (std::vector<TColor>{0x00FFFF, 0x333333, 0x222222, 0x111111}));
    page.ApplyPreset({1, 2, 3, 4, 5});
    EXPECT_EQ(page.spnColorCount()->Value(), 5);
    EXPECT_TRUE(page.btnCol(4)->isVisible());
}

TEST_F(PropertyForms, FormatPageLoadsAndWritesTheCopy) {
    TfrmTransformProperty page;
    TLOText t(nullptr);
    t.SetCharSpacing(5);
    t.SetLineSpacing(-10);
    t.SetAlign(2);
    t.SetOutline(false);
    t.SetOutLineWidth(37);
    t.SetHanToZen(true);
    page.LoadFromText(&t);
    EXPECT_EQ(page.cmbCharSpace()->currentIndex(), -1);
    EXPECT_EQ(t.CharSpacing(), 0);
    EXPECT_EQ(page.cmbLineSpace()->currentIndex(), 1);
    EXPECT_EQ(t.LineSpacing(), -10);
    EXPECT_TRUE(page.AlignButton(2)->isChecked());
    EXPECT_FALSE(t.HanToZen());
    EXPECT_EQ(page.PatternIndex(), -1);
    EXPECT_FALSE(page.spnOutline()->isEnabled());
    page.spnOutline()->setText("5.0"); // ignored while the outline is off
    EXPECT_EQ(t.OutLineWidth(), 37);
    page.cbOutLine()->setChecked(true);
    EXPECT_TRUE(page.spnOutline()->isEnabled());
    page.spnOutline()->setText("6.0");
    EXPECT_EQ(t.OutLineWidth(), 60);
    page.cmbFontSize()->setEditText("abc");
    EXPECT_EQ(t.Font()->Size(), 10);
    page.cmbFontSize()->setEditText("36");
    EXPECT_EQ(t.Font()->Size(), 36);
    page.StyleButton(0)->setChecked(true);
    EXPECT_TRUE(t.Font()->Style() & fsBold);
    page.AlignButton(3)->click();
    EXPECT_EQ(t.Align(), 3);
    page.ColorChosen(false, 0x0000FF);
    EXPECT_EQ(t.TextColor()->Color(), 0x0000FF);
    EXPECT_EQ(FontSizeOfText(" 12 "), 12);
    EXPECT_EQ(FontSizeOfText("99999999999"), 10);
    EXPECT_EQ(FontSizeOfText("1.5"), 10);
}

TEST_F(PropertyForms, EnterBreaksALineInTheTextBoxAndConfirmsTheLineDialog) {
    TfrmTextProperty text;
    TLOText t(nullptr);
    text.LoadFromObject(&t);
    text.show();
    QApplication::setActiveWindow(&text);
    QPlainTextEdit* memo = text.EditPage()->memText();
    memo->setFocus();
    QTest::keyClicks(memo, "ab");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "c");
    EXPECT_EQ(memo->toPlainText(), "ab\nc");
    EXPECT_EQ(text.ModalResult(), 0);
    EXPECT_EQ(text.WorkingCopy()->Text()->Count(), 2);
    text.hide();

    TfrmLineProperty line;
    line.show();
    QApplication::setActiveWindow(&line);
    line.seLineWidth()->setFocus();
    QTest::keyClick(line.seLineWidth(), Qt::Key_Return);
    EXPECT_EQ(line.ModalResult(), int(mrOk));
}

TEST_F(PropertyForms, TheShadeFieldAndSliderFollowEachOther) {
    TfrmAlphaMaskProperty dialog;
    EXPECT_EQ(dialog.TrackBar1()->value(), 100);
    EXPECT_EQ(dialog.seBlend()->Text(), "100");
    struct Step {
        const char* Typed;
        int Slider;
    } steps[] = {{"45", 45}, {"abc", 45}, {"150", 45}, {"", 45}, {"0", 0}};
    for (const Step& s : steps) {
        dialog.seBlend()->SetText(s.Typed);
        EXPECT_EQ(dialog.TrackBar1()->value(), s.Slider) << s.Typed;
    }
    dialog.TrackBar1()->setValue(80);
    EXPECT_EQ(dialog.seBlend()->Text(), "80");
}

// A 200 x 100 picture: red on its left half, blue on its right.
QImage Halves() {
    QImage img(200, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) img.setPixel(x, y, x < 100 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return img;
}

TEST_F(PropertyForms, TheClipCanvasPaintsAReducedCopyWithTheFrameOutlined) {
    TClipEditor canvas;
    canvas.SetMargin(10);
    canvas.resize(360, 360);
    canvas.SetPicture(Halves());
    canvas.SetClipRect({50, 25, 150, 75});
    QImage shot;
    canvas.Render(shot);
    ASSERT_EQ(shot.size(), QSize(360, 360));
    // The 240 x 120 page fits 360 wide (scale 1.5); the copy is made at the picture's view size.
    EXPECT_EQ(canvas.ViewRect(), (TRect{0, 90, 360, 270}));
    EXPECT_EQ(canvas.ReducedPicture().size(), QSize(300, 150));
    EXPECT_EQ(shot.pixel(60, 130), qRgb(255, 0, 0));     // left half
    EXPECT_EQ(shot.pixel(300, 230), qRgb(0, 0, 255));    // right half
    EXPECT_EQ(shot.pixel(10, 100), qRgb(255, 255, 255)); // the margin
    // The frame: handles in black at its corners, white dots in XOR along its edges (cyan on the
    // red half), the picture inside.
    const TRect f = canvas.FrameInView();
    EXPECT_EQ(f, (TRect{105, 142, 255, 217}));
    EXPECT_EQ(shot.pixel(f.Left, f.Top), qRgb(0, 0, 0));
    int dots = 0;
    for (int x = f.Left + 5; x < f.Left + 60; ++x) dots += shot.pixel(x, f.Top) == qRgb(0, 255, 255);
    EXPECT_GT(dots, 5);
    EXPECT_EQ(shot.pixel(130, f.Top + 10), qRgb(255, 0, 0));
    // A clip change paints from the same copy; a new view size makes a new one.
    const qint64 before = canvas.ReducedPicture().cacheKey();
    canvas.SetClipRect({0, 0, 100, 50});
    canvas.Render(shot);
    EXPECT_EQ(canvas.ReducedPicture().cacheKey(), before);
    canvas.resize(240, 240);
    canvas.Render(shot);
    EXPECT_EQ(canvas.ReducedPicture().size(), QSize(200, 100));
    // A clip at the ends of 32 bits paints with its frame off the view.
    canvas.SetClipRect({INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    canvas.Render(shot);
    EXPECT_EQ(shot.pixel(60, 100), qRgb(255, 0, 0));
}

TEST_F(PropertyForms, TheClipPageOutlinesItsFaceWithWhiteOutside) {
    TImageData data;
    TSafetyBitmap b;
    b.AssignImage(Halves());
    data.Picture()->SetGraphic(&b);
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0), red = qRgb(255, 0, 0),
               blue = qRgb(0, 0, 255);
    struct Case {
        TFaceShape Shape;
        std::vector<std::pair<QPoint, QRgb>> Pixels;
    } cases[] = {
        // The frame (105,105)-(255,255) holds a disc of radius 75 with a hole of 51 about (180,180).
        {fsDoughnut,
         {{{108, 108}, white},
          {{250, 250}, white},
          {{180, 180}, white},
          {{125, 180}, red},
          {{235, 180}, blue},
          {{60, 180}, red},
          {{300, 180}, blue}}},
        {fsRect, {{{108, 108}, red}, {{250, 250}, blue}, {{200, 180}, blue}, {{60, 180}, red}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Shape));
        TfrmClipEditor page;
        page.SetImageData(&data);
        TFaceInfo face;
        face.FaceShape = c.Shape;
        face.FaceRect = TRect{0, 0, 1200, 1200};
        page.SetFace(face);
        EXPECT_TRUE(page.ClipEditor1()->AspectLocked());
        page.Reset(); // the largest square of the picture
        EXPECT_EQ(data.ClipFilter()->ClipRect(), (TRect{50, 0, 150, 100}));
        TClipEditor* canvas = page.ClipEditor1();
        canvas->resize(360, 360);
        QImage shot;
        canvas->Render(shot);
        ASSERT_EQ(canvas->FrameInView(), (TRect{105, 105, 255, 255}));
        for (const auto& [at, colour] : c.Pixels)
            EXPECT_EQ(shot.pixel(at), colour) << at.x() << "," << at.y();
        if (c.Shape != fsDoughnut) continue;
        // Along the row 20 pixels above the centre, from the frame's left edge into the hole: white,
        // the black outline of the disc, the picture, the black outline of the hole, white.
        std::vector<QRgb> runs;
        for (int x = 106; x <= 175; ++x) {
            const QRgb p = shot.pixel(x, 160);
            if (runs.empty() || runs.back() != p) runs.push_back(p);
        }
        EXPECT_EQ(runs, (std::vector<QRgb>{white, black, red, black, white}));
    }
}

TEST_F(PropertyForms, TheClipPageDrawsThePhotoFrameWithItsKeySeeThrough) {
    TImageData data;
    TSafetyBitmap b;
    b.AssignImage(Halves());
    data.Picture()->SetGraphic(&b);
    TfrmClipEditor page;
    page.SetImageData(&data);
    EXPECT_TRUE(page.CanApply());
    EXPECT_TRUE(page.brnSelectFrame()->isHidden());
    // A 40 x 20 frame: a black rim around a $F0F0F0 photo area.
    QImage fr(40, 20, QImage::Format_RGB32);
    fr.fill(Qt::black);
    for (int y = 4; y < 16; ++y)
        for (int x = 4; x < 36; ++x) fr.setPixel(x, y, qRgb(0xF0, 0xF0, 0xF0));
    TSafetyBitmap fb;
    fb.AssignImage(fr);
    TPicture frame;
    frame.SetGraphic(&fb);
    page.SetFramePicture(&frame);
    EXPECT_FALSE(page.brnSelectFrame()->isHidden());
    EXPECT_TRUE(page.ClipEditor1()->KeepAspect());
    page.Reset(); // the clip takes the frame's 2:1 aspect: the whole picture
    EXPECT_EQ(data.ClipFilter()->ClipRect(), (TRect{0, 0, 200, 100}));
    TClipEditor* canvas = page.ClipEditor1();
    canvas->resize(360, 360);
    QImage shot;
    canvas->Render(shot);
    // The frame stretched over the clip, (30,105)-(330,255): 7.5 view pixels per frame pixel.
    const TRect f = canvas->FrameInView();
    ASSERT_EQ(f, (TRect{30, 105, 330, 255}));
    EXPECT_EQ(shot.pixel(f.Left + 15, f.Top + 75), qRgb(0, 0, 0));   // the rim
    EXPECT_EQ(shot.pixel(f.Left + 60, f.Top + 75), qRgb(255, 0, 0)); // the photo through the key
    EXPECT_EQ(shot.pixel(f.Right - 60, f.Top + 75), qRgb(0, 0, 255));
    // A stored clip far outside the picture is shown, not rewritten.
    const TRect far{INT_MIN, -5, INT_MAX, 90};
    data.ClipFilter()->SetClipRect(far);
    canvas->Render(shot);
    EXPECT_EQ(data.ClipFilter()->ClipRect(), far);
    // An empty picture cannot be clipped.
    TImageData empty;
    TfrmClipEditor none;
    none.SetImageData(&empty);
    EXPECT_FALSE(none.CanApply());
}

} // namespace
