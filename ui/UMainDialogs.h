// The framework's and imaging's forms that the main window shows (the splash, the About box, the
// message form), behind plain functions: their control headers and the draw site's cannot meet in
// one translation unit, as both name their mouse and key events alike.
#pragma once
#include "framework/UAppFrame.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace pemtrix {

// The splash over Owner; Closed runs when it goes.
void ShowSplashWindow(QWidget* Owner, std::function<void()> Closed);
// The About box, modally; its credits roll when asked.
void ShowAboutBox(QWidget* Owner, bool Credits);
// The message form with the buttons of the kinds (at most three), their captions where one is
// given, and the default and cancel buttons; its modal result.
TModalResult ShowMessageForm(const std::string& Message, const std::vector<TBitBtnKind>& Buttons,
                             const std::vector<std::string>& Captions, int DefaultIndex, int CancelIndex);
// What the help commands say.
const char* HelpUnavailableMessage();

} // namespace pemtrix
