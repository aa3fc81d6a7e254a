// One resource read out of a 32-bit .RES file, or out of the program's own resources.
#pragma once
#include "platform/base/SysUtils.h"
#include "platform/streaming/Classes.h"
#include <cstdint>
#include <memory>
#include <string>

namespace pemtrix {

// Resource types given by ordinal.
constexpr uint16_t RT_BITMAP = 2;
constexpr uint16_t RT_ICON = 3;
constexpr uint16_t RT_RCDATA = 10;

// A resource is missing.
class EResNotFound : public Exception {
public:
    using Exception::Exception;
};

// A resource type or name: an ordinal, or a text that is compared without regard to case.
struct TResourceId {
    bool IsOrdinal = false;
    uint16_t Ordinal = 0;
    std::string Name; // UTF-8

    TResourceId(uint16_t ordinal) : IsOrdinal(true), Ordinal(ordinal) {}
    TResourceId(std::string name) : Name(std::move(name)) {}
    TResourceId(const char* name) : Name(name) {}
    // The form used in messages: the name, or "#<ordinal>".
    std::string Text() const;
};

// Looks for the resource in the .RES image that Res holds (from its start). On a match copies the
// resource's bytes into Into and answers true; answers false when the file has no such record.
// Records whose sizes, names or data do not fit the file raise EReadError.
bool FindResResource(TStream* res, const TResourceId& type, const TResourceId& name, TStream* into);

// The program's own resources are Qt resources under ":/res/<TYPE>/<NAME>", type and name in upper
// case; ordinal types are "BITMAP" (2), "ICON" (3), "RCDATA" (10), otherwise "#<n>".
std::string ProgramResourcePath(const TResourceId& type, const TResourceId& name);

class TResStream : public TStream {
public:
    // With a file name of an existing file, the resource is copied out of that .RES file (raising
    // EResNotFound "<name> リソースが見つかりません" when it has none); otherwise it comes from the
    // program's own resources (raising EResNotFound when they have none).
    TResStream(const std::string& fileName, const TResourceId& type, const TResourceId& name);
    ~TResStream() override;

    int64_t Read(void* buf, int64_t count) override;
    int64_t Write(const void* buf, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

private:
    std::unique_ptr<TMemoryStream> FStream;
};

} // namespace pemtrix
