// The shade figure selector as the shade-figure dialog calls it, apart from the dialogs' control
// headers.
#pragma once
#include <functional>

class QWidget;

namespace pemtrix {

class TPicture;

// Preset with Picture (a picture with an image identity selects its file); on OK Picture takes the
// chosen figure. True on OK. Filled where the selector is built; without it no figure can be
// chosen.
using TShadeSelectHook = std::function<bool(QWidget* Owner, TPicture* Picture)>;
TShadeSelectHook& ShadeSelectHook();

} // namespace pemtrix
