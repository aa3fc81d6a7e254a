// Shared by the benchmarks of painted sheets: the wall-clock time of a step, the resident memory,
// a large test photo, and one offscreen application with the imaging and document libraries
// registered.
#pragma once
#include "document/RegisterDocument.h"
#include "imaging/RegisterImaging.h"

#include "imaging/UPictureEX.h"
#include "platform/formats/JpegImage.h"
#include "platform/graphics/Bitmap.h"

#include <QApplication>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <memory>
#include <unistd.h>

namespace bench {

// Milliseconds that F takes.
inline double Ms(const std::function<void()>& F) {
    const auto t0 = std::chrono::steady_clock::now();
    F();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The resident memory of the process, with the heap's free memory given back first (large
// pictures live in their own mappings, which the heap's own counts do not see).
inline size_t Resident() {
    malloc_trim(0);
    long size = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

// A 4000 x 3000 photo as a JPEG: smooth colour ramps with some detail.
inline std::unique_ptr<pemtrix::TSafetyJPEGImage> Photo() {
    using namespace pemtrix;
    TBitmap b;
    b.NewImage(pf24bit, 4000, 3000);
    for (int y = 0; y < 3000; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < 4000; ++x) {
            row[3 * x] = uint8_t(x / 16 + ((x ^ y) & 15));
            row[3 * x + 1] = uint8_t(y / 12);
            row[3 * x + 2] = uint8_t(128 + 100 * std::sin((x + y) / 200.0));
        }
    }
    auto j = std::make_unique<TSafetyJPEGImage>();
    j->Assign(&b);
    j->Compress();
    return j;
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
