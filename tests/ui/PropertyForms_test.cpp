// The property pages and dialogs offscreen, without a draw site: the fill page's folded kinds,
// image dropping, cover and colour count; the text format page's loading rules; Enter in the text
// box against Enter in the line dialog.
#include "document/objects/ULOText.h"
#include "framework/controls/Exspined.h"
#include "imaging/UImageData.h"
#include "imaging/UImageFilter.h"
#include "imaging/UMaskedImage.h"
#include "tests/document/objtest.h"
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

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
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

} // namespace

// A 400 x 300 picture of smooth ramps, clipped and blurred, in the effect page.
struct EffectPage : PropertyForms {
    void SetUp() override {
        QImage img(400, 300, QImage::Format_RGB32);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                img.setPixel(x, y, qRgb(40 + x * 150 / 400, 60 + y * 120 / 300, 90));
        TSafetyBitmap b;
        b.AssignImage(img);
        data.Picture()->SetGraphic(&b);
        data.ClipFilter()->SetClipRect(TRect{20, 10, 380, 290});
        data.BlurFilter()->SetBlurCount(1);
        page.resize(700, 400);
        page.SetImageData(&data);
        page.show();
    }
    QImage Shown() const { return page.ipEffect()->pixmap().toImage().convertToFormat(QImage::Format_RGB32); }
    TImageData data;
    TfrmEffectEditor page;
};

TEST_F(EffectPage, TheSliderChangesThePreviewAsTheFilteredPictureReduced) {
    const QImage before = Shown();
    ASSERT_FALSE(before.isNull());
    page.BrightnessBar()->setValue(40);
    EXPECT_EQ(data.LightFilter()->Brightness(), 40);
    EXPECT_EQ(FieldValue(page.BrightnessEdit()), 40);
    page.ContrastEdit()->setText("25");
    EXPECT_EQ(page.ContrastBar()->value(), 25);
    const QImage after = Shown();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after.pixel(after.width() / 2, after.height() / 2),
              before.pixel(before.width() / 2, before.height() / 2));
    // The same picture through every filter at full size, then reduced.
    const QImage full = data.GetFilteredPicture()->Graphic()->ToImage().convertToFormat(QImage::Format_RGB32);
    const QImage reference = full.scaled(after.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int worst = 0;
    for (int y = 2; y < after.height() - 2; ++y)
        for (int x = 2; x < after.width() - 2; ++x) {
            const QRgb a = after.pixel(x, y), r = reference.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(r)), std::abs(qGreen(a) - qGreen(r)),
                              std::abs(qBlue(a) - qBlue(r))});
        }
    EXPECT_LE(worst, 2);
    // Clip and blur ran once: the light changes reused the reduced copy.
    EXPECT_EQ(page.Preview().FullPasses(), 1);
    page.FocusButton(0)->click();
    EXPECT_EQ(data.BlurFilter()->BlurCount(), 10);
    EXPECT_EQ(page.Preview().FullPasses(), 2);
}

TEST_F(EffectPage, ControlsReadTheFiltersBack) {
    data.BlurFilter()->SetBlurCount(7);
    EXPECT_TRUE(page.FocusButton(0)->isChecked());
    data.BlurFilter()->SetBlurCount(-2);
    EXPECT_TRUE(page.FocusButton(5)->isChecked());
    data.MonotoneFilter()->SetRefColor(0x6680A0);
    EXPECT_TRUE(page.MonotoneButton(mcSepia)->isChecked());
    EXPECT_FALSE(page.btnColor()->isEnabled());
    data.MonotoneFilter()->SetRefColor(0x203040);
    EXPECT_TRUE(page.MonotoneButton(mcCustom)->isChecked());
    EXPECT_EQ(page.CustomColor(), 0x203040);
    EXPECT_TRUE(page.btnColor()->isEnabled());
    page.CustomColorChosen(0xFFFFFF); // white chosen as the own colour stays the own colour
    EXPECT_TRUE(page.MonotoneButton(mcCustom)->isChecked());
    EXPECT_EQ(data.MonotoneFilter()->RefColor(), 0xFFFFFF);
    page.MonotoneButton(mcNone)->click();
    EXPECT_EQ(data.MonotoneFilter()->RefColor(), clNone);
}

