// The program's application object. Every exception that leaves an event handler, a slot or a
// timer reaches notify, which reports it through the application's exception handler (the frame's
// "$(SysMsgUnexpected)" box) and lets the program go on.
#pragma once
#include <QApplication>

#include <exception>

namespace pemtrix {

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;
};

// Reports an exception through ApplicationHandleException on the user-interface thread, after the
// current event: for exceptions caught where no box may be shown (another thread, a destructor).
// Without an application object it is reported at once.
void ReportExceptionLater(std::exception_ptr error);

} // namespace pemtrix
