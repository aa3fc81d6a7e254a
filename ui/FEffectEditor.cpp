/*
 * Edits three filters of one image data (blur, light and monotone) through radio buttons, sliders
 * and number fields, and shows the result in a preview panel. A control writes to its filter only
 * after SetImageData has given the page data. Broadcasts from the data come back through the
 * catcher, which marks the preview dirty and calls ReadBack. ReadBack sets the controls from the
 * filters with FReading set, so that this does not write to the filters again, and ends in
 * UpdatePreview. Rendering needs data, a visible page and FDirty.
 */
#include "ui/FEffectEditor.h"

#include "framework/controls/Exspined.h"
#include "framework/controls/UColGrid.h"
#include "imaging/UImageData.h"
#include "imaging/UImageFilter.h"
#include "ui/FColorSpec.h"
#include "ui/FPropertyFrame.h"
#include "ui/UBroadcastCatcher.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace pemtrix {

namespace {
// The index is the button id handed to BlurCountOfFocus, and FocusOfBlurCount must give an index
// into the same order.
const char* const kFocusNames[kFocusChoices] = {"ソフト強",   "ソフト中",   "ソフト弱",  "なし",
                                                "シャープ弱", "シャープ中", "シャープ強"};
// The index is cast to TMonotoneChoice, so the order of the names must follow that enum.
const char* const kMonotoneNames[4] = {"なし", "白黒", "セピア", "指定色"};
// Red sits in the lowest byte of a TColor and blue in the third: 0x0000FF gives QColor(255, 0, 0).
QColor Q(TColor c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
} // namespace

TfrmEffectEditor::TfrmEffectEditor(QWidget* Parent) : QWidget(Parent) {
    setObjectName("frmEffectEditor");
    FCatcher = std::make_unique<TBroadcastCatcher>();
    FCatcher->SetGUID("{1153AE63-523C-11D3-AD37-00500463098A}");
    // FDirty must be set before ReadBack, because the UpdatePreview at its end returns at once
    // when nothing is dirty.
    FCatcher->OnCatch = [this](TObject*) {
        FDirty = true;
        ReadBack();
    };
    auto* g = new QGridLayout(this);
    auto* focus = new QGroupBox("フォーカス", this);
    focus->setObjectName("rgBlur");
    auto* fl = new QVBoxLayout(focus);
    auto* focusGroup = new QButtonGroup(focus);
    for (int i = 0; i < kFocusChoices; ++i) {
        FFocus[size_t(i)] = new QRadioButton(QString::fromUtf8(kFocusNames[i]), focus);
        focusGroup->addButton(FFocus[size_t(i)], i);
        fl->addWidget(FFocus[size_t(i)]);
    }
    // idClicked follows clicks and not setChecked, so the check marks set in ReadBack do not come
    // through here.
    QObject::connect(focusGroup, &QButtonGroup::idClicked, this, [this](int i) {
        if (FData && !FReading) FData->BlurFilter()->SetBlurCount(BlurCountOfFocus(i));
    });
    g->addWidget(focus, 0, 0, 3, 1);
    // The spare height goes to row 2, below the two light boxes, so that they keep their height
    // beside the taller preview.
    g->setRowStretch(2, 1);
    const char* lightNames[2] = {"明るさ", "コントラスト"};
    const char* barNames[2] = {"tbBrightness", "tbContrast"};
    const char* editNames[2] = {"seBrightness", "seContrast"};
    for (int w = 0; w < 2; ++w) {
        auto* box = new QGroupBox(QString::fromUtf8(lightNames[w]), this);
        auto* bl = new QHBoxLayout(box);
        FBars[size_t(w)] = new QSlider(Qt::Horizontal, box);
        FBars[size_t(w)]->setObjectName(barNames[w]);
        FBars[size_t(w)]->setRange(-100, 100);
        FBars[size_t(w)]->setPageStep(10);
        FBars[size_t(w)]->setTickInterval(10);
        FBars[size_t(w)]->setTickPosition(QSlider::TicksBelow);
        FBars[size_t(w)]->setMinimumWidth(160);
        FEdits[size_t(w)] = NewSpinEdit(box, editNames[w], -100, 100, 1, 1);
        bl->addWidget(FBars[size_t(w)], 1);
        bl->addWidget(FEdits[size_t(w)]);
        bl->addWidget(NewLabel(box, std::string(editNames[w]) + "Unit", "%"));
        g->addWidget(box, w, 1);
        // The slider never writes to the filter itself; it passes its value to the edit, whose
        // OnChange does. The comparison ends the circle between the two, and an invalid text in
        // the edit counts as different, so moving the slider replaces it.
        QObject::connect(FBars[size_t(w)], &QSlider::valueChanged, this, [this, w](int v) {
            if (FieldValue(FEdits[size_t(w)]) != v || FEdits[size_t(w)]->IsInvalidValue())
                FEdits[size_t(w)]->SetValue(v);
        });
        FEdits[size_t(w)]->OnChange = [this, w](TObject*) { LightChanged(w); };
    }
    auto* mono = new QGroupBox("単色効果", this);
    mono->setObjectName("rgMonotone");
    auto* ml = new QHBoxLayout(mono);
    auto* monoGroup = new QButtonGroup(mono);
    for (int i = 0; i < 4; ++i) {
        FMonotone[size_t(i)] = new QRadioButton(QString::fromUtf8(kMonotoneNames[i]), mono);
        monoGroup->addButton(FMonotone[size_t(i)], i);
        ml->addWidget(FMonotone[size_t(i)]);
    }
    FColorButton = new QToolButton(mono);
    FColorButton->setObjectName("btnColor");
    FColorButton->setText("色");
    FColorButton->setCheckable(true);
    FColorButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ml->addWidget(FColorButton);
    QObject::connect(monoGroup, &QButtonGroup::idClicked, this, [this](int i) { MonotoneClicked(i); });
    // The popup is shared, so mode, colour and both callbacks are set again at each opening. A
    // click toggles the checkable button, hence the explicit setChecked(true) that keeps it
    // pressed until a colour is chosen or the popup is cancelled.
    QObject::connect(FColorButton, &QToolButton::clicked, this, [this] {
        TfrmColorGrid* popup = SharedColorPopup();
        popup->SetMode(0);
        popup->SetSelectedColor(FCustom);
        FColorButton->setChecked(true);
        popup->OnColorChosen = [this, popup](TObject*) { CustomColorChosen(popup->SelectedColor()); };
        popup->OnCancel = [this](TObject*) { FColorButton->setChecked(false); };
        popup->move(FColorButton->mapToGlobal(QPoint(0, FColorButton->height())));
        popup->show();
    });
    g->addWidget(mono, 3, 0, 1, 3);
    FPanel = new QLabel(this);
    FPanel->setObjectName("ipEffect");
    FPanel->setAlignment(Qt::AlignCenter);
    FPanel->setMinimumSize(240, 180);
    g->addWidget(FPanel, 0, 2, 3, 1);
    g->setColumnStretch(2, 1);
    FMonotone[0]->setChecked(true);
    FFocus[3]->setChecked(true);
    ShowCustomSwatch();
}

// Defined here because the header only declares TBroadcastCatcher, and its unique_ptr needs the
// complete type to delete it.
TfrmEffectEditor::~TfrmEffectEditor() = default;

// The page keeps a plain pointer and does not delete the data. The preview is invalidated and
// marked dirty before ReadBack, which then draws from the new data.
void TfrmEffectEditor::SetImageData(TImageData* Data) {
    FData = Data;
    FCatcher->Listen(Data);
    FPreview.Invalidate();
    FDirty = true;
    ReadBack();
}

bool TfrmEffectEditor::CanApply() const {
    if (!FData || FData->IsEmpty()) return false;
    return FData->BlurFilter()->CanApply(FData->Picture());
}

void TfrmEffectEditor::ReadBack() {
    if (!FData) return;
    FReading = true;
    FFocus[size_t(FocusOfBlurCount(FData->BlurFilter()->BlurCount()))]->setChecked(true);
    const int light[2] = {FData->LightFilter()->Brightness(), FData->LightFilter()->Contrast()};
    for (int w = 0; w < 2; ++w) {
        // The edit is set before the slider, so that for a value from -100 to 100 the slider's
        // valueChanged finds the same number there and stops.
        FEdits[size_t(w)]->SetValue(light[w]);
        FBars[size_t(w)]->setValue(std::clamp(light[w], -100, 100));
    }
    // The checked button is read before line-up with the filter changes it, as it is one of the
    // inputs of MonotoneChoiceOf; mcNone stands when no button is checked.
    TMonotoneChoice current = mcNone;
    for (int i = 0; i < 4; ++i)
        if (FMonotone[size_t(i)]->isChecked()) current = TMonotoneChoice(i);
    const TMonotoneChoice choice = MonotoneChoiceOf(FData->MonotoneFilter()->RefColor(), current, FCustom);
    FMonotone[size_t(choice)]->setChecked(true);
    FColorButton->setEnabled(choice == mcCustom);
    ShowCustomSwatch();
    FReading = false;
    UpdatePreview();
}

void TfrmEffectEditor::LightChanged(int Which) {
    TExSpinEdit* e = FEdits[size_t(Which)];
    // An invalid text leaves the filter at its last value.
    if (FReading || !FData || e->IsInvalidValue()) return;
    const int v = e->Value();
    if (Which == 0)
        FData->LightFilter()->SetBrightness(v);
    else
        FData->LightFilter()->SetContrast(v);
    // Typing 25 sets the filter and then the slider to 25; the slider's handler finds 25 in the
    // edit and the exchange ends.
    if (FBars[size_t(Which)]->value() != v) FBars[size_t(Which)]->setValue(v);
}

void TfrmEffectEditor::MonotoneClicked(int Choice) {
    FColorButton->setEnabled(Choice == mcCustom);
    if (FData && !FReading)
        FData->MonotoneFilter()->SetRefColor(MonotoneColorOf(TMonotoneChoice(Choice), FCustom));
}

// FCustom is stored before the filter is changed, because a ReadBack started by that change
// compares the filter's colour using FCustom.
void TfrmEffectEditor::CustomColorChosen(TColor Color) {
    FCustom = Color;
    ShowCustomSwatch();
    FColorButton->setChecked(false);
    if (FData) FData->MonotoneFilter()->SetRefColor(Color);
}

void TfrmEffectEditor::ShowCustomSwatch() {
    QPixmap swatch(17, 15);
    swatch.fill(Q(FCustom));
    QPainter p(&swatch);
    p.setPen(Qt::black);
    // A one-pixel outline reaches x + width and y + height, so 16 and 14 frame the 17 by 15 pixmap
    // exactly.
    p.drawRect(0, 0, 16, 14);
    p.end();
    FColorButton->setIcon(swatch);
}

// While the page is hidden FDirty stays set and no rendering is done. A null image clears the
// panel.
void TfrmEffectEditor::UpdatePreview() {
    if (!FDirty || !isVisible() || !FData) return;
    FDirty = false;
    const QImage img = FPreview.Render(FData, FPanel->contentsRect().size());
    FPanel->setPixmap(img.isNull() ? QPixmap() : QPixmap::fromImage(img));
}

void TfrmEffectEditor::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    FDirty = true;
    UpdatePreview();
}

// The preview is rendered to the panel's size, so a new size needs a new rendering.
void TfrmEffectEditor::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    FDirty = true;
    UpdatePreview();
}

} // namespace pemtrix
