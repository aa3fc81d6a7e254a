/*
 * Wraps one colour grid as a pop-up window and passes its events on to OnChosen and OnCancel. The
 * same grid serves every Show, which sets mode and colour afresh before placing it.
 */
#include "ui/ULayoutColorPopup.h"

#include "framework/controls/UColGrid.h"
#include "ui/ULayoutRules.h"

#include <QApplication>
#include <QScreen>

namespace pemtrix {

TLayoutColorPopup::TLayoutColorPopup(QWidget* Parent) : FPopup(new TfrmColorGrid(nullptr, Parent)) {
    FPopup->setWindowFlags(Qt::Popup);
    // OnChosen is looked up when the event comes, so the owner may set or replace it after
    // construction.
    FPopup->OnColorChosen = [this](TObject*) {
        if (OnChosen) OnChosen(FPopup->SelectedColor(), FPopup->Transparent());
    };
    FPopup->OnCancel = [this](TObject*) {
        if (OnCancel) OnCancel();
    };
}

TLayoutColorPopup::~TLayoutColorPopup() {
    // Both handlers capture this, so they are detached before the grid is destroyed.
    FPopup->OnColorChosen = nullptr;
    FPopup->OnCancel = nullptr;
    delete FPopup;
}

void TLayoutColorPopup::Show(QWidget* Button, bool FillMode, TColor Color, bool Transparent) {
    FPopup->SetMode(FillMode ? 1 : 0);
    if (FillMode)
        FPopup->SetColorOrTransparent(Color, Transparent);
    else
        FPopup->SetSelectedColor(Color);
    const QPoint tl = Button->mapToGlobal(QPoint(0, 0));
    QScreen* screen = Button->screen() ? Button->screen() : QApplication::primaryScreen();
    const QRect s = screen->availableGeometry();
    const QSize size = FPopup->size();
    // QRect's right() and bottom() name the last pixel inside, while PopupPlace takes edges one
    // past it: a 1920 wide screen at 0 gives 1919 + 1.
    const TPoint p =
        PopupPlace(TRect{tl.x(), tl.y(), tl.x() + Button->width(), tl.y() + Button->height()}, size.width(),
                   size.height(), TRect{s.left(), s.top(), s.right() + 1, s.bottom() + 1});
    FPopup->move(p.X, p.Y);
    FPopup->show();
}

void TLayoutColorPopup::Hide() {
    FPopup->hide();
}

bool TLayoutColorPopup::Visible() const {
    return FPopup->isVisible();
}

QWidget* TLayoutColorPopup::Widget() const {
    return FPopup;
}

} // namespace pemtrix
