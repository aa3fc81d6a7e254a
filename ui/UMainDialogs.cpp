/*
 * Forwards the splash and About requests to TfrmAbout and runs the message form as a local object,
 * so that callers need none of the control headers. ShowMessageForm brings the button list to
 * between one and three kinds before it sets up the form.
 */
#include "ui/UMainDialogs.h"

#include "framework/controls/FMessage.h"
#include "framework/controls/UPanels.h"
#include "imaging/controls/FAbout.h"
#include "platform/controls/Buttons.h"

namespace pemtrix {

void ShowSplashWindow(QWidget* Owner, std::function<void()> Closed) {
    TfrmAbout::ShowSplash(Owner, std::move(Closed));
}

void ShowAboutBox(QWidget* Owner, bool Credits) {
    TfrmAbout::ShowAbout(Owner, Credits);
}

TModalResult ShowMessageForm(const std::string& Message, const std::vector<TBitBtnKind>& Buttons,
                             const std::vector<std::string>& Captions, int DefaultIndex, int CancelIndex) {
    std::vector<TBitBtnKind> Kinds = Buttons;
    if (Kinds.empty()) Kinds.push_back(bkOK);
    if (Kinds.size() > 3) Kinds.resize(3);
    TfrmMessage Form;
    Form.Label1()->SetCaption(Message);
    // The buttons are given by the index of the last one, 0 to 2, so an empty list had to gain its
    // OK button first.
    Form.SetupButtons(Kinds, int(Kinds.size()) - 1, DefaultIndex, CancelIndex);
    for (size_t i = 0; i < Captions.size() && i < Kinds.size(); ++i)
        if (!Captions[i].empty()) Form.Button(int(i))->SetCaption(Captions[i]);
    return Form.ShowModal();
}

const char* HelpUnavailableMessage() {
    return kHelpUnavailableText;
}

} // namespace pemtrix
