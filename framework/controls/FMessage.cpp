/*
 * Shows a message in a modal form and returns the result it was closed with. MessageFormBox
 * creates the form, sets the text and the buttons and runs it; the show event then settles
 * captions, places and focus. UseMessageForm connects this path to a frame. The look of the panel
 * is decided once, in the constructor, by trying the pattern hook, while the background asks the
 * hook again at each paint.
 */
#include "framework/controls/FMessage.h"

#include "framework/UAppFrame.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace pemtrix {

const char* const kHelpUnavailableText = "この環境ではヘルプを利用できません";

std::function<bool(TCanvas&, const TRect&)>& DialogPatternHook() {
    // A local static exists from the first call on, so the hook can be assigned even during the
    // start-up of another source file.
    static std::function<bool(TCanvas&, const TRect&)> hook;
    return hook;
}

namespace {

bool PatternAvailable() {
    if (!DialogPatternHook()) return false;
    // A hook may be installed and still have nothing to draw, so it is tried on a one-pixel image
    // and its answer counts.
    QImage probe(1, 1, QImage::Format_RGB32);
    TCanvas c(&probe);
    return DialogPatternHook()(c, Rect(0, 0, 1, 1));
}

} // namespace

TfrmMessage::TfrmMessage(TComponent* AOwner, QWidget* parent) : TForm(AOwner, parent) {
    SetName("frmMessage");
    setWindowTitle(QString::fromStdString(ApplicationTitle()));
    setFixedSize(410, 237);
    TFont font;
    font.SetName("MS UI Gothic");
    FPanel = new TShadowPanel();
    FPanel->SetName("ShadowPanel1");
    FPanel->SetParent(this);
    FPanel->SetBounds(12, 12, 382, 156);
    FPanel->Brush()->SetColor(0xE6E6E6);
    FPanel->SetShadow(true);
    FPanel->SetShadowColor(clBlack);
    FPanel->SetShadowWidth(2);
    FPanel->AlignOffset()->SetValue(0, 16);
    FPanel->AlignOffset()->SetValue(1, 18);
    FPanel->AlignOffset()->SetValue(2, 18);
    FPanel->AlignOffset()->SetValue(3, 16);
    FLabel = new TLabelEx();
    FLabel->SetName("Label1");
    FLabel->SetParent(FPanel);
    FLabel->SetAlignment(taCenter);
    FLabel->SetLayout(tlCenter);
    FLabel->SetWordWrap(true);
    // The label fills the panel's client area and takes the panel's colour so as not to stand out;
    // change the two together, as the plain look does below.
    FLabel->SetColor(0xE6E6E6);
    FLabel->SetFont(&font);
    FLabel->SetAlign(alClient);
    const int lefts[3] = {16, 112, 305};
    const char* names[3] = {"BitBtn1", "BitBtn2", "BitBtn3"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new TBitBtn();
        b->SetName(names[i]);
        b->SetParent(this);
        b->SetBounds(lefts[i], 187, 84, 36);
        b->SetTabOrder(i);
        b->SetFont(&font);
        FButtons[i] = b;
        b->OnClick = [this, b](TObject*) {
            // The kind is read at the click because SetupButtons assigns new kinds after this
            // handler is set.
            if (b->Kind() == bkHelp) AppInform(kHelpUnavailableText);
        };
    }
    FButtons[0]->SetKind(bkOK);
    FButtons[1]->SetCancel(true);
    FButtons[1]->SetCaption("キャンセル");
    FButtons[1]->SetModalResult(mrCancel);
    FButtons[2]->SetCaption("キャンセル");
    FButtons[2]->SetKind(bkNo);
    FButtons[2]->SetVisible(false);
    // Without the dialog pattern the box is plain: button face, a white panel and label.
    FPlain = !PatternAvailable();
    if (FPlain) {
        FPanel->Brush()->SetColor(clWhite);
        FLabel->SetColor(clWhite);
    }
}

