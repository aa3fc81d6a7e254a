/*
 * Builds the controls for a text's format and ties each to a handler that writes its one property
 * into the text given to LoadFromText. Until a text is loaded the handlers leave everything alone,
 * and FLoading mutes them while LoadFromText sets the controls from the text. The two colours take
 * a longer way: a button opens the shared colour popup, whose answer comes back through
 * ColorChosen. The outline controls follow the outline check box, in code as well as by click.
 */
#include "ui/FTransformProperty.h"

#include "document/TextUtil.h"
#include "document/objects/ULOText.h"
#include "framework/controls/Exspined.h"
#include "framework/controls/UColGrid.h"
#include "ui/FColorSpec.h"
#include "ui/FPropertyFrame.h"
#include "ui/UCDDFile.h"
#include "ui/UPropertyRules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <charconv>

namespace pemtrix {

// Only suggestions, since the size box is editable and takes other numbers too. The length is
// repeated in the header's declaration and in loops over the list, so change both together.
const char* const kFontSizeItems[17] = {"8",  "9",  "10", "11", "12", "14", "16", "18", "20",
                                        "22", "24", "26", "28", "32", "36", "48", "72"};

// Trims spaces at both ends, then demands that the number fill the rest: " 12 " gives 12, while
// "12pt", "10.5", an empty text and 99999999999, which overflows, give none. No range is applied
// here, and a minus sign is accepted.
std::optional<int> ParseFontSize(const std::string& Text) {
    int v = 0;
    const char* b = Text.data();
    const char* e = b + Text.size();
    while (b < e && *b == ' ') ++b;
    while (e > b && e[-1] == ' ') --e;
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e || b == e) return std::nullopt;
    return v;
}

