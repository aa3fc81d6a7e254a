// The shared colour pop-up as the layout editor uses it: shown under a button, in plain-colour or
// fill mode (which also offers transparency), reporting the pick or the cancel.
#pragma once
#include "platform/base/Types.h"
#include "platform/graphics/Color.h"

#include <functional>
#include <memory>

class QWidget;

namespace pemtrix {

class TfrmColorGrid;

class TLayoutColorPopup {
public:
    explicit TLayoutColorPopup(QWidget* Parent);
    ~TLayoutColorPopup();
    // Shows the pop-up below Button, placed on Button's screen (PopupPlace), without blocking.
    void Show(QWidget* Button, bool FillMode, TColor Color, bool Transparent);
    void Hide();
    bool Visible() const;
    QWidget* Widget() const;
    std::function<void(TColor Color, bool Transparent)> OnChosen;
    std::function<void()> OnCancel;

private:
    TfrmColorGrid* FPopup;
};

} // namespace pemtrix
