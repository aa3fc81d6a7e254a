/*
 * Builds button icons from resource strips that hold several state pictures per image, and fetches
 * one background picture; a strip without the wanted image gives a null icon.
 */
#include "ui/UWizardGlyphs.h"

#include "ui/ULayoutGlyphs.h"
#include "ui/UPaperDialogs.h"

namespace pemtrix {

QIcon StateGlyph(const char* Name, int Image, int States, int Size) {
    // With four states, image 2 covers cells 8 to 11.
    const int First = Image * States;
    const QIcon Up = ResourceGlyph(Name, First, Size);
    if (Up.isNull()) return {};
    QIcon Icon;
    // The State < States test keeps a one-state strip from handing out the next image's picture as
    // its disabled look.
    const auto Cell = [&](int State) {
        const QIcon C = State < States ? ResourceGlyph(Name, First + State, Size) : QIcon();
        return C.isNull() ? Up.pixmap(Size, Size) : C.pixmap(Size, Size);
    };
    Icon.addPixmap(Cell(0), QIcon::Normal, QIcon::Off);
    Icon.addPixmap(Cell(1), QIcon::Disabled, QIcon::Off);
    Icon.addPixmap(Cell(1), QIcon::Disabled, QIcon::On);
    // A checked button shows the held-down picture, a pointed-at one the pressed picture.
    Icon.addPixmap(States > 3 ? Cell(3) : Cell(0), QIcon::Normal, QIcon::On);
    Icon.addPixmap(States > 2 ? Cell(2) : Cell(0), QIcon::Active, QIcon::Off);
    Icon.addPixmap(States > 3 ? Cell(3) : Cell(0), QIcon::Active, QIcon::On);
    return Icon;
}

QPixmap WizardBackgroundTile() {
    return ResourcePictureCell("FILLBACKORANGE", 1, 1, 0);
}

} // namespace pemtrix
