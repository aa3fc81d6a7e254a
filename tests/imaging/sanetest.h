// What the scanner tests share: the scanner library's test backend enabled by a dll.conf of the
// tests' own, scanimage of the same backend as the outside check of the pixels, and helpers that
// drive the modal windows of an acquisition.
#pragma once
#include "imaging/FScanSource.h"
#include "imaging/UScanDevice.h"
#include "imaging/UTwain.h"
#include "tests/testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <string>

namespace pemtrix::test {

// Enables the test backend for the process; answers the configuration folder.
inline std::string UseSaneTestBackend() {
    const std::string config = ScratchDir();
    std::ofstream(config + "/dll.conf") << "test\n";
    ::setenv("SANE_CONFIG_DIR", config.c_str(), 1);
    // Kept loaded to the end of the process: what they still hold stays reachable, and the leak
    // report can name the test backend, whose own loss tests/lsan.supp passes over.
    for (const char* file : {"libsane.so.1", "/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1"})
        EXPECT_TRUE(::dlopen(file, RTLD_NOW | RTLD_NODELETE)) << file;
    return config;
}

// Sets an option of the open source.
inline void SetScanOption(const std::string& name, const std::string& value) {
    TScanDevice* device = TwainManager().Device();
    ASSERT_TRUE(device);
    TScanOption option;
    ASSERT_TRUE(device->FindOption(name, option)) << name;
    EXPECT_EQ(device->SetOptionText(option, value), ssGood) << name << "=" << value;
}

// scanimage of the test backend with these options, as an image.
inline QImage ScanImage(const std::string& config, const std::string& options) {
    const std::string file = config + "/scan.pnm";
    int status = 0;
    CommandOutput("SANE_CONFIG_DIR='" + config + "' scanimage -d test:0 --format=pnm " + options + " > '" +
                      file + "'",
                  &status);
    EXPECT_EQ(status, 0) << options;
    return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
}

// The largest difference of one channel between two images of the same size, -1 for other sizes.
inline int MaxDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return -1;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// Runs Action once Ready answers a window (polled from the event loop).
template <class T> void WhenThere(std::function<T*()> ready, std::function<void(T*)> action) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, ready, action] {
        if (T* w = ready()) {
            timer->stop();
            timer->deleteLater();
            action(w);
        }
    });
    timer->start();
}

// Runs Action once the application's modal window is a T.
template <class T> void WhenModal(std::function<void(T*)> action) {
    WhenThere<T>([] { return qobject_cast<T*>(QApplication::activeModalWidget()); }, std::move(action));
}

// Runs Action once the source's dialog is there.
inline void WhenSourceDialog(std::function<void(TfrmScanSource*)> action) {
    WhenThere<TfrmScanSource>([] { return TwainManager().SourceDialog(); }, std::move(action));
}

inline void WaitUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace pemtrix::test
