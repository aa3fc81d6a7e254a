// A frame with the stored macros on a private config folder, for tests of settings and macros.
#pragma once
#include "framework/UAppFrame.h"
#include "tests/testsupport.h"

#include <QByteArray>

#include <memory>

namespace pemtrix::test {

inline std::unique_ptr<TAppFrame> ScratchFrame() {
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(ScratchDir()));
    auto frame = std::make_unique<TAppFrame>();
    frame->AssignStoredValues();
    frame->Loaded();
    return frame;
}

} // namespace pemtrix::test
