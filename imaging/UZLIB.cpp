/*
 * Moves data between plain streams and a container made of a 13-byte magic, a little-endian 32-bit
 * payload size and zlib data. Writing puts the header first and then deflates in 64 KB pieces.
 * Reading runs in two steps that must keep their order: the header probe leaves the stream at the
 * first zlib byte and returns the size, and the inflater needs both. The file and memory helpers
 * chain these steps. Failures of zlib become the two zlib exceptions, while input that runs short
 * becomes EReadError.
 */
#include "imaging/UZLIB.h"

#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

namespace pemtrix {

const char ZLIBCompressMagic[13] = {'Z', 'L', 'I', 'B', 'C', 'o', 'm', 'p', 'r', 'e', 's', 's', 0x1A};

namespace {

constexpr int64_t ChunkSize = 64 * 1024;

[[noreturn]] void RaiseDecompression() {
    throw EDecompressionError("error");
}
[[noreturn]] void RaiseCompression() {
    throw ECompressionError("error");
}

} // namespace

int ZLibLevel(TCompressionLevel level) {
    switch (level) {
    case TCompressionLevel::clNone:
        return Z_NO_COMPRESSION;
    case TCompressionLevel::clFastest:
        return Z_BEST_SPEED;
    case TCompressionLevel::clDefault:
        return Z_DEFAULT_COMPRESSION;
    case TCompressionLevel::clMax:
        return Z_BEST_COMPRESSION;
    }
    // Reached only by a value outside the four enumerators, as each of them returns above.
    return Z_DEFAULT_COMPRESSION;
}

bool ReadZLIBCompressHeader(TStream* stream, uint32_t& size) {
    const int64_t start = stream->Position();
    // Compared as a zero-terminated string: a zero byte among the 13 ends the text early.
    char buf[14] = {};
    // Only 13 of the 14 bytes are filled, so the last stays zero and ends the text for strlen.
    const int64_t got = stream->Read(buf, 13);
    if (got != 13 || std::strlen(buf) != 13 || std::memcmp(buf, ZLIBCompressMagic, 13) != 0) {
        stream->SetPosition(start);
        return false;
    }
    uint8_t s[4];
    if (stream->Read(s, 4) != 4) throw EReadError("Compressed data header is truncated");
    // Low byte first: 00 01 00 00 gives 256. Each byte is widened before its shift, so a top byte
    // of 0x80 or more does not run into a sign bit.
    size = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(s[3]) << 24;
    return true;
}

void ZLIBCompressStream(TStream* source, TStream* dest, TCompressionLevel level) {
    const int64_t count = source->Size() - source->Position();
    // Checked before the first write, so a refused source leaves Dest untouched. The count is
    // negative when the position lies behind the end.
    if (count < 0 || count > int64_t(UINT32_MAX)) throw ECompressionError("Data too large to compress");
    dest->WriteBuffer(ZLIBCompressMagic, 13);
    const uint32_t n = uint32_t(count);
    const uint8_t s[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    dest->WriteBuffer(s, 4);

    z_stream z{};
    if (deflateInit(&z, ZLibLevel(level)) != Z_OK) RaiseCompression();
    // Releases zlib's state on every way out, also when a stream call throws.
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, deflateEnd);
    std::vector<uint8_t> in(ChunkSize), out(ChunkSize);
    int64_t left = count;
    int flush = Z_NO_FLUSH;
    do {
        const int64_t want = std::min<int64_t>(left, ChunkSize);
        const int64_t got = want > 0 ? source->Read(in.data(), want) : 0;
        if (got < want) throw EReadError("Stream read error");
        left -= got;
        // The last piece must carry Z_FINISH, or zlib would not write its end. For 150000 bytes
        // the pieces are 65536, 65536 and 18928, the third with Z_FINISH.
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = in.data();
        z.avail_in = uInt(got);
        do {
            z.next_out = out.data();
            // A completely filled buffer means more output may be waiting, so deflate runs again
            // with the same flush; free space left over means the piece is used up.
            z.avail_out = uInt(out.size());
            const int rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR) RaiseCompression();
            dest->WriteBuffer(out.data(), int64_t(out.size()) - z.avail_out);
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
}

void ZLIBDecompressStream(TStream* source, TStream* dest, uint32_t size) {
    // The writers never store an empty payload; an empty one is corrupt data.
    if (size == 0) RaiseDecompression();
    z_stream z{};
    if (inflateInit(&z) != Z_OK) RaiseDecompression();
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
    std::vector<uint8_t> in(ChunkSize), out(ChunkSize);
    uint32_t left = size;
    bool sourceAtEnd = false;
    while (left > 0) {
        // Refilled only when zlib has used everything, since a new read overwrites the buffer.
        // Reading ahead can carry Source past the end of the zlib data.
        if (z.avail_in == 0 && !sourceAtEnd) {
            const int64_t got = source->Read(in.data(), ChunkSize);
            if (got <= 0) sourceAtEnd = true;
            z.next_in = in.data();
            z.avail_in = uInt(std::max<int64_t>(got, 0));
        }
        z.next_out = out.data();
        // Capped so that Dest never gets more than Size bytes: with 70000 stated and a full first
        // round of 65536, the next round may produce 4464 at most.
        z.avail_out = uInt(std::min<uint32_t>(left, uint32_t(out.size())));
        const uInt before = z.avail_out;
        const int rc = inflate(&z, Z_NO_FLUSH);
        const uInt produced = before - z.avail_out;
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
            RaiseDecompression();
        if (produced > 0) dest->WriteBuffer(out.data(), produced);
        left -= produced;
        if (left == 0) break;
        // The zlib stream ended, or the source ran dry, before the stated size came out.
        if (rc == Z_STREAM_END) throw EReadError("Stream read error");
        // Z_BUF_ERROR alone only means no progress in this round; it is final once the input is
        // used up and Source has no more.
        if (rc == Z_BUF_ERROR && produced == 0 && z.avail_in == 0 && sourceAtEnd)
            throw EReadError("Stream read error");
    }
}

bool IsZLIBCompressedFile(const std::string& fileName) {
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    uint32_t size = 0;
    return ReadZLIBCompressHeader(&f, size);
}

void ZLIBDecompressFile(const std::string& sourceName, const std::string& destName) {
    TFileStream src(sourceName, fmOpenRead | fmShareDenyWrite);
    uint32_t size = 0;
    if (!ReadZLIBCompressHeader(&src, size)) return;
    namespace fs = std::filesystem;
    const fs::path dest(destName);
    std::random_device rd;
    // Same directory as the destination, because a rename cannot move a file to another file
    // system.
    const fs::path temp =
        dest.parent_path() / (dest.filename().string() + ".~" + std::to_string(rd() % 1000000));
    try {
        {
            // The inner block ends the file stream before the rename below.
            TFileStream out(temp.string(), fmCreate);
            ZLIBDecompressStream(&src, &out, size);
        }
        std::error_code ec;
        fs::rename(temp, dest, ec);
        if (ec) throw EFCreateError("Cannot create file \"" + destName + "\". " + ec.message());
    } catch (...) {
        // A failed removal is ignored, so the caller gets the first error.
        std::error_code ec;
        fs::remove(temp, ec);
        throw;
    }
}

bool ReadZLIBCompressed(TStream* stream, TMemoryStream* into) {
    uint32_t size = 0;
    if (!ReadZLIBCompressHeader(stream, size)) return false;
    // Cleared only after the probe matched. If inflating then throws, Into keeps the part written
    // so far.
    into->Clear();
    ZLIBDecompressStream(stream, into, size);
    into->SetPosition(0);
    return true;
}

} // namespace pemtrix
