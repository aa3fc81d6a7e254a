/*
 * Edits one text object through a working copy that the dialog's pages share. LoadFromObject fills
 * the copy first and then hands it to the format page, the text box and the preview, which all
 * keep pointing at it. Edits go straight into the copy while the user works. StoreToObject then
 * writes the position, text and format to the real object, and sizes it last.
 */
#include "ui/FTextProperty.h"

#include "document/objects/ULOText.h"
#include "framework/UAppFrame.h"
#include "ui/FPosition.h"
#include "ui/FTransformProperty.h"
#include "ui/UObjectPreview.h"
#include "ui/UPropertyRules.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace pemtrix {

namespace {
// The destructor saves the page index under this key and the constructor reads it back, so both
// must use the same one.
const char* const kMemory = "TextProperty";
}

TfrmTextEdit::TfrmTextEdit(QWidget* Parent) : QWidget(Parent) {
    setObjectName("frmTextEdit");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName("memText");
    FMemo->setFrameStyle(QFrame::NoFrame);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    l->addWidget(FMemo);
    QObject::connect(FMemo, &QPlainTextEdit::textChanged, this, [this] { memTextChange(); });
}

// Keeps T for later edits without owning it, so T must outlive the typing in this box. Field 0 is
// selected before the lines are read, just as memTextChange selects it before writing them.
void TfrmTextEdit::LoadFromText(TLOText* T) {
    FText = T;
    T->SetFieldNo(0);
    QStringList lines;
    for (int i = 0; i < T->Text()->Count(); ++i) lines << QString::fromStdString(T->Text()->Strings(i));
    FMemo->setPlainText(lines.join('\n'));
    // Set only after setPlainText, whose textChanged signal on the first load thus finds the flag
    // still false and writes nothing back.
    FLoaded = true;
}

std::string TfrmTextEdit::TextValue() const {
    return FMemo->toPlainText().toStdString();
}

// Runs at every change of the box and replaces the whole line list, not just the edited line.
void TfrmTextEdit::memTextChange() {
    if (!FLoaded || !FText) return;
    TStringList lines;
    lines.SetText(TextValue());
    FText->SetFieldNo(0);
    FText->SetText(&lines);
}

bool TfrmTextEdit::HasText() const {
    return !FMemo->toPlainText().isEmpty();
}

void TfrmTextEdit::FocusText() {
    FMemo->setFocus();
}

TfrmTextProperty::TfrmTextProperty(QWidget* Parent)
    : TPropertyForm(Parent, "frmTextProperty", "文字の編集・設定") {
    HelpContext = 5004;
    KeyPreview = true;
    QWidget* text = AddPage("文字", "tsText");
    for (const char* t : {"色/縁取り", "変形", "影", "縁取り"}) AddPage(t, "");
    QWidget* pos = AddPage("位置", "tsPosition");
    // The text page is 0, the four empty pages are 1 to 4 and the position page is 5, so only the
    // text tab stays visible. A page added or removed above shifts these numbers.
    for (int i = 1; i <= 5; ++i) HideTab(i);
    // Created without an owner, so the unique_ptr alone deletes it.
    FCopy = std::make_unique<TLOText>(nullptr);
    auto* l = new QVBoxLayout(text);
    FEdit = new TfrmTextEdit(text);
    FEdit->setMinimumHeight(90);
    l->addWidget(FEdit, 1);
    FFormat = new TfrmTransformProperty(text);
    l->addWidget(FFormat);
    FPreview = new TObjectPreview(text);
    l->addWidget(FPreview, 1);
    FTrueSize = new QCheckBox("実際の大きさで表示する", text);
    FTrueSize->setObjectName("chkShowTrueSize");
    l->addWidget(FTrueSize);
    FPosition = new TfrmPosition(this);
    DockPage(pos, FPosition);
    FPosition->OnPositionChange = [this](TfrmPosition*) { PositionChanged(); };
    SetPageIndex(RememberedPage(kMemory));
    FinishSetup();
}

// The preview is a child widget, which the base class deletes only after FCopy is gone. It has to
// let go of the copy here, while the copy still exists.
TfrmTextProperty::~TfrmTextProperty() {
    RememberPage(kMemory, PageIndex());
    FPreview->Detach();
}

