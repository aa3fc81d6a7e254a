/*
 * Implements byte streams over descriptors, files and memory, plus string and pointer lists that
 * can load from and save to them. Concrete streams supply Read, Write and Seek, and the checked
 * and whole-stream helpers in TStream are built on those. TStrings does its text, name=value and
 * delimited-text work through Count, Get, Insert and Delete, so a subclass supplies only the
 * storage. List edits are bracketed by change notifications, which nested BeginUpdate and
 * EndUpdate calls merge into one pair. File opens emulate share modes with advisory locks, so they
 * bind only programs that take the same locks.
 */
#include "platform/streaming/Classes.h"
#include "platform/base/Codec.h"
#include "platform/base/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pemtrix {

// ---- TStream ------------------------------------------------------------------------------------

int64_t TStream::Size() {
    // The size is found by seeking to the end and back, so this default needs a seekable stream
    // and leaves the position where it was.
    int64_t pos = Seek(0, soCurrent);
    int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::SetSize(int64_t) {
    throw EStreamError("This stream cannot be resized");
}

// Turns a short read into an exception, for callers that need all the bytes. A count of 0 succeeds
// without calling Read.
void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count < 0 || (count > 0 && Read(buffer, count) != count)) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count < 0 || (count > 0 && Write(buffer, count) != count)) throw EWriteError("Stream write error");
}

// A count of zero or less means the whole source from its start, whatever its position; a positive
// count copies from the current position. A short read or write throws, so a normal return means
// all of it was copied.
int64_t TStream::CopyFrom(TStream* src, int64_t count) {
    if (count <= 0) {
        src->SetPosition(0);
        count = src->Size();
    }
    constexpr int64_t kChunk = 64 * 1024;
    // The buffer is no larger than the copy itself. For 150000 bytes the loop moves 65536, 65536
    // and then 18928.
    std::vector<uint8_t> buf(size_t(std::min(count, kChunk)));
    int64_t left = count;
    while (left > 0) {
        int64_t n = std::min(left, kChunk);
        src->ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        left -= n;
    }
    return count;
}

// ---- THandleStream ------------------------------------------------------------------------------

