// The keys and mouse buttons held, as the platform's shift state.
#pragma once

namespace pemtrix {

enum : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64
};
using TShiftState = unsigned;

} // namespace pemtrix
