// The compressed container: any byte stream deflated with zlib behind a 17-byte header
// ("ZLIBCompress", 0x1A, uint32 payload size). Readers probe first and read the same data
// uncompressed when the probe fails.
#pragma once
#include "platform/base/SysUtils.h"
#include "platform/streaming/Classes.h"
#include <cstdint>
#include <string>

namespace pemtrix {

// Errors of the zlib layer; the message is "error", as the zlib binding reports it.
class EZLibError : public Exception {
public:
    using Exception::Exception;
};
class ECompressionError : public EZLibError {
public:
    using EZLibError::EZLibError;
};
class EDecompressionError : public EZLibError {
public:
    using EZLibError::EZLibError;
};

// The four named levels: none 0, fastest 1, default -1 (zlib's default), maximum 9.
enum class TCompressionLevel { clNone, clFastest, clDefault, clMax };

// zlib's level for a named level.
int ZLibLevel(TCompressionLevel level);

// Length of the header and the 13-byte magic in front of the size.
constexpr int ZLIBCompressHeaderSize = 17;
extern const char ZLIBCompressMagic[13];

// The probe. On a match reads the size and leaves the stream right behind the 17-byte header;
// otherwise (also when fewer than 13 bytes remain) restores the position and answers false.
// A magic followed by fewer than four size bytes raises EReadError.
bool ReadZLIBCompressHeader(TStream* stream, uint32_t& size);

// Writes the rest of Source (from its position to its end) as one container onto Dest.
void ZLIBCompressStream(TStream* source, TStream* dest, TCompressionLevel level);

// Inflates from Source (at the start of a zlib stream) and appends exactly Size bytes to Dest.
// Output is written as it is produced: nothing is allocated from the stated size. A size of 0
// and corrupt data raise EDecompressionError; data that ends early raises EReadError.
void ZLIBDecompressStream(TStream* source, TStream* dest, uint32_t size);

// Opens the file read-only and probes it.
bool IsZLIBCompressedFile(const std::string& fileName);

// Inflates the payload of a container file into DestName. Nothing is written when the source is
// not a container. The payload goes to a temporary file beside the destination that replaces
// it only when inflating succeeded, so a corrupt source never damages an existing destination.
void ZLIBDecompressFile(const std::string& sourceName, const std::string& destName);

// Convenience for readers: when Stream holds a container at its position, inflates the payload
// into Into (cleared first, position 0 afterwards) and answers true; otherwise leaves Stream
// where it was and answers false.
bool ReadZLIBCompressed(TStream* stream, TMemoryStream* into);

} // namespace pemtrix