void TfrmMessage::SetupButtons(const std::vector<TBitBtnKind>& kinds, int last, int defaultIndex,
                               int cancelIndex) {
    for (int j = 0; j < 3; ++j) {
        TBitBtn* b = FButtons[j];
        if (j <= last && j < int(kinds.size())) {
            b->SetVisible(true);
            b->SetKind(kinds[size_t(j)]);
            if (kinds[size_t(j)] != bkOK && kinds[size_t(j)] != bkYes) b->SetGlyph(QImage());
        } else {
            b->SetVisible(false);
        }
        // The constructor makes the second button the cancel button, so old marks are cleared
        // before the new ones are set. An index outside 0..2, such as -1, marks none.
        b->SetDefault(false);
        b->SetCancel(false);
    }
    if (defaultIndex >= 0 && defaultIndex < 3) FButtons[defaultIndex]->SetDefault(true);
    if (cancelIndex >= 0 && cancelIndex < 3) FButtons[cancelIndex]->SetCancel(true);
}

void TfrmMessage::FormShow() {
    // From the constructor's places this is 112 - (16 + 84) = 12.
    const int gap = FButtons[1]->Left() - (FButtons[0]->Left() + FButtons[0]->Width());
    std::vector<TBitBtn*> shown;
    for (TBitBtn* b : FButtons)
        if (b->Visible()) shown.push_back(b);
    // These captions replace whatever the kinds gave, so this must run after SetupButtons;
    // three-button boxes keep their captions and places.
    if (!FButtons[2]->Visible()) {
        FButtons[0]->SetCaption("はい");
        FButtons[1]->SetCaption("いいえ");
        const int n = int(shown.size()), w = FButtons[0]->Width();
        // In a client width of 410, two buttons take 2 x 84 + 12 = 180 and start at 115 and 211; a
        // single one starts at 163.
        int left = (ClientWidth() - (n * w + (n - 1) * gap)) / 2;
        for (TBitBtn* b : shown) {
            b->SetLeft(left);
            left += w + gap;
        }
    }
    for (TBitBtn* b : FButtons)
        if (b->Visible() && b->Default()) b->setFocus(Qt::OtherFocusReason);
}

int TfrmMessage::CloseResult() {
    // A cancel button whose own result is mrNone still yields mrCancel, so Escape has a real
    // result to close with.
    for (TBitBtn* b : FButtons)
        if (b->Visible() && b->Cancel()) return b->ModalResult() == mrNone ? mrCancel : b->ModalResult();
    return mrCancel;
}

void TfrmMessage::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape &&
        !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        // Works without a cancel button too, as CloseResult then falls back to mrCancel.
        SetModalResult(CloseResult());
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_F1) {
        AppInform(kHelpUnavailableText);
        return;
    }
    TForm::keyPressEvent(e);
}

void TfrmMessage::showEvent(QShowEvent* e) {
    FormShow();
    TForm::showEvent(e);
}

void TfrmMessage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    TCanvas c(&p);
    const TRect all = Rect(0, 0, width(), height());
    // Even a form built with the pattern look falls back to the button face if the hook is gone or
    // fails at this paint.
    if (FPlain || !DialogPatternHook() || !DialogPatternHook()(c, all)) {
        c.Brush()->SetStyle(TBrushStyle::bsSolid);
        c.Brush()->SetColor(FixedColorToRGB(clBtnFace));
        c.FillRect(all);
    }
}

TModalResult MessageFormBox(const std::string& message, const std::vector<TBitBtnKind>& buttons,
                            int defaultIndex, int cancelIndex) {
    std::vector<TBitBtnKind> kinds = buttons;
    // An empty list would leave a box without buttons, so it gets OK; kinds after the third are
    // dropped.
    if (kinds.empty()) kinds.push_back(bkOK);
    if (kinds.size() > 3) kinds.resize(3);
    TfrmMessage form;
    form.Label1()->SetCaption(message);
    form.SetupButtons(kinds, int(kinds.size()) - 1, defaultIndex, cancelIndex);
    return form.ShowModal();
}

void UseMessageForm(TAppFrame* frame) {
    if (frame) frame->OnMessageBox = &MessageFormBox;
}

} // namespace pemtrix
