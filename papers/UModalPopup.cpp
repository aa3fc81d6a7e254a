/*
 * Ties a window's showing, the input block on other windows and the override cursor to one
 * object's lifetime.
 */
#include "papers/UModalPopup.h"

#include <QApplication>

namespace pemtrix {

TModalPopup::TModalPopup(std::unique_ptr<QWidget> Form, Qt::CursorShape Cursor)
    : FActive(QApplication::activeWindow()), FForm(std::move(Form)) {
    QApplication::setOverrideCursor(Cursor);
    if (FForm) {
        FForm->setWindowModality(Qt::ApplicationModal);
        FForm->show();
        // Paints at once, since the caller may work on before events run.
        FForm->repaint();
    }
}

TModalPopup::~TModalPopup() {
    if (FForm) FForm->hide(); // the other windows take input again
    FForm.reset();
    if (FActive) FActive->activateWindow();
    QApplication::restoreOverrideCursor();
}

} // namespace pemtrix