TEST_F(PropertyForms, TheDropperSetsTheTransparentColour) {
    // Left half red, right half blue, 40 x 30, shown in a 400 x 300 panel at ten times its size.
    QImage img(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) img.setPixel(x, y, x < 20 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    TImageData data;
    TSafetyBitmap b;
    b.AssignImage(img);
    data.Picture()->SetGraphic(&b);
    TfrmTransparentEditor page;
    page.resize(420, 360);
    page.SetImageData(&data);
    page.show();
    EXPECT_TRUE(page.chkTransparent()->isEnabled());
    EXPECT_FALSE(page.chkTransparent()->isChecked());
    EXPECT_FALSE(page.ipImage()->isEnabled());
    page.chkTransparent()->setChecked(true);
    EXPECT_EQ(data.TransparentColor(), 0xFFFFFF); // the white swatch
    const QRect r = page.ipImage()->DrawnRect();
    ASSERT_FALSE(r.isEmpty());
    QTest::mouseClick(page.ipImage(), Qt::LeftButton, {},
                      r.topLeft() + QPoint(r.width() * 3 / 4, r.height() / 2));
    EXPECT_EQ(data.TransparentColor(), 0xFF0000); // blue as a Windows colour
    EXPECT_EQ(page.SwatchColor(), 0xFF0000);
    QTest::mouseClick(page.ipImage(), Qt::LeftButton, {}, r.topLeft() + QPoint(2, 2));
    EXPECT_EQ(data.TransparentColor(), 0x0000FF);
    if (r.left() > 0) { // outside the drawn picture nothing is picked
        QTest::mouseClick(page.ipImage(), Qt::LeftButton, {}, QPoint(r.left() - 1, r.top() + 1));
        EXPECT_EQ(data.TransparentColor(), 0x0000FF);
    }
    page.chkTransparent()->setChecked(false);
    EXPECT_EQ(data.TransparentColor(), clNone);
    EXPECT_FALSE(page.ipImage()->isEnabled());
}

TEST_F(PropertyForms, TheAdjustmentDialogOnAnEmptyPictureEndsWithoutShowing) {
    TfrmImageDataEditor dialog;
    TImageData empty;
    dialog.SetImageData(&empty);
    EXPECT_EQ(dialog.Run(), int(mrCancel));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(PropertyForms, APresetSetsTheColoursAndTheCount) {
    TColorSpec spec;
    spec.SetKind(cskGradation);
    spec.SetGradKind(rgkCircleToRim);
    TfrmGradePattern2001 dialog;
    dialog.Spec()->Assign(&spec);
    dialog.LoadItems();
    EXPECT_EQ(dialog.Browser()->count(), 84);
    EXPECT_FALSE(dialog.btnOK()->Enabled());
    EXPECT_EQ(dialog.Browser()->iconSize(), QSize(100, 100));
    dialog.SetSizeItem(3);
    EXPECT_EQ(dialog.Browser()->iconSize(), QSize(200, 200));
    EXPECT_EQ(TfrmGradePattern2001::ThumbnailSize(9), 50);
    dialog.Browser()->setCurrentRow(4);
    EXPECT_TRUE(dialog.btnOK()->Enabled());
    dialog.btnOK()->Click();
    EXPECT_EQ(dialog.ModalResult(), int(mrOk));
    ASSERT_EQ(dialog.Result().size(), 5u);
    // The fill page takes them: five colours, five buttons.
    TfrmColorSpec page;
    page.SetSpec(&spec);
    page.show();
    page.ApplyPreset(dialog.Result());
    EXPECT_EQ(page.WorkingSpec()->GradColNum(), 5);
    EXPECT_EQ(page.WorkingSpec()->GradColor(0), 0x008080);
    EXPECT_TRUE(page.btnCol(4)->isVisible());
    EXPECT_FALSE(page.btnCol(5)->isVisible());
}
