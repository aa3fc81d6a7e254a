// The start-up chooser: a new calendar, a saved calendar, or the end of the program.
#pragma once
#include <QDialog>

class QToolButton;

namespace pemtrix {

class TfrmStartUpSelect : public QDialog {
public:
    explicit TfrmStartUpSelect(QWidget* Parent = nullptr);
    // The choice of the button that closed the dialog (0 new, 1 open, 2 exit); -1 before.
    int Choice() const { return FChoice; }
    QToolButton* btnNew() const { return FButtons[0]; }
    QToolButton* btnOpen() const { return FButtons[1]; }
    QToolButton* btnExit() const { return FButtons[2]; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QToolButton* FButtons[3] = {};
    int FChoice = -1;
};

} // namespace pemtrix