void TfrmTextProperty::LoadFromObject(TLabelObject* Obj) {
    auto* t = dynamic_cast<TLOText*>(Obj);
    if (!t) return;
    FCopy->Assign(t);
    FFormat->LoadFromText(FCopy.get());
    FEdit->LoadFromText(FCopy.get());
    // The position is read from the object itself, so the resets below do not reach the position
    // page. The copy gets plain values for the preview, and StoreToObject does not copy these
    // three back from it.
    FPosition->SetInfo(ReadPositionInfo(t));
    FCopy->SetAngle(0);
    FCopy->SetBlendRatio(100);
    FCopy->SetBulge(0);
    // A text without a parent counts as new: it gets the title for adding, and the text page
    // replaces the remembered one.
    if (!t->Parent()) {
        setWindowTitle("文字の追加");
        SetPageIndex(0);
    }
    FPreview->Attach(FCopy.get(), [this] { UpdatePreview(); });
    UpdatePreview();
}

void TfrmTextProperty::UpdatePreview() {
    FPreview->Refresh(FCopy->AutoSize(), FTrueSize->isChecked(), FCopy->Text()->Count() > 0);
}

// Applies the bounds to the copy alone; the object gets its position in StoreToObject.
void TfrmTextProperty::PositionChanged() {
    ApplyPositionBounds(FCopy.get(), FPosition->GetInfo());
}

// Any character passes, even a single space or line break. The text page is brought up before the
// message so that the user sees the empty box.
bool TfrmTextProperty::CheckInput() {
    if (FEdit->HasText()) return true;
    SetPageIndex(0);
    AppInform("文字が入力されていません");
    return false;
}

// True for the multi-line box, where Enter has to start a new line.
bool TfrmTextProperty::KeepsEnter(QWidget* Focus) const {
    return qobject_cast<QPlainTextEdit*>(Focus) != nullptr;
}

void TfrmTextProperty::showEvent(QShowEvent* Event) {
    TPropertyForm::showEvent(Event);
    if (PageIndex() == 0) FEdit->FocusText();
}

void StoreTextFormat(TLOText* Obj, TLOText* From, bool Colours) {
    Obj->SetFont(From->Font());
    Obj->SetCharSpacing(From->CharSpacing());
    Obj->SetLineSpacing(From->LineSpacing());
    Obj->SetAlign(From->Align());
    Obj->SetNumToKnj(From->NumToKnj());
    Obj->SetVertical(From->Vertical());
    Obj->SetHanToZen(From->HanToZen());
    Obj->SetMinusExc(From->MinusExc());
    // Without Colours, Obj keeps its own outline switch, outline width and both colours, but still
    // takes the distortion below.
    if (Colours) {
        Obj->SetOutline(From->Outline());
        Obj->SetOutLineWidth(From->OutLineWidth());
        Obj->SetTextColor(From->TextColor());
        Obj->SetOutlineColor(From->OutlineColor());
    }
    Obj->SetDistortionRatio(From->DistortionRatio());
    Obj->SetCoonsDistortion(From->CoonsDistortion());
}

void TfrmTextProperty::StoreToObject(TLabelObject* Obj) {
    auto* t = dynamic_cast<TLOText*>(Obj);
    if (!t) return;
    WritePositionInfo(t, FPosition->GetInfo());
    t->SetAutoSize(FCopy->AutoSize());
    // Collapses the frame to its top left corner, for example 10, 20, 60, 40 to 10, 20, 10, 20, so
    // the old width does not carry over into AdjustSize. The copy is asked for the alignment
    // because t receives its new one only in StoreTextFormat below.
    if (t->AutoSize() && FCopy->Align() == 3)
        t->SetLogBounds(TRect{t->Left(), t->Top(), t->Left(), t->Top()});
    TStringList lines;
    lines.SetText(FEdit->TextValue());
    t->SetText(&lines);
    t->SetFieldNo(FCopy->FieldNo());
    t->SetFieldType(FCopy->FieldType());
    StoreTextFormat(t, FCopy.get(), true);
    // Comes last because the size depends on the text and format stored above.
    if (t->AutoSize()) t->AdjustSize();
}

bool TDOTextEditor::Edit(TLabelObject* Obj, bool& Cancelled) {
    return EditInDialog<TLOText, TfrmTextProperty>(Obj, Cancelled, PropertyDialogOwner);
}

} // namespace pemtrix
