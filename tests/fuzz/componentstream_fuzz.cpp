// Reads arbitrary bytes as a component stream (or a component resource when they start with its
// 0xFF marker) into registered test classes: once strictly, once skipping every recoverable error.
// Only the library's own exceptions may come out.
#include "tests/platform/StreamTestClasses.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace pemtrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (test::RegisterStreamTestClasses(), true);
    (void)registered;
    for (int tolerant = 0; tolerant < 2; ++tolerant) {
        TMemoryStream m;
        m.WriteBuffer(data, int64_t(size));
        m.SetPosition(0);
        try {
            if (size > 0 && data[0] == 0xFF) ReadResHeader(&m);
            TReader r(&m);
            if (tolerant) r.OnError = [](TReader*, const std::string&, bool& handled) { handled = true; };
            std::unique_ptr<TComponent> c(r.ReadRootComponent(nullptr));
            // What was read must write again.
            TMemoryStream out;
            WriteComponent(&out, c.get());
        } catch (const Exception&) {
        }
    }
    return 0;
}
