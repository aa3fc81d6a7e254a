// Fuzz target: metafiles (enhanced and Windows records), loaded and drawn.
#include "FuzzApp.h"
#include "platform/formats/Metafile.h"
#include "platform/streaming/Classes.h"

#include <cstddef>
#include <cstdint>

using namespace pemtrix;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartOffscreenApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream in;
    in.WriteBuffer(data, int64_t(size));
    // Writing left the position at the end, so without this the load would find no bytes.
    in.SetPosition(0);
    try {
        TMetafile m;
        m.LoadFromStream(&in);
        QImage img(32, 32, QImage::Format_RGB32);
        TCanvas c(&img);
        // A load that throws skips the drawing; the pixels drawn are not checked.
        c.StretchDraw(TRect{0, 0, 32, 32}, &m);
    } catch (const Exception&) {
    }
    // Input refused with an Exception also ends here, as a normal run; any other exception type
    // escapes.
    return 0;
}
