// Shared by the benchmarks of painted sheets: the wall-clock time of a step, and one offscreen
// application with the imaging and document libraries registered.
#pragma once
#include "document/RegisterDocument.h"
#include "imaging/RegisterImaging.h"

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <functional>

namespace bench {

// Milliseconds that F takes.
inline double Ms(const std::function<void()>& F) {
    const auto t0 = std::chrono::steady_clock::now();
    F();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The application, made on first use under the program name Name.
inline QApplication& OffscreenApp(const char* Name) {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(Name), nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        auto* a = new QApplication(argc, argv);
        pemtrix::RegisterImaging();
        pemtrix::RegisterDocument();
        return a;
    }();
    return *app;
}

} // namespace bench
