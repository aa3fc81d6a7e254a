/*
 * Edits one bar-code object in a tabbed form with a live preview. LoadFromObject fills the
 * controls and a private copy from the object, and the handlers then push edits to that copy, so
 * the object stays as it was until StoreToObject reads the controls back into it. FLoading holds
 * off the text, font and tick handlers while the controls are being filled. One validity test on
 * the typed code serves both the preview and CheckInput.
 */
#include "ui/FJANCodeProperty.h"

#include "document/TextUtil.h"
#include "document/UJANCode.h"
#include "document/objects/ULOJANCode.h"
#include "framework/UAppFrame.h"
#include "ui/FColorSpec.h"
#include "ui/FPosition.h"
#include "ui/FTransformProperty.h"
#include "ui/UObjectPreview.h"
#include "ui/UPropertyRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace pemtrix {

namespace {
const char* const kMemory = "JANCodeProperty";
} // namespace

TfrmJANCodeProperty::TfrmJANCodeProperty(QWidget* Parent)
    : TPropertyForm(Parent, "frmJANCodeProperty", "JANコードの編集・設定") {
    HelpContext = 5025;
    KeyPreview = true;
    FCopy = std::make_unique<TLOJANCode>(nullptr);
    QWidget* code = AddPage("JANコード", "tsJANCode");
    auto* cl = new QGridLayout(code);
    auto* box = new QGroupBox("JANコード(&J)", code);
    auto* bl = new QVBoxLayout(box);
    FCode = new QLineEdit(box);
    FCode->setObjectName("edtJANCode");
    FCode->setMaxLength(13);
    FCode->setAttribute(Qt::WA_InputMethodEnabled, false);
    FCode->setToolTip("8桁または13桁のJANコードを入力します");
    bl->addWidget(FCode);
    cl->addWidget(box, 0, 0, 1, 2);
    FFontName = new QComboBox(code);
    FFontName->setObjectName("cmbFontName");
    FFontSize = new QComboBox(code);
    FFontSize->setObjectName("cmbFontSize");
    FFontSize->setEditable(true);
    for (const char* s : kFontSizeItems) FFontSize->addItem(s);
    cl->addWidget(FFontName, 1, 0);
    cl->addWidget(FFontSize, 1, 1);
    FShowNum = new QCheckBox("数字表示(&N)", code);
    FShowNum->setObjectName("chkShowNum");
    FShowFrame = new QCheckBox("枠線表示(&R)", code);
    FShowFrame->setObjectName("chkShowFrame");
    FShowNum->setChecked(true);
    FShowFrame->setChecked(true);
    cl->addWidget(FShowNum, 2, 0);
    cl->addWidget(FShowFrame, 2, 1);
    cl->setRowStretch(3, 1);
    QWidget* color = AddPage("文字色", "tsColor");
    FColor = new TfrmColorSpec(this);
    DockPage(color, FColor);
    QWidget* pos = AddPage("位置", "tsPosition");
    FPosition = new TfrmPosition(this);
    DockPage(pos, FPosition);
    FPosition->OnPositionChange = [this](TfrmPosition*) { PositionChanged(); };
    FTrueSize = AddPreview(this, FPreview, [this] { UpdatePreview(); });

    // Connected after the size list and the initial ticks are set, so that filling them above does
    // not run these handlers.
    QObject::connect(FCode, &QLineEdit::textChanged, this, [this] { CodeChanged(); });
    QObject::connect(FFontName, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (FLoading || name.isEmpty()) return;
        FCopy->Font()->SetName(name.toStdString());
        FCopy->SetFont(FCopy->Font());
    });
    QObject::connect(FFontSize, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (FLoading) return;
        FCopy->Font()->SetSize(FontSizeOfText(text.toStdString()));
        FCopy->SetFont(FCopy->Font());
    });
    QObject::connect(FShowNum, &QCheckBox::toggled, this, [this](bool on) {
        if (!FLoading) FCopy->SetShowNumber(on);
    });
    QObject::connect(FShowFrame, &QCheckBox::toggled, this, [this](bool on) {
        if (!FLoading) FCopy->SetShowFrame(on);
    });
    FColor->OnSpecChange = [this](TColorSpec* s) {
        FCopy->Font()->SetColor(s->Color());
        FCopy->SetFont(FCopy->Font());
    };
    SetPageIndex(RememberedPage(kMemory));
    FinishSetup();
}

