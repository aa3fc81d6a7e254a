// For fuzz targets that paint: text and fonts need a QGuiApplication, which a libFuzzer program
// does not make. Called from LLVMFuzzerInitialize, it starts one on the offscreen platform, which
// lives until the process ends (the smoke run takes it down before main returns: Qt cannot do that
// cleanly at exit, once the main thread's caches are gone).
#pragma once

#include <QGuiApplication>
#include <cstdlib>

namespace pemtrix::fuzz {

inline void StartOffscreenApplication(int* argc, char*** argv) {
    if (QGuiApplication::instance()) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QGuiApplication(*argc, *argv); // QCoreApplication::instance() keeps it
}

} // namespace pemtrix::fuzz
