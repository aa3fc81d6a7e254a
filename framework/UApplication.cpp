#include "framework/UApplication.h"

#include "framework/UAppFrame.h"
#include "platform/storage/CompoundFile.h"

namespace pemtrix {

namespace {

void Report(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ApplicationHandleException(nullptr, e);
    } catch (...) {
        ApplicationHandleException(nullptr, Exception("不明な例外が発生しました"));
    }
}

} // namespace

void ReportExceptionLater(std::exception_ptr error) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        Report(error);
        return;
    }
    QMetaObject::invokeMethod(
        app, [error] { Report(error); }, Qt::QueuedConnection);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // A file saved when its last handle goes has no caller to tell of a failure.
    SetCfReleaseErrorHandler(ReportExceptionLater);
}

TApplication::~TApplication() {
    SetCfReleaseErrorHandler(nullptr);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Shown once the event is done: the handler may have thrown in the middle of a paint, on
        // another thread, or inside an event that Qt sends on.
        ReportExceptionLater(std::current_exception());
    }
    return false;
}

} // namespace pemtrix
