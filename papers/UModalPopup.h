// A window shown without a modal loop while every other window of the program takes no input: the
// caller goes on working (printing) and lets events run, and the window stays answerable.
#pragma once
#include <QPointer>
#include <QWidget>

#include <memory>

namespace pemtrix {

class TModalPopup {
public:
    // Shows Form (taken over) at once, blocking input to every other window, with Cursor over
    // the program until the popup goes.
    TModalPopup(std::unique_ptr<QWidget> Form, Qt::CursorShape Cursor);
    // Frees the form, gives the window that was active before its activation back and restores
    // the cursor.
    ~TModalPopup();
    TModalPopup(const TModalPopup&) = delete;
    TModalPopup& operator=(const TModalPopup&) = delete;

    QWidget* Form() const { return FForm.get(); }

private:
    QPointer<QWidget> FActive;
    std::unique_ptr<QWidget> FForm;
};

} // namespace pemtrix
