/*
 * Three callbacks wired in the constructor drive the window: readiness starts the acquisition, a
 * transfer stores a picture, and the disabling of the source ends the modal loop. The result is
 * read from FPicture alone, so a transfer has to arrive before the source is disabled for the
 * window to end with mrOk. The button, the close box and a failing Acquire end it with mrCancel.
 */
#include "imaging/FTwain.h"

#include "framework/UAppFrame.h"
#include "framework/UMiscUtils.h"
#include "framework/controls/Rdynotfy.h"
#include "imaging/UMiscPictureUtils.h"
#include "platform/controls/Buttons.h"
#include "platform/controls/StdCtrls.h"
#include "platform/formats/Graphic.h"
#include "platform/graphics/Bitmap.h"

#include <QCloseEvent>

namespace pemtrix {

TfrmTwain::TfrmTwain(TComponent* AOwner, QWidget* parent) : TForm(AOwner, parent), FPicture(new TPicture) {
    SetName("frmTwain");
    setWindowTitle(QStringLiteral("TWAINからの取込み"));
    lblMsg = new TCustomLabel();
    lblMsg->SetName("lblMsg");
    lblMsg->SetParent(this);
    lblMsg->SetBounds(16, 16, 360, 40);
    lblMsg->SetWordWrap(true);
    lblMsg->SetCaption(
        "TWAINソースから画像を取込中です。\r\nTWAIN機器のドライバ画面で画像を選択してください。");
    lblMsg->SetVisible(true);
    btnCancel = new TBitBtn();
    btnCancel->SetName("btnCancel");
    btnCancel->SetParent(this);
    btnCancel->SetBounds(148, 68, 96, 28);
    btnCancel->SetCaption("中止");
    btnCancel->SetDefault(true);
    btnCancel->SetCancel(true);
    btnCancel->SetVisible(true);
    btnCancel->OnClick = [this](TObject*) { btnCancelClick(); };
    Twain1 = new TTwain(this);
    Twain1->SetName("Twain1");
    Twain1->SetMultipleTransfer(false);
    Twain1->OnTransferFromStream = [this](TObject*, TStream* stream, bool canceled) {
        TransferFromStream(stream, canceled);
    };
    Twain1->OnDisableSource = [this](TObject*) {
        SetModalResult(FPicture->Graphic() && !FPicture->Graphic()->Empty() ? mrOk : mrCancel);
    };
    ReadyNotifier1 = new TReadyNotifier(this);
    ReadyNotifier1->SetName("ReadyNotifier1");
    ReadyNotifier1->OnReady = [this](TObject*) {
        // repaint() draws at once instead of queuing a paint event, so the message is on screen
        // before Acquire is entered.
        repaint();
        try {
            Twain1->Acquire();
        } catch (const std::exception& e) {
            ApplicationHandleException(this, e);
            SetModalResult(mrCancel);
        }
    };
    setFixedSize(392, 108);
    SetupStandardForm(this, this);
    FCursor = ShowWatchCursor();
}

TfrmTwain::~TfrmTwain() {
    // The source goes with the window that served it.
    if (TwainManager().Served() == Twain1) TwainManager().CloseSource();
    FCursor.reset();
}

void TfrmTwain::TransferFromStream(TStream* stream, bool canceled) {
    // A cancelled transfer leaves FPicture as it was, so with no earlier image the window ends
    // with mrCancel.
    if (canceled || !stream) return;
    TBitmap bitmap;
    bitmap.LoadFromStream(stream);
    FPicture->SetGraphic(&bitmap);
    if (FPicture->Width() > ImageLimitSize() || FPicture->Height() > ImageLimitSize())
        ShrinkPictureToLimit(FPicture.get());
}

void TfrmTwain::btnCancelClick() {
    try {
        TwainManager().CloseSource();
    } catch (const std::exception&) {
        AppMessageBox("TWAINのクローズに失敗しました!!", {bkOK}, 0, 0);
    }
    // Set whether or not the source could be closed, so a failing close cannot keep the window
    // open.
    SetModalResult(mrCancel);
}

void TfrmTwain::closeEvent(QCloseEvent* event) {
    // Refuses Qt's own close; the window ends through the modal result, after the source has been
    // closed.
    event->ignore();
    btnCancelClick();
}

} // namespace pemtrix
