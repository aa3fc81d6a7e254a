// The main window's template command: the template dialog over the current face, the question
// when the face already holds objects, and the chosen label's objects fitted into the face.
#pragma once
#include <functional>

namespace pemtrix {

class TfrmMain;
class TfrmTemplate2;

// Runs the command; Show runs the prepared dialog and answers its result (exec when none is
// given). True when the current face took the template's objects.
bool CallTemplate(TfrmMain* Main, const std::function<int(TfrmTemplate2&)>& Show = {});

} // namespace pemtrix
