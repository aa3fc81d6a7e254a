// The program's message box: a text on a framed panel and up to three buttons, on the dialog
// pattern when the pictures are there and plain when they are not.
#pragma once
#include "framework/controls/UPanels.h"
#include "platform/controls/Buttons.h"

#include <vector>

namespace pemtrix {

class TAppFrame;

// Tiles the dialog pattern over the rectangle; false when there is no pattern (the message form
// then paints plain). Filled in by the image controls' registration.
std::function<bool(TCanvas& Canvas, const TRect& Rect)>& DialogPatternHook();

// The text of the box that the help buttons show.
extern const char* const kHelpUnavailableText;

class TfrmMessage : public TForm {
    PEMTRIX_CLASS(TfrmMessage, TForm)
public:
    explicit TfrmMessage(TComponent* AOwner = nullptr, QWidget* parent = nullptr);
    TBitBtn* BitBtn1() const { return FButtons[0]; }
    TBitBtn* BitBtn2() const { return FButtons[1]; }
    TBitBtn* BitBtn3() const { return FButtons[2]; }
    TBitBtn* Button(int i) const { return FButtons[size_t(i)]; }
    TShadowPanel* ShadowPanel1() const { return FPanel; }
    TLabelEx* Label1() const { return FLabel; }
    bool PlainLook() const { return FPlain; }

    // Shows buttons 0..last with the kinds (the glyph kept only for OK and Yes), hides the rest,
    // and marks the default and cancel buttons.
    void SetupButtons(const std::vector<TBitBtnKind>& kinds, int last, int defaultIndex, int cancelIndex);
    // Captions and places: one- and two-button boxes read はい and いいえ, centred.
    void FormShow();
    // The cancel button's result, 2 without one.
    int CloseResult() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    TBitBtn* FButtons[3];
    TShadowPanel* FPanel;
    TLabelEx* FLabel;
    bool FPlain = false;
};

// The box of the frame: a message form with the message and the buttons; its result.
TModalResult MessageFormBox(const std::string& message, const std::vector<TBitBtnKind>& buttons,
                            int defaultIndex, int cancelIndex);
// Makes the frame render its boxes with the message form.
void UseMessageForm(TAppFrame* frame);

} // namespace pemtrix
