/*
 * Runs the page on which a user edits a fill as a solid colour, a picture or a gradient. SetSpec
 * copies the host's fill into FSpec and sets the controls from it; the control handlers then write
 * edits straight into FSpec, whose OnChange tells the host, and GetSpec hands the result back.
 * FLoading is raised while code fills the controls, so that their signals are not taken for edits.
 * FWorking holds the colours behind the gradient buttons and has to be re-read or written back
 * whenever FSpec's gradient changes. Pages share one colour popup and borrow its callbacks.
 */
#include "ui/FColorSpec.h"

#include "framework/DMain.h"
#include "framework/UAppFrame.h"
#include "framework/UCoordUtil.h"
#include "framework/controls/Exspined.h"
#include "framework/controls/UColGrid.h"
#include "imaging/UColorSpecHistory.h"
#include "platform/graphics/Canvas.h"
#include "ui/FPropertyFrame.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace pemtrix {

// One set of hooks serves all pages. The static is built on the first call with empty functions,
// so callers test a hook before running it.
TColorSpecImageHooks& ColorSpecImageHooks() {
    static TColorSpecImageHooks hooks;
    return hooks;
}

// The QPointer turns null when the popup is deleted, so the next call builds a new one instead of
// returning a dangling pointer. The popup has no parent to delete it.
TfrmColorGrid* SharedColorPopup() {
    static QPointer<TfrmColorGrid> popup;
    if (!popup) popup = new TfrmColorGrid(nullptr, nullptr);
    return popup;
}