namespace {
// Takes the lowest byte as red, the next as green and the third as blue: 0x0080FF becomes red 255,
// green 128, blue 0. Higher bits are dropped.
QColor Q(int c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
// The position in this list is the index that CharSpacingOfIndex and LineSpacingOfIndex receive,
// so the order matters.
const char* const kSpacingItems[5] = {"もっと狭く", "狭く", "普通", "広く", "もっと広く"};
} // namespace

TfrmTransformProperty::TfrmTransformProperty(QWidget* Parent) : QWidget(Parent) {
    setObjectName("frmTransformProperty");
    FPatterns = std::make_unique<TCDDFile>();
    auto* g = new QGridLayout(this);
    FFontName = new QComboBox(this);
    FFontName->setObjectName("cmbFontName");
    FFontSize = new QComboBox(this);
    FFontSize->setObjectName("cmbFontSize");
    FFontSize->setEditable(true);
    for (const char* s : kFontSizeItems) FFontSize->addItem(s);
    g->addWidget(FFontName, 0, 0, 1, 3);
    g->addWidget(FFontSize, 0, 3);
    auto* styles = new QHBoxLayout;
    const char* styleNames[4] = {"btnBold", "btnItalic", "btnUnderline", "btnStrikeOut"};
    const char* styleText[4] = {"B", "I", "U", "S"};
    for (int t = 0; t < 4; ++t) {
        auto* b = new QToolButton(this);
        b->setObjectName(styleNames[t]);
        b->setText(styleText[t]);
        b->setCheckable(true);
        QObject::connect(b, &QToolButton::toggled, this, [this, t](bool down) {
            if (FLoading || !FText) return;
            // Button t stands for bit 1 << t, and the mask keeps just these four bits. With style
            // 5, pressing button 1 gives 5 | 2 = 7; releasing button 2 then gives 7 & ~4 = 3.
            TFontStyles s = FText->Font()->Style() & 0x0F;
            s = down ? TFontStyles(s | (1 << t)) : TFontStyles(s & ~(1 << t));
            FText->Font()->SetStyle(s);
            // The font is changed in place and then passed through SetFont, so the text object is
            // told about it. The name and size handlers do the same.
            FText->SetFont(FText->Font());
        });
        FStyle[size_t(t)] = b;
        styles->addWidget(b);
    }
    styles->addSpacing(8);
    auto* alignGroup = new QButtonGroup(this);
    const char* alignNames[4] = {"btnLeftAlign", "btnCentering", "btnRightAlign", "btnEquality"};
    const char* alignText[4] = {"左", "中", "右", "均"};
    for (int a = 0; a < 4; ++a) {
        auto* b = new QToolButton(this);
        b->setObjectName(alignNames[a]);
        b->setText(QString::fromUtf8(alignText[a]));
        b->setCheckable(true);
        // Group ids run from 4 to 7 for alignments 0 to 3; the handler below subtracts the 4
        // again. Both offsets must stay equal.
        alignGroup->addButton(b, a + 4);
        FAlign[size_t(a)] = b;
        styles->addWidget(b);
    }
    styles->addStretch(1);
    g->addLayout(styles, 1, 0, 1, 4);
    // idClicked comes from clicks and not from setChecked, so loading does not set it off.
    QObject::connect(alignGroup, &QButtonGroup::idClicked, this, [this](int tag) {
        if (!FLoading && FText) FText->SetAlign(tag - 4);
    });
    FCharSpace = new QComboBox(this);
    FCharSpace->setObjectName("cmbCharSpace");
    FLineSpace = new QComboBox(this);
    FLineSpace->setObjectName("cmbLineSpace");
    for (QComboBox* c : {FCharSpace, FLineSpace})
        for (const char* s : kSpacingItems) c->addItem(QString::fromUtf8(s));
    g->addWidget(NewLabel(this, "lblCharSpace", "字間", FCharSpace), 2, 0);
    g->addWidget(FCharSpace, 2, 1);
    g->addWidget(NewLabel(this, "lblLineSpace", "行間", FLineSpace), 2, 2);
    g->addWidget(FLineSpace, 2, 3);
    FVertical = new QCheckBox("縦書き", this);
    FVertical->setObjectName("cbVertical");
    FAutoSize = new QCheckBox("文字枠自動調整", this);
    FAutoSize->setObjectName("cbAutoSize");
    g->addWidget(FVertical, 3, 0, 1, 2);
    g->addWidget(FAutoSize, 3, 2, 1, 2);
    FFontColor = new QToolButton(this);
    FFontColor->setObjectName("btnFontColor");
    FOutlineColor = new QToolButton(this);
    FOutlineColor->setObjectName("btnOutLineColor");
    for (QToolButton* b : {FFontColor, FOutlineColor}) {
        b->setText("■");
        b->setCheckable(true);
    }
    FOutline = new QCheckBox("縁取りを付ける", this);
    FOutline->setObjectName("cbOutLine");
    FOutlineWidth = NewSpinEdit(this, "spnOutline", 1, 999, 1, 10, 1);
    FColorLabel = NewLabel(this, "lblOutlineColor", "色");
    FWidthLabel = NewLabel(this, "lblOutlineWidth", "太さ", FOutlineWidth);
    FUnitLabel = NewLabel(this, "lblOutlineUnit", "mm");
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(NewLabel(this, "lblFontColor", "文字色"));
    colorRow->addWidget(FFontColor);
    colorRow->addSpacing(12);
    colorRow->addWidget(FOutline);
    colorRow->addWidget(FColorLabel);
    colorRow->addWidget(FOutlineColor);
    colorRow->addWidget(FWidthLabel);
    colorRow->addWidget(FOutlineWidth);
    colorRow->addWidget(FUnitLabel);
    colorRow->addStretch(1);
    g->addLayout(colorRow, 4, 0, 1, 4);
    g->setRowStretch(5, 1);

    QObject::connect(FFontName, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        // An empty name means that no font is selected, and the text then keeps the font it has.
        if (FLoading || !FText || name.isEmpty()) return;
        FText->Font()->SetName(name.toStdString());
        FText->SetFont(FText->Font());
    });
    // Fires at every keystroke: typing 12 sets size 1 and then 12. Text that is not a whole
    // number, such as an emptied box, sets 10.
    QObject::connect(FFontSize, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (FLoading || !FText) return;
        FText->Font()->SetSize(FontSizeOfText(text.toStdString()));
        FText->SetFont(FText->Font());
    });
    QObject::connect(FCharSpace, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!FLoading && FText) FText->SetCharSpacing(CharSpacingOfIndex(i));
    });
    QObject::connect(FLineSpace, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!FLoading && FText) FText->SetLineSpacing(LineSpacingOfIndex(i));
    });
    QObject::connect(FVertical, &QCheckBox::toggled, this, [this](bool on) {
        if (!FLoading && FText) FText->SetVertical(on);
    });
    QObject::connect(FAutoSize, &QCheckBox::toggled, this, [this](bool on) {
        if (FLoading || !FText) return;
        FText->SetAutoSize(on);
        FText->Changed();
    });
    // The enabling is updated outside the guard, because it must follow the check box during
    // loading too.
    QObject::connect(FOutline, &QCheckBox::toggled, this, [this](bool on) {
        if (!FLoading && FText) FText->SetOutline(on);
        UpdateOutlineControls();
    });
    FOutlineWidth->OnChange = [this](TObject*) {
        // A width counts only while the outline is on and the entry is valid; otherwise the text
        // keeps its last width.
        if (FLoading || !FText || !FText->Outline() || FOutlineWidth->IsInvalidValue()) return;
        FText->SetOutLineWidth(FOutlineWidth->Value());
    };
    QObject::connect(FFontColor, &QToolButton::clicked, this, [this] { OpenPopup(FFontColor, false); });
    QObject::connect(FOutlineColor, &QToolButton::clicked, this, [this] { OpenPopup(FOutlineColor, true); });
    // Gives the outline controls their disabled look before any text is loaded.
    UpdateOutlineControls();
}

TfrmTransformProperty::~TfrmTransformProperty() = default;

