/*
 * Moves components and raw bytes between objects and document streams. Reading into an existing
 * object first peeks at the class name and rewinds, so the real read starts again at the resource
 * header. Writing either creates the stream directly or goes through a temporary element that is
 * renamed at the end.
 */
#include "document/UDocResource.h"

#include "framework/UDocFile.h"
#include "imaging/UZLIB.h"
#include "platform/streaming/ComponentStream.h"

namespace pemtrix {

std::string PeekResourceClass(TStream* Stream) {
    const int64_t start = Stream->Position();
    std::string name;
    try {
        // Header, signature and prefix are read only to advance to the class name, which follows
        // them.
        ReadResHeader(Stream);
        TReader reader(Stream);
        reader.ReadSignature();
        TFilerFlags flags;
        int childPos;
        reader.ReadPrefix(flags, childPos);
        name = reader.ReadStr();
    } catch (...) {
        Stream->SetPosition(start);
        throw;
    }
    Stream->SetPosition(start);
    return name;
}

void ReadResourceInto(TStream* Stream, TComponent* Instance) {
    // The comparison ignores case.
    if (!SameText(PeekResourceClass(Stream), Instance->ClassName()))
        throw EInvalidCast("Invalid class typecast");
    ReadComponentRes(Stream, Instance);
}

std::unique_ptr<TComponent> ReadResourceNew(TStream* Stream) {
    return std::unique_ptr<TComponent>(ReadComponentRes(Stream, nullptr));
}

void WriteResourceStream(TDocStorage* Node, const std::string& Path, const std::string& Name,
                         TComponent* Instance) {
    TDocStream s(Node, Path, kModeCreate);
    WriteComponentRes(&s, Name, Instance);
}

void ReplaceStream(TDocStorage* Node, const std::string& Path, const void* Data, int64_t Size) {
    const std::string fresh = Path + "~";
    try {
        // The stream's scope ends before the element is moved, or deleted after a failure. A Size
        // of 0 still leaves an empty stream.
        TDocStream s(Node, fresh, kModeCreate);
        if (Size > 0) s.WriteBuffer(Data, Size);
    } catch (...) {
        // A failed clean-up is swallowed so that the caller gets the original error.
        try {
            Node->DeleteElement(fresh);
        } catch (const std::exception&) {
        }
        throw;
    }
    Node->DeleteElement(Path);
    Node->MoveElement(fresh, Path);
}

namespace {

// Deflate cannot make data smaller than about a thousandth of what it holds.
constexpr int64_t MaxDeflateRatio = 1032;

} // namespace

void ReadMaybeCompressed(TStream* Stream, TMemoryStream* Into) {
    Into->Clear();
    uint32_t size = 0;
    if (ReadZLIBCompressHeader(Stream, size)) {
        const int64_t packed = Stream->Size() - Stream->Position();
        // With 100 packed bytes left, a declared size up to 100 * 1032 + 1024 = 104224 passes.
        if (int64_t(size) > packed * MaxDeflateRatio + 1024)
            throw EReadError("The compressed data cannot hold " + std::to_string(size) + " bytes");
        ZLIBDecompressStream(Stream, Into, size);
    } else {
        const int64_t n = Stream->Size() - Stream->Position();
        if (n > 0) {
            Into->SetSize(n);
            Stream->ReadBuffer(Into->Memory(), n);
        }
    }
    Into->SetPosition(0);
}

} // namespace pemtrix