int64_t THandleStream::Read(void* buffer, int64_t count) {
    if (count <= 0) return 0;
    int64_t done = 0;
    auto* p = static_cast<uint8_t*>(buffer);
    while (done < count) {
        // One call is capped at 1 GiB, so larger requests are split over several turns of the
        // loop.
        ssize_t n = ::read(fHandle, p + done, size_t(std::min<int64_t>(count - done, 1 << 30)));
        // A signal that arrives before any data was transferred is no failure, so the call is
        // repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t THandleStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    int64_t done = 0;
    auto* p = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = ::write(fHandle, p + done, size_t(std::min<int64_t>(count - done, 1 << 30)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

// Returns the new absolute position, or -1 when the descriptor cannot seek or the target is
// invalid.
int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
    int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(fHandle, off_t(offset), whence);
    return r < 0 ? -1 : int64_t(r);
}

int64_t THandleStream::Size() {
    struct stat st;
    // A regular file reports its size without the file offset being moved; other descriptors fall
    // back to the seeking version.
    if (::fstat(fHandle, &st) == 0 && S_ISREG(st.st_mode)) return int64_t(st.st_size);
    return TStream::Size();
}

void THandleStream::SetSize(int64_t newSize) {
    if (newSize < 0 || ::ftruncate(fHandle, off_t(newSize)) != 0)
        throw EStreamError(std::string("Cannot change the size of the file: ") + std::strerror(errno));
    // ftruncate leaves the file offset alone. After shrinking it could lie past the end, and the
    // next write would then leave a gap of zeros.
    if (Position() > newSize) Seek(newSize, soBeginning);
}

// ---- TFileStream --------------------------------------------------------------------------------

namespace {

// Advisory lock bytes, far beyond any real data.
constexpr off_t kLockBase = off_t(0x7FFFFFFF00000000LL);
// Each byte stands for one fact about the current opens: someone reads, someone writes, someone
// denies reading, someone denies writing. An open sets its facts by holding shared locks on the
// matching bytes.
constexpr off_t kHasRead = kLockBase + 1, kHasWrite = kLockBase + 2, kDenyRead = kLockBase + 3,
                kDenyWrite = kLockBase + 4;

// Asks whether an exclusive lock could be placed, without placing it. Even a shared lock held
// elsewhere conflicts with that, so any other holder is reported. These locks belong to the open
// file description, so a second open in the same process counts as other. A failed query counts as
// not held.
bool LockHeldByOther(int fd, off_t byte) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

// The lock is shared so that several opens can record the same fact at once, for example two
// readers both holding kHasRead.
bool TakeSharedLock(int fd, off_t byte) {
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Checks and records the access and share mode of an open; false on a sharing conflict. The check
// and the record happen under an exclusive flock so that two opens cannot both pass.
bool AcquireShare(int lockFd, bool read, bool write, bool denyRead, bool denyWrite) {
    while (::flock(lockFd, LOCK_EX) != 0) {
        if (errno != EINTR) return true; // no locking on this file system: nothing to enforce
    }
    // Each wish is tested against its opposite. If an earlier open holds kHasRead and kDenyWrite,
    // a read-write open fails on kDenyWrite, while another read that denies writing passes because
    // nobody holds kHasWrite.
    bool ok = !(read && LockHeldByOther(lockFd, kDenyRead)) &&
              !(write && LockHeldByOther(lockFd, kDenyWrite)) &&
              !(denyRead && LockHeldByOther(lockFd, kHasRead)) &&
              !(denyWrite && LockHeldByOther(lockFd, kHasWrite));
    // Recording waits until all four tests have passed, so a refused open leaves no locks behind.
    // It also has to happen before the flock is released.
    if (ok) {
        if (read) TakeSharedLock(lockFd, kHasRead);
        if (write) TakeSharedLock(lockFd, kHasWrite);
        if (denyRead) TakeSharedLock(lockFd, kDenyRead);
        if (denyWrite) TakeSharedLock(lockFd, kDenyWrite);
    }
    ::flock(lockFd, LOCK_UN);
    return ok;
}

const char* kSharingViolation =
    "The process cannot access the file because it is being used by another process.";

} // namespace

// Opens the file, then settles sharing, and only then empties it when creating. The share locks
// last as long as the descriptor that holds them.
TFileStream::TFileStream(const std::string& fileName, unsigned mode, unsigned rights)
    : THandleStream(-1), fFileName(fileName) {
    bool create = (mode & 0xFF00) == fmCreate;
    unsigned access = create ? fmOpenReadWrite : (mode & 0x3);
    unsigned share = mode & 0xF0;
    // Creating without a share mode means exclusive use.
    if (create && share == 0) share = fmShareExclusive;
    // Both branches throw, so the code after a call to fail is not reached, and descriptors must
    // be closed before calling it.
    auto fail = [&](const std::string& reason) -> void {
        if (create) throw EFCreateError("Cannot create file \"" + fileName + "\". " + reason);
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + reason);
    };
    if (access > fmOpenReadWrite || (share != 0 && share != fmShareExclusive && share != fmShareDenyWrite &&
                                     share != fmShareDenyRead && share != fmShareDenyNone))
        fail("Invalid open mode.");
    int flags = O_CLOEXEC | (access == fmOpenRead ? O_RDONLY : access == fmOpenWrite ? O_WRONLY : O_RDWR);
    // O_TRUNC is left out on purpose: the old contents must survive if the sharing check below
    // refuses the open.
    if (create) flags |= O_CREAT;
    int fd = ::open(fileName.c_str(), flags, rights);
    if (fd < 0) fail(std::strerror(errno));
    struct stat st;
    // Opening a directory read-only succeeds on POSIX systems, so it has to be turned away here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        fail(std::strerror(EISDIR));
    }
    fHandle = fd;
    // Share locks need a descriptor that can take read locks.
    int lockFd = fd;
    // A shared record lock needs a descriptor open for reading, so a write-only open gets a
    // second, read-only one just for the locks. When that cannot be opened, the share check is
    // skipped.
    if (access == fmOpenWrite) {
        fLockHandle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
        lockFd = fLockHandle;
    }
    bool read = access != fmOpenWrite, write = access != fmOpenRead;
    // For example, fmOpenRead with fmShareDenyWrite gives read and denyWrite, so the open holds
    // kHasRead and kDenyWrite.
    bool denyRead = share == fmShareCompat || share == fmShareExclusive || share == fmShareDenyRead;
    bool denyWrite = share == fmShareCompat || share == fmShareExclusive || share == fmShareDenyWrite;
    if (lockFd >= 0 && !AcquireShare(lockFd, read, write, denyRead, denyWrite)) {
        // The destructor of this class does not run when its constructor throws, so both
        // descriptors are closed by hand.
        if (fLockHandle >= 0) ::close(fLockHandle);
        ::close(fd);
        // The base part is still destroyed after the throw, so it must not be left with the number
        // of a closed descriptor.
        fHandle = fLockHandle = -1;
        fail(kSharingViolation);
    }
    // Emptying the file is delayed to this point, when no other open can object any more.
    if (create && ::ftruncate(fd, 0) != 0) {
        // The text is taken before the close calls, which may change errno.
        std::string reason = std::strerror(errno);
        if (fLockHandle >= 0) ::close(fLockHandle);
        ::close(fd);
        fHandle = fLockHandle = -1;
        fail(reason);
    }
}

TFileStream::~TFileStream() {
    // Closing the descriptor that took the share locks also releases them, so no explicit unlock
    // is needed.
    if (fLockHandle >= 0) ::close(fLockHandle);
    if (fHandle >= 0) ::close(fHandle);
}

// ---- Memory streams -----------------------------------------------------------------------------

TCustomMemoryStream::TCustomMemoryStream(const void* data, int64_t size)
    : fMemory(static_cast<uint8_t*>(const_cast<void*>(data))), fSize(size < 0 ? 0 : size) {}

// Stores the pointer without copying the bytes, so the memory must outlive its use here. The
// position is kept; if it now lies at or past the new end, Read returns 0.
void TCustomMemoryStream::SetPointer(void* memory, int64_t size) {
    fMemory = static_cast<uint8_t*>(memory);
    fSize = size;
}

int64_t TCustomMemoryStream::Read(void* buffer, int64_t count) {
    // Seek accepts any position, even a negative one or one past the end, so the range is checked
    // here.
    if (fPosition < 0 || count <= 0 || fPosition >= fSize) return 0;
    int64_t n = std::min(count, fSize - fPosition);
    std::memcpy(buffer, fMemory + fPosition, size_t(n));
    fPosition += n;
    return n;
}

// Reports that nothing was written, which makes WriteBuffer throw for any positive count.
int64_t TCustomMemoryStream::Write(const void*, int64_t) {
    return 0;
}

void TCustomMemoryStream::SetSize(int64_t) {
    throw EStreamError("A read-only memory stream cannot be resized");
}

// The position is not limited to the contents. Read treats an outside position as having no data,
// and TMemoryStream::Write can fill the gap after the end.
int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? fPosition : fSize;
    // Saturate instead of overflowing on absurd offsets.
    if (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset)
        fPosition = std::numeric_limits<int64_t>::max();
    else if (offset < 0 && base < std::numeric_limits<int64_t>::min() - offset)
        fPosition = std::numeric_limits<int64_t>::min();
    else
        fPosition = base + offset;
    return fPosition;
}

void TCustomMemoryStream::SaveToStream(TStream* stream) {
    // Writes the whole contents regardless of the position, which stays unchanged.
    if (fSize > 0) stream->WriteBuffer(fMemory, fSize);
}

void TCustomMemoryStream::SaveToFile(const std::string& fileName) {
    TFileStream f(fileName, fmCreate);
    SaveToStream(&f);
}

namespace {
// Above this the request cannot be real; refusing it keeps a bad length from a file harmless.
constexpr int64_t kMaxMemoryStream = (int64_t(1) << 40) - 1;
} // namespace

TMemoryStream::~TMemoryStream() {
    std::free(fMemory);
}

// Resizes the block but never below the bytes in use, so asking for 0 on a non-empty stream trims
// it to fit.
void TMemoryStream::SetCapacity(int64_t newCapacity) {
    if (newCapacity < fSize) newCapacity = fSize;
    if (newCapacity > kMaxMemoryStream) throw EOutOfMemory("Out of memory while expanding memory stream");
    if (newCapacity == fCapacity) return;
    // Zero is handled apart because realloc with size 0 behaves differently between C libraries.
    if (newCapacity == 0) {
        std::free(fMemory);
        fMemory = nullptr;
        fCapacity = 0;
        return;
    }
    // The result goes to a separate pointer so that on failure the old block and its contents are
    // still owned by the stream.
    void* p = std::realloc(fMemory, size_t(newCapacity));
    if (!p) throw EOutOfMemory("Out of memory while expanding memory stream");
    fMemory = static_cast<uint8_t*>(p);
    fCapacity = newCapacity;
}

void TMemoryStream::SetSize(int64_t newSize) {
    if (newSize < 0) throw EStreamError("Invalid stream size");
    if (newSize > fCapacity) {
        // Growing by at least half keeps many small writes from reallocating each time. From a
        // capacity of 1000, a size of 1001 gives 1500, while a size of 4000 gives exactly 4000.
        int64_t grown = fCapacity + fCapacity / 2;
        SetCapacity(std::max(newSize, std::min(grown, kMaxMemoryStream)));
    }
    // New bytes must read as zero, both after malloc-style growth and when a shrunk stream grows
    // again over old data. Shrinking itself keeps the capacity.
    if (newSize > fSize) std::memset(fMemory + fSize, 0, size_t(newSize - fSize));
    fSize = newSize;
    if (fPosition > newSize) fPosition = newSize;
}

// Writing past the end extends the stream and leaves zeros in between: with size 4 and position
// 10, writing 2 bytes gives size 12 with bytes 4 to 9 zero. The buffer must not point into this
// stream, as growing can move the block.
int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (fPosition < 0 || count <= 0) return 0;
    // The count is tested first so that the subtraction stays non-negative, and the sum below then
    // cannot overflow.
    if (count > kMaxMemoryStream || fPosition > kMaxMemoryStream - count)
        throw EOutOfMemory("Out of memory while expanding memory stream");
    int64_t end = fPosition + count;
    if (end > fSize) {
        int64_t pos = fPosition;
        SetSize(end);
        fPosition = pos;
    }
    std::memcpy(fMemory + fPosition, buffer, size_t(count));
    fPosition = end;
    return count;
}

