// The small modal window shown while a scanner's dialog runs: it enables the source once it has
// appeared, takes the first image the source delivers, and closes with OK when it holds one.
#pragma once
#include "imaging/UTwain.h"
#include "platform/controls/Controls.h"

#include <memory>

namespace pemtrix {

class TBitBtn;
class TCustomLabel;
class TPicture;
class TReadyNotifier;
class TStream;
class TWatchCursor;

class TfrmTwain : public TForm {
    PEMTRIX_CLASS(TfrmTwain, TForm)
public:
    explicit TfrmTwain(TComponent* AOwner = nullptr, QWidget* parent = nullptr);
    ~TfrmTwain() override;
    // The image taken; empty until one came.
    TPicture* Picture() const { return FPicture.get(); }

    TCustomLabel* lblMsg;
    TBitBtn* btnCancel;
    TTwain* Twain1;
    TReadyNotifier* ReadyNotifier1;

    // Closes the source; a failure is shown; the window closes with Cancel.
    void btnCancelClick();

protected:
    // The close box cancels as the button does.
    void closeEvent(QCloseEvent* event) override;

private:
    void TransferFromStream(TStream* stream, bool canceled);
    std::unique_ptr<TPicture> FPicture;
    std::shared_ptr<TWatchCursor> FCursor;
};

} // namespace pemtrix
