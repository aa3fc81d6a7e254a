// A program for the application-object tests: it raises an exception in one place of the event
// loop (named by its argument), prints every message box the frame shows as "BOX:<text>" (line
// breaks as "|") and prints "ALIVE" if the loop still runs afterwards.
#include "framework/UAppFrame.h"
#include "framework/UApplication.h"
#include "platform/storage/CompoundFile.h"

#include <QEvent>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/resource.h>

using namespace pemtrix;

namespace {

class TThrowingObject : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw Exception("event boom");
        return QObject::event(e);
    }
};

void Print(std::string text) {
    for (size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, "|");
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

int Run(QApplication& app, const std::string& what, const char* folder) {
    TAppFrame frame;
    frame.AssignStoredValues();
    frame.Loaded();
    frame.OnMessageBox = [](const std::string& m, const std::vector<TBitBtnKind>&, int, int) {
        Print("BOX:" + m);
        return mrOk;
    };
    TThrowingObject target;
    QThread worker;
    std::unique_ptr<TThrowingObject> remote;
    if (what == "timer") {
        QTimer::singleShot(0, [] { throw Exception("timer boom"); });
    } else if (what == "unknown") {
        QTimer::singleShot(0, [] { throw 42; });
    } else if (what == "abort") {
        QTimer::singleShot(0, [] { throw EAbort("quiet"); });
    } else if (what == "event") {
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    } else if (what == "thread") {
        remote = std::make_unique<TThrowingObject>();
        remote->moveToThread(&worker);
        worker.start();
        QCoreApplication::postEvent(remote.get(), new QEvent(QEvent::User));
    } else if (what == "release") {
        // The save at release fails as on a full disk: a file-size limit below the file's size.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = {4096, 4096};
        QTimer::singleShot(0, [folder, small] {
            auto root = CfStorage::CreateFile(std::string(folder) + "/doc.cfb");
            std::string bytes(100000, 'x');
            root->CreateStream("big", true)->Write(bytes.data(), int64_t(bytes.size()));
            setrlimit(RLIMIT_FSIZE, &small);
        });
    } else {
        return 2;
    }
    QTimer::singleShot(300, [&] {
        Print("ALIVE");
        app.quit();
    });
    const int rc = app.exec();
    worker.quit();
    worker.wait();
    remote.reset(); // its thread has ended
    return rc;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string what = argv[1];
    const char* folder = argc > 2 ? argv[2] : ".";
    // "plain:<case>" runs the case on Qt's own application object.
    if (what.rfind("plain:", 0) == 0) {
        QApplication app(argc, argv);
        return Run(app, what.substr(6), folder);
    }
    TApplication app(argc, argv);
    return Run(app, what, folder);
}