// Gives the block back and rewinds, whereas SetSize(0) keeps the capacity for reuse.
void TMemoryStream::Clear() {
    std::free(fMemory);
    fMemory = nullptr;
    fSize = fCapacity = fPosition = 0;
}

// Replaces the contents with the whole source, read from its start, and rewinds this stream. The
// source is left just after the last byte read.
void TMemoryStream::LoadFromStream(TStream* stream) {
    stream->SetPosition(0);
    int64_t size = stream->Size();
    SetSize(size);
    if (size > 0) stream->ReadBuffer(fMemory, size);
    fPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    // Writers using the same share locks are kept out, so the file cannot change between measuring
    // and reading it.
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&f);
}

TStringStream::TStringStream(const std::string& data) {
    WriteString(data);
    // Rewinds after the initial write so that the first read starts at the first byte.
    fPosition = 0;
}

std::string TStringStream::DataString() const {
    // The pointer may be null while the stream is empty, so it is used only when there are bytes.
    return fSize > 0 ? std::string(reinterpret_cast<const char*>(fMemory), size_t(fSize)) : std::string();
}

std::string TStringStream::ReadString(int64_t count) {
    if (fPosition < 0 || count <= 0 || fPosition >= fSize) return {};
    int64_t n = std::min(count, fSize - fPosition);
    std::string s(reinterpret_cast<const char*>(fMemory + fPosition), size_t(n));
    fPosition += n;
    return s;
}