void TfrmTransformProperty::LoadFromText(TLOText* T) {
    FText = T;
    // Setting the controls below emits their change signals. Without this flag the handlers would
    // write back into T while it is still being read.
    FLoading = true;
    T->CoonsDistortion()->Clear();
    T->SetHanToZen(false);
    T->SetMinusExc(false);
    T->SetNumToKnj(false);
    for (int a = 0; a < 4; ++a) FAlign[size_t(a)]->setChecked(T->Align() == a);
    FVertical->setChecked(T->Vertical());
    FCharSpace->setCurrentIndex(IndexOfCharSpacing(T->CharSpacing()));
    FLineSpace->setCurrentIndex(IndexOfLineSpacing(T->LineSpacing()));
    // The handlers are muted, so the listed spacing that the box now shows has to be written to
    // the text here. Otherwise an unlisted spacing would stay in the text while the box showed
    // another.
    T->SetCharSpacing(CharSpacingOfIndex(FCharSpace->currentIndex()));
    T->SetLineSpacing(LineSpacingOfIndex(FLineSpace->currentIndex()));
    TStringList names;
    GetUsableFontNames(&names);
    // Emptied first so that a second load does not list the fonts twice.
    FFontName->clear();
    for (int i = 0; i < names.Count(); ++i) FFontName->addItem(QString::fromStdString(names.Strings(i)));
    FFontName->setEditText(QString::fromStdString(T->Font()->Name()));
    // A font that is not installed gives -1 and leaves nothing selected; the text keeps its name
    // because the handler is muted.
    FFontName->setCurrentIndex(FFontName->findText(QString::fromStdString(T->Font()->Name())));
    FFontSize->setEditText(QString::number(T->Font()->Size()));
    const TFontStyles style = T->Font()->Style();
    for (int t = 0; t < 4; ++t) FStyle[size_t(t)]->setChecked(style & (1 << t));
    FOutline->setChecked(T->Outline());
    FOutlineWidth->SetValue(T->OutLineWidth());
    ShowButtonColor(FFontColor, T->TextColor()->Color());
    ShowButtonColor(FOutlineColor, T->OutlineColor()->Color());
    FAutoSize->setChecked(T->AutoSize());
    FPatternIndex = FPatterns->IndexOfPattern(T->CoonsDistortion()); // empty now: -1
    FLoading = false;
    UpdateOutlineControls();
}

// Reads the check box and not the text, so it also works before a text is loaded. The labels are
// only recoloured, grey when off, and are not disabled.
void TfrmTransformProperty::UpdateOutlineControls() {
    const bool on = FOutline->isChecked();
    FOutlineColor->setEnabled(on);
    FOutlineWidth->setEnabled(on);
    for (QLabel* l : {FColorLabel, FWidthLabel, FUnitLabel}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, on ? QColor(0, 0, 0) : QColor(0x80, 0x80, 0x80));
        l->setPalette(p);
    }
}

// The button's caption is a filled square, so the text colour of its palette serves as the colour
// sample. The plain number is kept as a property beside it.
void TfrmTransformProperty::ShowButtonColor(QToolButton* Button, int Color) {
    QPalette p = Button->palette();
    p.setColor(QPalette::ButtonText, Q(Color));
    Button->setPalette(p);
    Button->setProperty("shownColor", Color);
}

void TfrmTransformProperty::OpenPopup(QToolButton* Button, bool Outline) {
    if (!FText) return;
    TfrmColorGrid* popup = SharedColorPopup();
    popup->SetMode(0);
    popup->SetSelectedColor(Outline ? FText->OutlineColor()->Color() : FText->TextColor()->Color());
    // The click has already toggled the checkable button, perhaps to up. This holds it down until
    // a colour is chosen or the popup is cancelled.
    Button->setChecked(true);
    // The popup is shared, so each opening replaces both handlers. Outline is captured by value to
    // remember which of the two colours this opening is for.
    popup->OnColorChosen = [this, popup, Outline](TObject*) { ColorChosen(Outline, popup->SelectedColor()); };
    popup->OnCancel = [this](TObject*) {
        FFontColor->setChecked(false);
        FOutlineColor->setChecked(false);
    };
    // Places the popup's top left corner at the button's lower left corner, in screen coordinates.
    popup->move(Button->mapToGlobal(QPoint(0, Button->height())));
    popup->show();
}

void TfrmTransformProperty::ColorChosen(bool Outline, int Color) {
    if (!FText) return;
    TColorSpec* spec = Outline ? FText->OutlineColor() : FText->TextColor();
    // Changes only the colour in a copy of the current spec, so the other settings that Assign
    // takes over are kept, and hands the result to the text through its setter.
    TColorSpec copy;
    copy.Assign(spec);
    copy.SetColor(Color);
    if (Outline)
        FText->SetOutlineColor(&copy);
    else
        FText->SetTextColor(&copy);
    ShowButtonColor(Outline ? FOutlineColor : FFontColor, Color);
    // Raises both buttons, since only one popup serves them and it is done now.
    FFontColor->setChecked(false);
    FOutlineColor->setChecked(false);
}

} // namespace pemtrix
