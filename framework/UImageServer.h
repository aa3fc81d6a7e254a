// What an image-server plug-in answers besides the plug-in object: whether it has a picture, and
// the picture written as a bitmap file into a stream the host hands it.
#pragma once
#include "framework/UPluginHost.h"

#include <cstdint>

namespace pemtrix {

// The host's side of a stream: the server writes its bytes through it.
class IOCStreamWriter : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{3F6E1C20-5B7A-4C2D-9E81-6A0B2C4D8E10}");
    // Takes Count bytes; *Written is what was taken. A failure code when the stream is full.
    virtual int32_t Write(const void* Data, int32_t Count, int32_t* Written) = 0;

protected:
    ~IOCStreamWriter() = default;
};

class IOCImageServer : public IOCPluginObject {
public:
    static constexpr TGUID IID = CATID_ImageServer;
    // *Available is not 0 when the server can hand over a picture now.
    virtual int32_t IsImageAvailable(int32_t* Available) = 0;
    // Writes the picture as a bitmap file ("BM" header) into Stream.
    virtual int32_t WriteImage(IOCStreamWriter* Stream) = 0;

protected:
    ~IOCImageServer() = default;
};

} // namespace pemtrix
