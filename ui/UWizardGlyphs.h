// The wizard's pictures from "Images.res": the buttons' glyphs, cut from strips that hold each
// image in several states side by side, and the host's background tile.
#pragma once
#include <QIcon>
#include <QPixmap>

namespace pemtrix {

// Image Image of the strip Name, whose images are States cells of Size pixels each (up, disabled,
// then for four states pressed and held down), as an icon with those modes; null when missing.
QIcon StateGlyph(const char* Name, int Image, int States, int Size);

// The host's background tile ("FILLBACKORANGE"); null when missing.
QPixmap WizardBackgroundTile();

} // namespace pemtrix