void TStringStream::WriteString(const std::string& s) {
    WriteBuffer(s.data(), int64_t(s.size()));
}

// ---- TStrings -----------------------------------------------------------------------------------

void TStrings::Error(const char* message, int index) const {
    throw EStringListError(Format(message, index));
}

int TStrings::Add(const std::string& s) {
    int n = Count();
    Insert(n, s);
    return n;
}

int TStrings::AddObject(const std::string& s, TObject* object) {
    int n = Add(s);
    PutObject(n, object);
    return n;
}

void TStrings::InsertObject(int index, const std::string& s, TObject* object) {
    Insert(index, s);
    PutObject(index, object);
}

// This default replaces an item by removing and reinserting it, so the object is fetched first and
// carried over.
void TStrings::Put(int index, const std::string& s) {
    TObject* obj = GetObject(index);
    Delete(index);
    InsertObject(index, s, obj);
}

// Both items are read before either is written. The update bracket reports the four writes as one
// change, and the catch keeps the update count balanced when an index is bad.
void TStrings::Exchange(int index1, int index2) {
    BeginUpdate();
    try {
        std::string s1 = Get(index1), s2 = Get(index2);
        TObject* o1 = GetObject(index1);
        TObject* o2 = GetObject(index2);
        Put(index1, s2);
        PutObject(index1, o2);
        Put(index2, s1);
        PutObject(index2, o1);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// The new index counts positions after the removal: moving 0 to 2 in a, b, c gives b, c, a.
void TStrings::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    BeginUpdate();
    try {
        std::string s = Get(curIndex);
        TObject* obj = GetObject(curIndex);
        Delete(curIndex);
        InsertObject(newIndex, s, obj);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TStrings::CompareStrings(const std::string& a, const std::string& b) const {
    return AnsiCompareText(a, b);
}

int TStrings::IndexOf(const std::string& s) const {
    for (int i = 0, n = Count(); i < n; ++i)
        if (CompareStrings(Get(i), s) == 0) return i;
    return -1;
}

// Only the part before the first separator is compared, and items without a separator do not match
// even an empty name.
int TStrings::IndexOfName(const std::string& name) const {
    for (int i = 0, n = Count(); i < n; ++i) {
        std::string s = Get(i);
        size_t p = s.find(fNameValueSeparator);
        if (p != std::string::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
    }
    return -1;
}

int TStrings::IndexOfObject(const TObject* object) const {
    for (int i = 0, n = Count(); i < n; ++i)
        if (GetObject(i) == object) return i;
    return -1;
}

void TStrings::AddStrings(const TStrings* strings) {
    BeginUpdate();
    try {
        // The count is read once, so adding a list to itself still ends.
        for (int i = 0, n = strings->Count(); i < n; ++i) AddObject(strings->Get(i), strings->GetObject(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Assign(const TStrings* source) {
    // Without this test Clear would empty the source before it was copied.
    if (source == this) return;
    BeginUpdate();
    try {
        Clear();
        fNameValueSeparator = source->fNameValueSeparator;
        fDelimiter = source->fDelimiter;
        fQuoteChar = source->fQuoteChar;
        fStrictDelimiter = source->fStrictDelimiter;
        AddStrings(source);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Compares the strings exactly, not through CompareStrings, so case matters here; attached objects
// are ignored.
bool TStrings::Equals(const TStrings* other) const {
    int n = Count();
    if (n != other->Count()) return false;
    for (int i = 0; i < n; ++i)
        if (Get(i) != other->Get(i)) return false;
    return true;
}

std::string TStrings::Names(int index) const {
    std::string s = Get(index);
    size_t p = s.find(fNameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

// Splits at the first separator only, so with '=' the item a=b=c has the value b=c.
std::string TStrings::ValueFromIndex(int index) const {
    std::string s = Get(index);
    size_t p = s.find(fNameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

// An empty value removes the item, which shifts later indexes down by one.
void TStrings::SetValueFromIndex(int index, const std::string& value) {
    if (value.empty()) {
        Delete(index);
        return;
    }
    Put(index, Names(index) + fNameValueSeparator + value);
}

std::string TStrings::Values(const std::string& name) const {
    int i = IndexOfName(name);
    return i >= 0 ? ValueFromIndex(i) : std::string();
}

// Setting an empty value deletes the entry, or does nothing if the name is absent, so a name
// cannot be stored with an empty value this way.
void TStrings::SetValues(const std::string& name, const std::string& value) {
    int i = IndexOfName(name);
    if (!value.empty()) {
        std::string item = name + fNameValueSeparator + value;
        if (i < 0)
            Add(item);
        else
            Put(i, item);
    } else if (i >= 0) {
        Delete(i);
    }
}

// Ends every item with a line break, the last one too. SetText adds no item for a final break, so
// a and b come back as two items.
std::string TStrings::Text() const {
    std::string r;
    for (int i = 0, n = Count(); i < n; ++i) {
        r += Get(i);
        r += "\r\n";
    }
    return r;
}

// Splits at CR, LF or CR LF. The text a, LF, LF, b gives a, an empty item and b.
void TStrings::SetText(const std::string& text) {
    BeginUpdate();
    try {
        Clear();
        size_t i = 0, n = text.size();
        while (i < n) {
            size_t start = i;
            while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
            Add(text.substr(start, i - start));
            if (i < n && text[i] == '\r') {
                ++i;
                // A CR LF pair counts as one break; otherwise the LF would add an empty item.
                if (i < n && text[i] == '\n') ++i;
            } else if (i < n) {
                ++i;
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::string TStrings::DelimitedTextWith(char delimiter, char quote, bool strict) const {
    int n = Count();
    // A list with one empty item is written as two quotes, since a bare empty text already stands
    // for an empty list.
    if (n == 1 && Get(0).empty()) return std::string(2, quote);
    std::string r;
    for (int i = 0; i < n; ++i) {
        std::string s = Get(i);
        bool needQuote = false;
        for (char c : s) {
            unsigned char u = static_cast<unsigned char>(c);
            // Quotes an item that parsing would otherwise split, cut short or trim. Blanks and
            // control characters matter only in non-strict mode, where they also separate items.
            if (c == '\0' || c == quote || c == delimiter || (!strict && u >= 1 && u <= ' ')) {
                needQuote = true;
                break;
            }
        }
        if (i > 0) r += delimiter;
        r += needQuote ? AnsiQuotedStr(s, quote) : s;
    }
    return r;
}

// Reads what DelimitedTextWith writes. Outside strict mode, blanks end an unquoted item and are
// skipped around delimiters, so both "a b" and "a , b" give a and b. A NUL outside quotes ends the
// parse.
void TStrings::SetDelimitedTextWith(const std::string& text, char delimiter, char quote, bool strict) {
    BeginUpdate();
    try {
        Clear();
        const char* p = text.data();
        const char* end = p + text.size();
        // Reading at or past the end yields NUL, so the loops can look ahead without their own
        // bounds tests.
        auto at = [&](const char* q) -> char { return q < end ? *q : '\0'; };
        auto blank = [&](const char* q) {
            unsigned char u = static_cast<unsigned char>(at(q));
            return u >= 1 && u <= ' ';
        };
        if (!strict)
            while (blank(p)) ++p;
        while (at(p) != '\0') {
            std::string s;
            if (at(p) == quote) {
                // The helper has to move p past the quoted part, since nothing below does so
                // before the loop continues.
                s = AnsiExtractQuotedStr(p, end, quote);
            } else {
                const char* p1 = p;
                while (at(p) != '\0' && at(p) != delimiter &&
                       (strict || static_cast<unsigned char>(at(p)) > ' '))
                    ++p;
                s.assign(p1, size_t(p - p1));
            }
            Add(s);
            if (!strict)
                while (blank(p)) ++p;
            if (at(p) == delimiter) {
                // A delimiter at the very end means one more, empty item: "a," gives a and an
                // empty string. The loop would stop before adding it.
                if (at(p + 1) == '\0') Add(std::string());
                do {
                    ++p;
                } while (!strict && blank(p));
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::string TStrings::DelimitedText() const {
    return DelimitedTextWith(fDelimiter, fQuoteChar, fStrictDelimiter);
}
void TStrings::SetDelimitedText(const std::string& text) {
    SetDelimitedTextWith(text, fDelimiter, fQuoteChar, fStrictDelimiter);
}
std::string TStrings::CommaText() const {
    return DelimitedTextWith(',', '"', false);
}
void TStrings::SetCommaText(const std::string& text) {
    SetDelimitedTextWith(text, ',', '"', false);
}

// Only the outermost call reports the start of an update, and each call needs a matching
// EndUpdate, even when an exception passes through.
void TStrings::BeginUpdate() {
    if (fUpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
    if (fUpdateCount <= 0) return;
    if (--fUpdateCount == 0) SetUpdateState(false);
}

void TStrings::LoadFromStream(TStream* stream) {
    int64_t size = stream->Size() - stream->Position();
    std::string bytes;
    if (size > 0) {
        bytes.resize(size_t(size));
        // The stream may deliver fewer bytes than its size promised, so the string is cut to what
        // was really read.
        bytes.resize(size_t(stream->Read(bytes.data(), size)));
    }
    bool utf8 = false;
    std::string text = DecodeText(bytes, &utf8);
    bool bom = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    bool ascii =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Plain ASCII without a byte order mark is the same in both encodings and is marked Cp932, so
    // text added later is saved in that encoding.
    fEncoding = utf8 && (bom || !ascii) ? TTextEncoding::Utf8 : TTextEncoding::Cp932;
    fWriteBOM = utf8 && bom;
    SetText(text);
}

// Writes back in the encoding recorded at load time, with the byte order mark only if it is
// wanted. For Cp932, fReplacedOnSave is handed to the converter, after being reset so that no
// count from an earlier save remains.
void TStrings::SaveToStream(TStream* stream) {
    std::string text = Text();
    fReplacedOnSave = 0;
    if (fEncoding == TTextEncoding::Utf8) {
        if (fWriteBOM) stream->WriteBuffer("\xEF\xBB\xBF", 3);
        stream->WriteBuffer(text.data(), int64_t(text.size()));
    } else {
        std::string bytes = Utf8ToCp932Lossy(text, &fReplacedOnSave);
        stream->WriteBuffer(bytes.data(), int64_t(bytes.size()));
    }
}

void TStrings::LoadFromFile(const std::string& fileName) {
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&f);
}

void TStrings::SaveToFile(const std::string& fileName) {
    TFileStream f(fileName, fmCreate);
    SaveToStream(&f);
}

// ---- TStringList --------------------------------------------------------------------------------

TStringList::~TStringList() {
    // The handlers are dropped first so that nothing is called with a list that is being
    // destroyed.
    OnChange = nullptr;
    OnChanging = nullptr;
    if (fOwnsObjects)
        for (auto& it : fItems) delete it.obj;
}

void TStringList::CheckIndex(int index) const {
    if (index < 0 || index >= Count()) Error("List index out of bounds (%d)", index);
}

// Stays silent inside an update; the closing EndUpdate reports once for all edits.
void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

// Calls the handlers directly because the update count is already 1 when an update starts, and
// Changing would therefore do nothing.
void TStringList::SetUpdateState(bool updating) {
    if (updating) {
        if (OnChanging) OnChanging(this);
    } else {
        if (OnChange) OnChange(this);
    }
}

int TStringList::CompareStrings(const std::string& a, const std::string& b) const {
    return fCaseSensitive ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

std::string TStringList::Get(int index) const {
    CheckIndex(index);
    return fItems[size_t(index)].str;
}

TObject* TStringList::GetObject(int index) const {
    CheckIndex(index);
    return fItems[size_t(index)].obj;
}

void TStringList::Put(int index, const std::string& s) {
    // Replacing a string in place could break the order that Find depends on. Like the index
    // check, this comes before Changing, so a refused call sends no notification.
    if (fSorted) Error("Operation not allowed on sorted list", 0);
    CheckIndex(index);
    Changing();
    fItems[size_t(index)].str = s;
    Changed();
}

void TStringList::PutObject(int index, TObject* object) {
    CheckIndex(index);
    Changing();
    fItems[size_t(index)].obj = object;
    Changed();
}

// Does no checks of its own: callers must pass an index from 0 to Count, and on a sorted list the
// one given by Find.
void TStringList::InsertItem(int index, const std::string& s, TObject* object) {
    Changing();
    fItems.insert(fItems.begin() + index, Item{s, object});
    Changed();
}

int TStringList::Add(const std::string& s) {
    return AddObject(s, nullptr);
}

// On a sorted list Find supplies the insertion point. The duplicate rule applies only there; an
// unsorted list always appends.
int TStringList::AddObject(const std::string& s, TObject* object) {
    int index;
    if (!fSorted) {
        index = Count();
    } else if (Find(s, index)) {
        switch (fDuplicates) {
        case dupIgnore:
            // The existing item stays as it is, and the passed object is not stored.
            return index;
        case dupError:
            // Error throws, so control does not run on into the next case.
            Error("String list does not allow duplicates", 0);
        case dupAccept:
            break;
        }
    }
    InsertItem(index, s, object);
    return index;
}

void TStringList::Insert(int index, const std::string& s) {
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const std::string& s, TObject* object) {
    if (fSorted) Error("Operation not allowed on sorted list", 0);
    if (index < 0 || index > Count()) Error("List index out of bounds (%d)", index);
    InsertItem(index, s, object);
}

void TStringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    TObject* obj = fItems[size_t(index)].obj;
    fItems.erase(fItems.begin() + index);
    // The item has already left the list, so code run by the object's destructor no longer finds
    // it there.
    if (fOwnsObjects) delete obj;
    Changed();
}

void TStringList::Clear() {
    if (fItems.empty()) return;
    Changing();
    std::vector<Item> old;
    // The items are moved out before any object is deleted, so a destructor that looks at the list
    // sees it empty.
    old.swap(fItems);
    if (fOwnsObjects)
        for (auto& it : old) delete it.obj;
    Changed();
}

void TStringList::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    std::swap(fItems[size_t(index1)], fItems[size_t(index2)]);
    Changed();
}

// As the item is erased before it is inserted, newIndex is its final position and must lie below
// Count.
void TStringList::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    if (fSorted) Error("Operation not allowed on sorted list", 0);
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    Changing();
    Item item = std::move(fItems[size_t(curIndex)]);
    fItems.erase(fItems.begin() + curIndex);
    fItems.insert(fItems.begin() + newIndex, std::move(item));
    Changed();
}

// Binary search that needs the list ordered by CompareStrings. On a miss, index is where the
// string belongs. With dupAccept the search goes on to the left after a match, so in a, b, b, c
// looking for b gives 1, the first of the equals.
bool TStringList::Find(const std::string& s, int& index) const {
    int l = 0, h = Count() - 1;
    bool found = false;
    while (l <= h) {
        int i = l + (h - l) / 2;
        int c = CompareStrings(fItems[size_t(i)].str, s);
        if (c < 0) {
            l = i + 1;
        } else {
            h = i - 1;
            if (c == 0) {
                found = true;
                // Without duplicates one match is enough; as h is now i - 1, this ends the loop
                // with index at the match.
                if (fDuplicates != dupAccept) l = i;
            }
        }
    }
    index = l;
    return found;
}

int TStringList::IndexOf(const std::string& s) const {
    if (!fSorted) return TStrings::IndexOf(s);
    int i;
    return Find(s, i) ? i : -1;
}

// Sorts the inclusive range l to r in place and is not stable. Comparisons take indexes, so the
// pivot is tracked by position. The left part is sorted by recursion and the right part by
// looping.
void TStringList::QuickSort(int l, int r, const TStringListSortCompare& compare) {
    int i;
    do {
        i = l;
        int j = r;
        int p = l + (r - l) / 2;
        do {
            while (i < r && compare(this, i, p) < 0) ++i;
            while (j > l && compare(this, j, p) > 0) --j;
            if (i <= j) {
                if (i != j) std::swap(fItems[size_t(i)], fItems[size_t(j)]);
                // If the swap moved the pivot, p must follow it, or later comparisons would use
                // another item.
                if (p == i)
                    p = j;
                else if (p == j)
                    p = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j) QuickSort(l, j, compare);
        l = i;
    } while (i < r);
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
    // A sorted list keeps its own order.
    if (!fSorted) SortWith(compare);
}

void TStringList::SortWith(const TStringListSortCompare& compare) {
    if (Count() <= 1) return;
    Changing();
    QuickSort(0, Count() - 1, compare);
    Changed();
}

namespace {
int CompareItems(TStringList* list, int a, int b) {
    return list->CompareAt(a, b);
}
} // namespace

// Makes no range check, so the caller must pass valid indexes, as QuickSort does.
int TStringList::CompareAt(int index1, int index2) const {
    return CompareStrings(fItems[size_t(index1)].str, fItems[size_t(index2)].str);
}

void TStringList::Sort() {
    SortWith(CompareItems);
}

void TStringList::SetSorted(bool v) {
    if (v == fSorted) return;
    // Sorting comes before the flag is set, because from then on lookups use binary search.
    // Turning the flag off leaves the order as it is.
    if (v) Sort();
    fSorted = v;
}

void TStringList::SetCaseSensitive(bool v) {
    if (v == fCaseSensitive) return;
    fCaseSensitive = v;
    // The order depends on the comparison, so a sorted list must be rearranged before the next
    // Find.
    if (fSorted) Sort();
}

void TStringList::SetCapacity(int n) {
    if (n > Count()) fItems.reserve(size_t(n));
}

// ---- TList --------------------------------------------------------------------------------------

TList::~TList() {
    // If a derived class overrides Notify, its version is no longer reached from here, so it must
    // clear the list in its own destructor.
    Clear();
}

void TList::Error(const char* message, int index) const {
    throw EListError(Format(message, index));
}

void* TList::Items(int index) const {
    if (index < 0 || index >= Count()) Error("List index out of bounds (%d)", index);
    return fItems[size_t(index)];
}

// The slot is updated before the notices go out, old item first. Storing the same pointer again
// sends none, so an owner does not release an item that is still in the list.
void TList::SetItems(int index, void* item) {
    if (index < 0 || index >= Count()) Error("List index out of bounds (%d)", index);
    void* old = fItems[size_t(index)];
    if (old == item) return;
    fItems[size_t(index)] = item;
    if (old) Notify(old, lnDeleted);
    if (item) Notify(item, lnAdded);
}

// Shrinking deletes from the end, so each non-null item is reported; growing fills with null
// entries, which are not.
void TList::SetCount(int n) {
    if (n < 0) Error("List count out of bounds (%d)", n);
    while (Count() > n) Delete(Count() - 1);
    fItems.resize(size_t(n), nullptr);
}

void TList::SetCapacity(int n) {
    if (n < Count()) Error("List capacity out of bounds (%d)", n);
    fItems.reserve(size_t(n));
}

int TList::Add(void* item) {
    fItems.push_back(item);
    if (item) Notify(item, lnAdded);
    return Count() - 1;
}

void TList::Insert(int index, void* item) {
    if (index < 0 || index > Count()) Error("List index out of bounds (%d)", index);
    fItems.insert(fItems.begin() + index, item);
    if (item) Notify(item, lnAdded);
}

void TList::Delete(int index) {
    void* item = Items(index);
    fItems.erase(fItems.begin() + index);
    if (item) Notify(item, lnDeleted);
}

int TList::Remove(void* item) {
    int i = IndexOf(item);
    if (i >= 0) Delete(i);
    return i;
}

// Takes an item out with lnExtracted instead of lnDeleted, so a handler that frees deleted items
// can tell that the caller keeps this one.
void* TList::Extract(void* item) {
    int i = IndexOf(item);
    if (i < 0) return nullptr;
    fItems.erase(fItems.begin() + i);
    Notify(item, lnExtracted);
    return item;
}

int TList::IndexOf(const void* item) const {
    auto it = std::find(fItems.begin(), fItems.end(), item);
    return it == fItems.end() ? -1 : int(it - fItems.begin());
}

void TList::Exchange(int index1, int index2) {
    if (index1 < 0 || index1 >= Count()) Error("List index out of bounds (%d)", index1);
    if (index2 < 0 || index2 >= Count()) Error("List index out of bounds (%d)", index2);
    std::swap(fItems[size_t(index1)], fItems[size_t(index2)]);
}

void TList::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    // The target is checked before anything is erased, so a bad index leaves the list whole.
    if (newIndex < 0 || newIndex >= Count()) Error("List index out of bounds (%d)", newIndex);
    void* item = Items(curIndex);
    fItems.erase(fItems.begin() + curIndex);
    fItems.insert(fItems.begin() + newIndex, item);
}

// Equal items keep their relative order. The callback must order items consistently, with a
// negative result meaning that the first comes before the second.
void TList::Sort(const std::function<int(void*, void*)>& compare) {
    std::stable_sort(fItems.begin(), fItems.end(), [&](void* a, void* b) { return compare(a, b) < 0; });
}

// Drops null entries and keeps the order of the rest; no notices are needed, as null items are
// never announced when added.
void TList::Pack() {
    fItems.erase(std::remove(fItems.begin(), fItems.end(), nullptr), fItems.end());
}

void TList::Clear() {
    std::vector<void*> old;
    // The list is emptied before the notices, so a handler sees no items that are about to go and
    // may add new ones.
    old.swap(fItems);
    for (void* item : old)
        if (item) Notify(item, lnDeleted);
}

// ---- TThreadList --------------------------------------------------------------------------------

void TThreadList::Add(void* item) {
    std::lock_guard<std::mutex> g(fLock);
    // The search and the insertion share one lock, so two threads cannot both add the same item.
    // If this throws, the guard still unlocks.
    if (fDuplicates == dupAccept || fList.IndexOf(item) < 0) {
        fList.Add(item);
    } else if (fDuplicates == dupError) {
        throw EListError("List does not allow duplicates");
    }
}

void TThreadList::Remove(void* item) {
    std::lock_guard<std::mutex> g(fLock);
    fList.Remove(item);
}

void TThreadList::Clear() {
    std::lock_guard<std::mutex> g(fLock);
    fList.Clear();
}

// Returns with the lock held, and the same thread must call UnlockList. Until then it must work
// through the returned list: Add, Remove or Clear on this object would lock the non-recursive
// mutex a second time.
TList* TThreadList::LockList() {
    fLock.lock();
    return &fList;
}

void TThreadList::UnlockList() {
    fLock.unlock();
}

} // namespace pemtrix
