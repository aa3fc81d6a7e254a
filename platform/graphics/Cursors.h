// The screen's table of cursors by number (0 to 255). Slot 0 is the default cursor; a slot that was
// never set answers the same handle as slot 0.
#pragma once

#include <QCursor>
#include <memory>

namespace pemtrix {

using HCURSOR = std::shared_ptr<const QCursor>;

constexpr int kCursorSlots = 256;

HCURSOR ScreenCursor(int index);
// Stores a cursor in a slot; a null handle gives the slot back the default cursor. Slots outside
// 1..255 are left alone.
void SetScreenCursor(int index, HCURSOR cursor);

} // namespace pemtrix