namespace {

// The popup's callbacks as they were before the first page took them over.
struct TSavedPopupCallbacks {
    bool Saved = false;
    TNotifyEvent Chosen, Cancel;
};
// Saved tells whether the record holds callbacks at the moment; the page constructor fills it and
// the destructor empties it.
TSavedPopupCallbacks& SavedCallbacks() {
    static TSavedPopupCallbacks saved;
    return saved;
}

// A TColor keeps red in the low byte and blue in the third: 0xFF8000 gives red 0x00, green 0x80
// and blue 0xFF. Higher bits are dropped.
QColor Q(TColor c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// One of the four kind samples: a copy of the working fill painted with the sample's kind.
class TKindSample : public QWidget {
public:
    TKindSample(QWidget* Parent, int Tag, TfrmColorSpec* Page) : QWidget(Parent), FTag(Tag), FPage(Page) {
        // The object name follows the position in the kind numbering except for the last sample:
        // tag 5 is named img04.
        setObjectName(QString("img%1").arg(Tag == 0   ? 0
                                           : Tag == 1 ? 1
                                           : Tag == 3 ? 3
                                                      : 4,
                                           2, 10, QChar('0')));
        setFixedSize(48, 48);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QImage img(size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        // The kind is changed on a copy, because the working fill must keep its own kind while
        // four samples each show another one.
        TColorSpec copy;
        copy.Assign(FPage->WorkingSpec());
        copy.SetKind(cskGradation);
        copy.SetGradKind(rgGradationKind(FTag));
        {
            TCanvas c(&img);
            copy.Paint(&c, Rect(0, 0, width(), height()));
        }
        QPainter p(this);
        p.drawImage(0, 0, img);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) FPage->ChooseKind(FTag);
    }

private:
    int FTag;
    TfrmColorSpec* FPage;
};

// Gradient kinds of the samples from left to right. The position here is also the index into
// FSamples, so kind 5 belongs to sample 3; a kind missing from the list gets no frame.
constexpr int kSampleKinds[4] = {0, 1, 3, 5};

} // namespace

// Builds all three notebook pages at once, in the order of the kind buttons, since the button id
// serves as the page index. The page shows start colours until SetSpec is called.
TfrmColorSpec::TfrmColorSpec(QWidget* Parent) : QWidget(Parent) {
    setObjectName("frmColorSpec");
    FSpec = std::make_unique<TColorSpec>();
    // Changes made while SetSpec is loading are not reported, so the host hears of edits and not
    // of its own fill coming in.
    FSpec->OnChange = [this](TObject*) {
        if (OnSpecChange && !FLoading) OnSpecChange(FSpec.get());
    };
    FHistory = std::make_unique<TColorSpecHistory>();
    // If the macro cannot be expanded, the filename stays empty, and an empty filename switches
    // the history off in GetSpec and RebuildHistoryMenu.
    try {
        FHistory->SetFilename(ExpandMacros("$(ColorSpecHistory)"));
    } catch (...) {
        FHistory->SetFilename({});
    }
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    FKindPanel = new QWidget(this);
    FKindPanel->setObjectName("pnlKind");
    auto* kl = new QHBoxLayout(FKindPanel);
    kl->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(this);
    const char* kindNames[3] = {"rbColor", "rbBitmap", "rbGradation"};
    const char* kindCaptions[3] = {"色指定(&C)", "イメージ(&I)", "ｸﾞﾗﾃﾞｰｼｮﾝ(&G)"};
    for (int i = 0; i < 3; ++i) {
        FKinds[i] = new QRadioButton(QString::fromUtf8(kindCaptions[i]), FKindPanel);
        FKinds[i]->setObjectName(kindNames[i]);
        group->addButton(FKinds[i], i);
        kl->addWidget(FKinds[i]);
    }
    // idClicked comes from user clicks and not from setChecked, which is why SetSpec and
    // SetSolidColor call KindClicked themselves.
    QObject::connect(group, &QButtonGroup::idClicked, this, [this](int id) { KindClicked(id); });
    top->addWidget(FKindPanel);
    top->addStretch(1);
    top->addWidget(NewLabel(this, "lblHistory", "履歴から"));
    FHistoryButton = new QToolButton(this);
    FHistoryButton->setObjectName("btnHistory");
    FHistoryButton->setText("▼");
    FHistoryMenu = new QMenu(this);
    FHistoryMenu->setObjectName("pmHistory");
    QObject::connect(FHistoryButton, &QToolButton::clicked, this, [this] {
        FHistoryMenu->popup(FHistoryButton->mapToGlobal(QPoint(FHistoryButton->width(), 0)));
    });
    top->addWidget(FHistoryButton);
    outer->addLayout(top);

    FNotebook = new QStackedWidget(this);
    FNotebook->setObjectName("nbookColorSpec");
    outer->addWidget(FNotebook, 1);

    // Solid colour.
    auto* pColor = new QWidget;
    pColor->setObjectName("Color");
    auto* cl = new QHBoxLayout(pColor);
    FGrid = new TColGrid();
    FGrid->SetName("ColGrid1");
    // The grid's own list is replaced by the shared standard colours, laid out in 8 columns and 5
    // rows, 40 cells in all.
    FGrid->ColorList()->Clear();
    for (const std::string& c : TfrmColorGrid::StandardColors()) FGrid->ColorList()->Add(c);
    FGrid->SetColCount(8);
    FGrid->SetRowCount(5);
    FGrid->SetUseOtherColor(true);
    FGrid->SetUseTransparent(false);
    FGrid->setMinimumSize(200, 140);
    FGrid->SetParent(pColor);
    FGrid->SetVisible(true);
    FGrid->OnChangeColor = [this](TObject*, TColor c, bool) {
        FSpec->SetColor(c);
        ShowColor(c);
    };
    cl->addWidget(FGrid, 1);
    FPreview = NewLabel(pColor, "pnlColorPreview", "選択中の色");
    FPreview->setAlignment(Qt::AlignCenter);
    FPreview->setAutoFillBackground(true);
    FPreview->setMinimumSize(80, 60);
    cl->addWidget(FPreview);
    FNotebook->addWidget(pColor);

    // Picture.
    auto* pBitmap = new QWidget;
    pBitmap->setObjectName("Bitmap");
    auto* bl = new QGridLayout(pBitmap);
    FFromFile = new QPushButton("イメージ選択...", pBitmap);
    FFromFile->setObjectName("btnFromFile");
    FEffect = new QPushButton("画質調整...", pBitmap);
    FEffect->setObjectName("btnEffect");
    auto* sampleBox = new QGroupBox("サンプル", pBitmap);
    auto* sl = new QVBoxLayout(sampleBox);
    FBmpView = new QLabel(sampleBox);
    FBmpView->setObjectName("imgpnlBmpView");
    FBmpView->setMinimumSize(120, 90);
    FBmpView->setAlignment(Qt::AlignCenter);
    sl->addWidget(FBmpView);
    FTile = new QCheckBox("並べて表示(&T)", pBitmap);
    FTile->setObjectName("cbTile");
    FEveryLine = new QCheckBox("交互に並べる(&E)", pBitmap);
    FEveryLine->setObjectName("cbEveryLine");
    // Alternate placing needs tiling, so this box follows the state of FTile, here and in SetSpec.
    FEveryLine->setEnabled(false);
    bl->addWidget(FFromFile, 0, 0);
    bl->addWidget(FEffect, 1, 0);
    bl->addWidget(FTile, 2, 0);
    bl->addWidget(FEveryLine, 3, 0);
    bl->addWidget(sampleBox, 0, 1, 4, 1);
    // The hook works directly on the image data of the working fill; the sample is redrawn only
    // when it reports a choice.
    QObject::connect(FFromFile, &QPushButton::clicked, this, [this] {
        auto& h = ColorSpecImageHooks();
        if (h.SelectImage && h.SelectImage(window(), FSpec->ImageData())) UpdateImageSample();
    });
    QObject::connect(FEffect, &QPushButton::clicked, this, [this] {
        auto& h = ColorSpecImageHooks();
        if (h.EditImage && h.EditImage(window(), FSpec->ImageData(), FSpec->Tile())) UpdateImageSample();
    });
    // toggled also fires when SetSpec sets the box, so the guard keeps a load from writing back
    // into the fill.
    QObject::connect(FTile, &QCheckBox::toggled, this, [this](bool on) {
        if (FLoading) return;
        FSpec->SetTile(on);
        FEveryLine->setEnabled(on);
        UpdateImageSample();
    });
    QObject::connect(FEveryLine, &QCheckBox::toggled, this, [this](bool on) {
        if (FLoading) return;
        FSpec->SetTileShift(on);
        UpdateImageSample();
    });
    FNotebook->addWidget(pBitmap);

    // Gradient.
    auto* pGrad = new QWidget;
    pGrad->setObjectName("Gradation");
    auto* gl = new QGridLayout(pGrad);
    auto* buttons = new QHBoxLayout;
    for (int i = 0; i < kPageGradColors; ++i) {
        auto* b = new QToolButton(pGrad);
        b->setObjectName(QString("btnCol%1").arg(i, 2, 10, QChar('0')));
        b->setCheckable(true);
        b->setFixedSize(28, 24);
        QObject::connect(b, &QToolButton::clicked, this, [this, i] { OpenColorPopup(i); });
        FColorButtons[size_t(i)] = b;
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    gl->addLayout(buttons, 0, 0, 1, 6);
    FColorCount = NewSpinEdit(pGrad, "spnColorCount", 2, kPageGradColors, 1, 1, 2);
    FRepeat = NewSpinEdit(pGrad, "spnRepeatCount", 1, 10, 1, 1, 1);
    gl->addWidget(NewLabel(pGrad, "lblColorCount", "色数", FColorCount), 1, 0);
    gl->addWidget(FColorCount, 1, 1);
    gl->addWidget(NewLabel(pGrad, "lblRepeatCount", "色の繰返し", FRepeat), 1, 2);
    gl->addWidget(FRepeat, 1, 3);
    auto* samples = new QWidget(pGrad);
    samples->setObjectName("pnlSamples");
    // Four samples of 48 pixels with five gaps of 14 make 262. The samples start at x 14, 76, 138
    // and 200, and the last ends at 248, leaving the final gap.
    samples->setFixedSize(4 * 48 + 5 * 14, 48 + 14);
    for (int i = 0; i < 4; ++i) {
        FSamples[i] = new TKindSample(samples, kSampleKinds[i], this);
        FSamples[i]->move(14 + i * (48 + 14), 7);
    }
    FFocus = new QWidget(samples);
    FFocus->setObjectName("shpFocus");
    FFocus->setStyleSheet("border: 4px solid black; background: transparent;");
    // The frame lies under the samples and lets mouse events through, so it neither hides a sample
    // nor swallows a click; only its border shows around the chosen one.
    FFocus->setAttribute(Qt::WA_TransparentForMouseEvents);
    FFocus->lower();
    gl->addWidget(samples, 2, 0, 1, 6);
    FAngleSlider = new QSlider(Qt::Horizontal, pGrad);
    FAngleSlider->setObjectName("TrackBar1");
    FAngleSlider->setRange(0, 359);
    FAngleSlider->setPageStep(45);
    FAngleSlider->setTickInterval(10);
    FAngleSlider->setTickPosition(QSlider::TicksBelow);
    FAngle = NewSpinEdit(pGrad, "ExSpinEdit1", 0, 359, 10, 1);
    gl->addWidget(FAngleSlider, 3, 0, 1, 4);
    gl->addWidget(FAngle, 3, 4);
    gl->addWidget(NewLabel(pGrad, "lblAngleUnit", "度"), 3, 5);
    auto* sampleButton = new QPushButton("色サンプル...", pGrad);
    sampleButton->setObjectName("btnColorSample");
    auto* reverseButton = new QPushButton("色を反転", pGrad);
    reverseButton->setObjectName("btnColorReverse");
    gl->addWidget(sampleButton, 4, 0, 1, 2);
    gl->addWidget(reverseButton, 4, 2, 1, 2);
    // This state is set once, here, so ChoosePreset must be assigned before a page is built. The
    // two image hooks are looked at again in UpdateImageSample.
    sampleButton->setEnabled(bool(ColorSpecImageHooks().ChoosePreset));
    QObject::connect(sampleButton, &QPushButton::clicked, this, [this] {
        auto& h = ColorSpecImageHooks();
        if (!h.ChoosePreset) return;
        const std::vector<TColor> colors = h.ChoosePreset(window(), *FSpec);
        if (!colors.empty()) ApplyPreset(colors);
    });
    QObject::connect(reverseButton, &QPushButton::clicked, this, [this] { ReverseColors(); });
    // An invalid value, such as text still being typed, is ignored, and the fill keeps its last
    // good count.
    FColorCount->OnChange = [this](TObject*) {
        if (FLoading || FColorCount->IsInvalidValue()) return;
        SetColorCount(*FSpec, FColorCount->Value(), FWorking);
        RebuildButtons();
        RepaintSamples();
    };
    FRepeat->OnChange = [this](TObject*) {
        if (FLoading || FRepeat->IsInvalidValue()) return;
        FSpec->GradColors()->SetRepeatCount(FRepeat->Value());
        RepaintSamples();
    };
    // Slider and number field mirror each other, and each sets the other only on a difference,
    // which ends the loop. Typing 90 moves the slider to 90; this handler stores the angle, finds
    // the field already at 90 and stops. The field never writes the angle itself.
    QObject::connect(FAngleSlider, &QSlider::valueChanged, this, [this](int v) {
        if (!FLoading) FSpec->SetGradAngle(v);
        if (FAngle->Value() != v || FAngle->IsInvalidValue()) FAngle->SetValue(v);
        RepaintSamples();
    });
    FAngle->OnChange = [this](TObject*) {
        if (FAngle->IsInvalidValue()) return;
        if (FAngleSlider->value() != FAngle->Value()) FAngleSlider->setValue(FAngle->Value());
    };
    FNotebook->addWidget(pGrad);

    // The cover belongs to no layout, so resizeEvent and changeEvent have to size it by hand.
    FCover = new QWidget(this);
    FCover->setObjectName("pnlDisabled");
    FCover->setAutoFillBackground(true);
    FCover->hide();

    // Only the first page saves the callbacks. A later one might find those that OpenColorPopup
    // installed for another page and would keep them as the originals.
    auto& saved = SavedCallbacks();
    if (!saved.Saved) {
        TfrmColorGrid* popup = SharedColorPopup();
        saved = {true, popup->OnColorChosen, popup->OnCancel};
    }
    FNotebook->setCurrentIndex(0);
    FKinds[0]->setChecked(true);
    // The colours must be in place before RebuildButtons, which paints the button icons from them.
    FWorking = GradStartColors();
    RebuildButtons();
    RebuildHistoryMenu();
}

// The callbacks set by OpenColorPopup capture this page, so they must not stay in the popup once
// it is gone. Clearing the record lets the next page built save them afresh.
TfrmColorSpec::~TfrmColorSpec() {
    auto& saved = SavedCallbacks();
    if (saved.Saved) {
        TfrmColorGrid* popup = SharedColorPopup();
        popup->OnColorChosen = saved.Chosen;
        popup->OnCancel = saved.Cancel;
        saved = {};
    }
}

// Copies Spec, so the caller may destroy it afterwards, as the history menu does with its local
// fill. FLoading covers the whole transfer, because setting the controls fires the same handlers
// as a user's edit.
void TfrmColorSpec::SetSpec(TColorSpec* Spec) {
    FLoading = true;
    FSpec->Assign(Spec);
    // Folding comes first, so that FCurrentKind, the frame and the working colours are all taken
    // from the folded fill.
    FoldGradKind(*FSpec);
    FCurrentKind = int(FSpec->GradKind());
    // An angle of 400 shows as 359, but the fill keeps 400 until the slider moves, since the
    // handler stores nothing while loading.
    FAngleSlider->setValue(std::clamp(FSpec->GradAngle(), 0, 359));
    FAngle->SetValue(FAngleSlider->value());
    const int kind = int(FSpec->Kind());
    // A kind outside 0 to 2 shows the solid colour page. KindClicked does not store that choice
    // while loading, so the odd kind survives unless the user picks another.
    const int tag = kind >= 0 && kind <= 2 ? kind : 0;
    FKinds[tag]->setChecked(true);
    KindClicked(tag);
    FTile->setChecked(FSpec->Tile());
    FEveryLine->setChecked(FSpec->TileShift());
    FEveryLine->setEnabled(FSpec->Tile());
    FrameKind();
    FGrid->SetDefaultColor(FSpec->Color());
    ShowColor(FSpec->Color());
    // Must follow FoldGradKind and precede RebuildButtons, which draws from FWorking.
    FWorking = WorkingColorsOf(*FSpec);
    RebuildButtons();
    FColorCount->SetValue(ShownColorCount(*FSpec));
    FRepeat->SetValue(FSpec->GradColors()->RepeatCount());
    FLoading = false;
    UpdateImageSample();
}

// Changes state as well as reading it: it can drop the picture and write a history entry. The
// pointer stays owned by the page and is valid as long as the page lives.
TColorSpec* TfrmColorSpec::GetSpec() {
    // The picture is removed from the working fill itself and not from a copy, so it is no longer
    // there if the user goes on editing.
    if ((!isEnabled() || FSpec->StoredKind() != cskBitmap) && !FSpec->ImageData()->IsEmpty()) {
        TImageData empty;
        FSpec->SetImageData(&empty);
    }
    if (dataMain() && dataMain()->GetUseColorSpecHistory() && !FHistory->Filename().empty()) {
        try {
            FHistory->Add(FSpec.get());
        } catch (...) {
            // A history that cannot be written only misses this entry.
        }
        // Entries are addressed by index, so the menu is rebuilt after an add, and also after one
        // that failed.
        RebuildHistoryMenu();
    }
    return FSpec.get();
}

// KindClicked runs with FLoading down here, so the working fill really becomes a solid one. Read
// the result with GetSolidColor, which asks the grid.
void TfrmColorSpec::SetSolidColor(TColor C) {
    FKinds[0]->setChecked(true);
    KindClicked(0);
    FKindPanel->hide();
    FGrid->SetDefaultColor(C);
    ShowColor(C);
}

TColor TfrmColorSpec::GetSolidColor() const {
    return FGrid->DefaultColor();
}

// Tag is the button id, the notebook page, the help index and the TColorSpecKind value in one, so
// the four orders must agree. It is not checked; callers pass 0 to 2.
void TfrmColorSpec::KindClicked(int Tag) {
    FNotebook->setCurrentIndex(Tag);
    static constexpr int help[3] = {5013, 5057, 5027};
    FHelp = help[Tag];
    // Loading keeps the stored kind, so that an image fill without a picture travels unchanged.
    if (!FLoading) FSpec->SetKind(TColorSpecKind(Tag));
    if (Tag == 2) RepaintSamples();
}

// The palette's Window colour shows because the label fills its own background; the caption colour
// is derived from C.
void TfrmColorSpec::ShowColor(TColor C) {
    QPalette p = FPreview->palette();
    p.setColor(QPalette::Window, Q(C));
    p.setColor(QPalette::WindowText, Q(PreviewLabelColor(C)));
    FPreview->setPalette(p);
}

// Paints an icon for each button, then hides those past the shown count. Hidden buttons keep their
// entry in FWorking.
void TfrmColorSpec::RebuildButtons() {
    const int count = ShownColorCount(*FSpec);
    for (int i = 0; i < kPageGradColors; ++i) {
        QToolButton* b = FColorButtons[size_t(i)];
        // The icon takes 80 percent of the button in whole pixels: 28 by 24 gives 22 by 19. The
        // buttons have a fixed size, so this works before the page is laid out.
        const QSize s(b->width() * 8 / 10, b->height() * 8 / 10);
        QPixmap glyph(s);
        const TColor c = FWorking[size_t(i)];
        // The outer edge is white for black (0) and black for other colours, so that a black
        // swatch still stands out.
        glyph.fill(c == 0 ? Qt::white : Qt::black);
        QPainter p(&glyph);
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
        p.setBrush(Q(c));
        p.drawRect(1, 1, s.width() - 3, s.height() - 3);
        // The painter must let go of the pixmap before it is turned into an icon.
        p.end();
        b->setIcon(glyph);
        b->setIconSize(s);
        b->setVisible(i < count);
    }
}

void TfrmColorSpec::RepaintSamples() {
    for (QWidget* s : FSamples) s->update();
}

// Called after each change of FCurrentKind; a kind without a sample hides the frame.
void TfrmColorSpec::FrameKind() {
    int index = -1;
    for (int i = 0; i < 4; ++i)
        if (kSampleKinds[i] == FCurrentKind) index = i;
    if (index < 0) {
        FFocus->hide();
        return;
    }
    // Five pixels on each side hold the four-pixel border and a gap of one. Sample 3 at x 200 gets
    // a frame from x 195, 58 wide.
    FFocus->setGeometry(FSamples[index]->geometry().adjusted(-5, -5, 5, 5));
    FFocus->show();
}

// The samples need no repaint, since each paints its own kind whatever the fill's current one is.
void TfrmColorSpec::ChooseKind(int Kind) {
    FCurrentKind = Kind;
    FSpec->SetGradKind(rgGradationKind(Kind));
    FrameKind();
}

// Takes over the shared popup for one button. The callbacks are replaced at each opening, so a
// choice goes to the page that opened the popup last.
void TfrmColorSpec::OpenColorPopup(int Index) {
    TfrmColorGrid* popup = SharedColorPopup();
    popup->SetMode(0);
    popup->SetSelectedColor(FWorking[size_t(Index)]);
    FDownButton = Index;
    // A click on a checkable button toggles it; setting it again keeps it down for as long as the
    // popup is open.
    FColorButtons[size_t(Index)]->setChecked(true);
    QToolButton* b = FColorButtons[size_t(Index)];
    popup->OnColorChosen = [this, popup](TObject*) {
        // FDownButton is read when the choice arrives, and ReleaseButtons sets it to -1, so a
        // second choice without a new opening changes nothing.
        if (FDownButton >= 0) ChooseGradColor(FDownButton, popup->SelectedColor());
        ReleaseButtons();
    };
    popup->OnCancel = [this](TObject*) { ReleaseButtons(); };
    popup->move(b->mapToGlobal(QPoint(4, b->height() + 4)));
    popup->show();
}

void TfrmColorSpec::ReleaseButtons() {
    FDownButton = -1;
    for (QToolButton* b : FColorButtons) b->setChecked(false);
}

// Public, so the index is checked; one out of range is ignored. The array changes first, is then
// written to the fill, and the drawing follows.
void TfrmColorSpec::ChooseGradColor(int Index, TColor C) {
    if (Index < 0 || Index >= kPageGradColors) return;
    FWorking[size_t(Index)] = C;
    WriteWorkingColors(*FSpec, FWorking);
    RebuildButtons();
    RepaintSamples();
}

// The fill does the reversing and FWorking is read back from it, so both hold the same order
// before the buttons are redrawn.
void TfrmColorSpec::ReverseColors() {
    FSpec->GradColors()->Reverse();
    FWorking = WorkingColorsOf(*FSpec);
    RebuildButtons();
    RepaintSamples();
}

// Brings the preset to between 2 and kPageGradColors colours; surplus ones are dropped. A single
// colour gives a count of 2 but sets only colour 0, leaving colour 1 as the fill has it.
void TfrmColorSpec::ApplyPreset(const std::vector<TColor>& Colors) {
    const int n = std::clamp(int(Colors.size()), 2, kPageGradColors);
    FSpec->SetGradColNum(n);
    for (int i = 0; i < n && i < int(Colors.size()); ++i) FSpec->SetGradColor(i, Colors[size_t(i)]);
    FWorking = WorkingColorsOf(*FSpec);
    RebuildButtons();
    RepaintSamples();
    // Without the guard the field's OnChange would run SetColorCount on a fill that already has
    // its count.
    FLoading = true;
    FColorCount->SetValue(n);
    FLoading = false;
}

// Redraws the picture sample and decides which image controls can be used. Adjusting needs both a
// picture and its hook, choosing needs only the hook.
void TfrmColorSpec::UpdateImageSample() {
    TPictureEx* filtered = FSpec->ImageData()->GetFilteredPicture();
    const bool has = filtered && filtered->Graphic() && !filtered->Graphic()->Empty();
    FEffect->setEnabled(has && bool(ColorSpecImageHooks().EditImage));
    FFromFile->setEnabled(bool(ColorSpecImageHooks().SelectImage));
    FTile->setEnabled(has);
    if (!has) {
        FBmpView->setPixmap(QPixmap());
        return;
    }
    const TRect panel = Rect(0, 0, FBmpView->width(), FBmpView->height());
    // A tiled fill uses the whole panel; otherwise the image takes the size of the picture fitted
    // into it, and the label centres it.
    TRect r =
        FSpec->Tile() ? panel : FitRectCentered(Rect(0, 0, filtered->Width(), filtered->Height()), panel);
    // A side of zero would make a null QImage, so at least one pixel is kept.
    const int w = std::max(1, r.Right - r.Left), h = std::max(1, r.Bottom - r.Top);
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        TCanvas c(&img);
        FSpec->PaintSample(&c, Rect(0, 0, w, h));
    }
    FBmpView->setPixmap(QPixmap::fromImage(img));
}

// Rebuilds the menu from scratch. It has to run after each change to the history or to its switch,
// because the actions hold fixed indexes and enabled states.
void TfrmColorSpec::RebuildHistoryMenu() {
    FHistoryMenu->clear();
    const bool use = dataMain() && dataMain()->GetUseColorSpecHistory();
    if (use && !FHistory->Filename().empty()) {
        const int n = FHistory->GetCount();
        for (int i = 0; i < n; ++i) {
            TPicture preview;
            FHistory->GetPreview(i, &preview);
            QImage img(48, 48, QImage::Format_RGB32);
            img.fill(Qt::white);
            // The preview covers 42 of the 48 pixels, leaving a white edge of 3. An entry without
            // one keeps a blank icon and can still be chosen.
            if (preview.Graphic() && !preview.Graphic()->Empty()) {
                TCanvas c(&img);
                c.StretchDraw(Rect(3, 3, 45, 45), preview.Graphic());
            }
            QAction* a = FHistoryMenu->addAction(QIcon(QPixmap::fromImage(img)), QString());
            QObject::connect(a, &QAction::triggered, this, [this, i] {
                TColorSpec spec;
                // An entry that fails to load returns before SetSpec, so the page keeps its
                // present fill.
                try {
                    FHistory->LoadItem(i, &spec);
                } catch (...) {
                    return;
                }
                SetSpec(&spec);
            });
        }
    }
    FHistoryMenu->addSeparator();
    QMenu* settings = FHistoryMenu->addMenu("設定");
    QAction* on = settings->addAction("履歴を使用する");
    QAction* off = settings->addAction("履歴を使用しない");
    settings->addSeparator();
    QAction* clear = settings->addAction("履歴の消去");
    // Both switches are disabled without dataMain(), which is why their handlers use it unchecked.
    on->setEnabled(dataMain() && !use);
    off->setEnabled(dataMain() && use);
    // Clearing depends on the file alone, so an old history can be erased while its use is turned
    // off.
    clear->setEnabled(!FHistory->Filename().empty() &&
                      QFile::exists(QString::fromStdString(FHistory->Filename())));
    QObject::connect(on, &QAction::triggered, this, [this] {
        dataMain()->SetUseColorSpecHistory(true);
        RebuildHistoryMenu();
    });
    QObject::connect(off, &QAction::triggered, this, [this] {
        dataMain()->SetUseColorSpecHistory(false);
        RebuildHistoryMenu();
    });
    QObject::connect(clear, &QAction::triggered, this, [this] {
        FHistory->Clear();
        RebuildHistoryMenu();
    });
}

void TfrmColorSpec::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::EnabledChange) {
        FCover->setGeometry(rect());
        FCover->setVisible(!isEnabled());
        // Raised each time, so that no sibling widget lies above it when the page is disabled.
        FCover->raise();
    }
    QWidget::changeEvent(Event);
}

void TfrmColorSpec::resizeEvent(QResizeEvent* Event) {
    FCover->setGeometry(rect());
    QWidget::resizeEvent(Event);
}

} // namespace pemtrix
