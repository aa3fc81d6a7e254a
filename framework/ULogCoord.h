// Logical points and rectangles (0.1 mm units on sheets).
#pragma once
#include "platform/base/Types.h"

namespace pemtrix {

inline TPoint MakeLogPoint(int X, int Y) {
    return {X, Y};
}
inline TRect MakeLogRect(int L, int T, int R, int B) {
    return {L, T, R, B};
}

} // namespace pemtrix