TfrmJANCodeProperty::~TfrmJANCodeProperty() {
    RememberPage(kMemory, PageIndex());
    // FCopy goes with the members right after this body, while child widgets live on until the
    // QWidget base destructor, so the preview lets go of the copy first.
    FPreview->Detach();
}

// Tests the raw text, while CodeChanged and StoreToObject pass it through JanNormalize. The copy
// can thus hold a normalised code while the preview is told that the input is not valid.
bool TfrmJANCodeProperty::IsCodeValid() const {
    return IsJANCodeValid(FCode->text().toStdString());
}

void TfrmJANCodeProperty::CodeChanged() {
    if (FLoading) return;
    FCopy->SetJANCode(JanNormalize(FCode->text().toStdString()));
    UpdatePreview();
}

void TfrmJANCodeProperty::PositionChanged() {
    ApplyPositionBounds(FCopy.get(), FPosition->GetInfo());
}

void TfrmJANCodeProperty::UpdatePreview() {
    FPreview->Refresh(false, FTrueSize->isChecked(), IsCodeValid());
}

void TfrmJANCodeProperty::LoadFromObject(TLabelObject* Obj) {
    auto* j = dynamic_cast<TLOJANCode*>(Obj);
    if (!j) return;
    FLoading = true;
    FCopy->Assign(j);
    FColor->SetSolidColor(j->Font()->Color());
    FPosition->SetInfo(ReadPositionInfo(j));
    // Only the copy is turned to 0. The position page took its values from the object itself, so
    // the real angle is still there for StoreToObject.
    FCopy->SetAngle(0);
    TStringList names;
    GetUsableFontNames(&names);
    FFontName->clear();
    for (int i = 0; i < names.Count(); ++i) FFontName->addItem(QString::fromStdString(names.Strings(i)));
    FCode->setText(QString::fromStdString(j->JANCode()));
    FShowNum->setChecked(j->ShowNumber());
    FShowFrame->setChecked(j->ShowFrame());
    // A font missing from the list gives index -1 and an empty current text. StoreToObject takes
    // an empty name as "keep the object's own font".
    FFontName->setCurrentIndex(FFontName->findText(QString::fromStdString(j->Font()->Name())));
    FFontName->setEditText(QString::fromStdString(j->Font()->Name()));
    FFontSize->setEditText(QString::number(j->Font()->Size()));
    FLoading = false;
    // An object without a parent is taken as a new one: it starts on the first page whatever page
    // was remembered, and its size cannot be edited.
    if (!j->Parent()) {
        setWindowTitle("JANｺｰﾄﾞの追加");
        SetPageIndex(0);
        FPosition->EnableSize(false);
    }
    FPreview->Attach(FCopy.get(), [this] { UpdatePreview(); });
    UpdatePreview();
}

bool TfrmJANCodeProperty::CheckInput() {
    if (IsCodeValid()) return true;
    AppMessageBox("JANコードが正しくありません。", {bkYes}, 0, -1);
    return false;
}

void TfrmJANCodeProperty::StoreToObject(TLabelObject* Obj) {
    auto* j = dynamic_cast<TLOJANCode*>(Obj);
    if (!j) return;
    j->SetJANCode(JanNormalize(FCode->text().toStdString()));
    j->SetShowNumber(FShowNum->isChecked());
    j->SetShowFrame(FShowFrame->isChecked());
    WritePositionInfo(j, FPosition->GetInfo());
    TPointBasedFont font;
    // Starts from the object's present font, so attributes without a control here survive the
    // edit.
    font.Assign(*j->Font());
    font.SetColor(FColor->GetSolidColor());
    const std::string name = FFontName->currentText().toStdString();
    if (!name.empty()) font.SetName(name);
    // A size text that does not parse leaves the old size in place.
    if (const auto size = ParseFontSize(FFontSize->currentText().toStdString())) font.SetSize(*size);
    // Asked after the name is settled, since the charset depends on the final font.
    font.SetCharset(GetFontCharset(font.Name()));
    j->SetFont(&font);
}

bool TDOJANCodeEditor::Edit(TLabelObject* Obj, bool& Cancelled) {
    return EditInDialog<TLOJANCode, TfrmJANCodeProperty>(Obj, Cancelled, PropertyDialogOwner);
}

} // namespace pemtrix
