/*
 * Finds one resource by type and name, either in a .RES file or among the Qt resources built into
 * the program, and presents its bytes as a stream. FindResResource walks the file record by
 * record, checking the sizes before it relies on them. TResStream's constructor chooses the source
 * and copies the resource into memory, so later reads need neither the file nor the search.
 */
#include "imaging/UResStream.h"

#include <QFile>
#include <QString>

#include <filesystem>
#include <vector>

namespace pemtrix {

namespace {

constexpr int64_t Round4(int64_t v) {
    return (v + 3) & ~int64_t(3);
}

[[noreturn]] void Corrupt(const char* what) {
    throw EReadError(std::string("Corrupt resource file: ") + what);
}

// A type or name field of a record header, parsed from Header[at..end).
struct Field {
    bool IsOrdinal = false;
    uint16_t Ordinal = 0;
    std::u16string Name;
};

uint16_t Word(const std::vector<uint8_t>& b, size_t at) {
    // Little-endian; the caller must have checked that at + 1 is inside the header.
    return uint16_t(b[at] | b[at + 1] << 8);
}

// Parses one field at At, advancing it; the field must end inside the header.
Field ParseField(const std::vector<uint8_t>& header, size_t& at) {
    Field f;
    if (at + 2 > header.size()) Corrupt("name outside its record header");
    // 0xFFFF announces an ordinal in the next word. Any other word already belongs to a
    // zero-terminated UTF-16 name, so the loop reads it again.
    uint16_t w = Word(header, at);
    if (w == 0xFFFF) {
        if (at + 4 > header.size()) Corrupt("name outside its record header");
        f.IsOrdinal = true;
        f.Ordinal = Word(header, at + 2);
        at += 4;
        return f;
    }
    while (true) {
        if (at + 2 > header.size()) Corrupt("name outside its record header");
        w = Word(header, at);
        at += 2;
        if (w == 0) break;
        f.Name.push_back(char16_t(w));
    }
    return f;
}

bool Matches(const Field& f, const TResourceId& id) {
    // An ordinal never matches a name, even one spelling the same number.
    if (id.IsOrdinal) return f.IsOrdinal && f.Ordinal == id.Ordinal;
    if (f.IsOrdinal) return false;
    const QString stored = QString::fromUtf16(f.Name.data(), qsizetype(f.Name.size()));
    return stored.compare(QString::fromStdString(id.Name), Qt::CaseInsensitive) == 0;
}

} // namespace

std::string TResourceId::Text() const {
    return IsOrdinal ? "#" + std::to_string(Ordinal) : Name;
}

bool FindResResource(TStream* res, const TResourceId& type, const TResourceId& name, TStream* into) {
    const int64_t size = res->Size();
    int64_t pos = 0;
    std::vector<uint8_t> header;
    while (pos < size) {
        const int64_t start = pos;
        if (size - start < 8) Corrupt("truncated record");
        res->SetPosition(start);
        uint8_t sizes[8];
        res->ReadBuffer(sizes, 8);
        const int64_t dataSize =
            int64_t(uint32_t(sizes[0] | sizes[1] << 8 | sizes[2] << 16 | uint32_t(sizes[3]) << 24));
        // The header size counts these eight bytes too, while the data size covers the data alone
        // without its padding.
        const int64_t headerSize =
            int64_t(uint32_t(sizes[4] | sizes[5] << 8 | sizes[6] << 16 | uint32_t(sizes[7]) << 24));
        // Two sizes, a type and a name take at least 16 bytes; this also keeps the walk moving.
        if (headerSize < 16) Corrupt("record header too small");
        if (headerSize > size - start) Corrupt("record header beyond the end of the file");
        const int64_t dataStart = start + Round4(headerSize);
        // Padding may carry dataStart past the end of a file whose last record has no data, so it
        // is capped before the subtraction.
        if (dataSize > size - std::min(dataStart, size)) Corrupt("resource data beyond the end of the file");
        // The first eight bytes stay zero so that offsets in the buffer equal offsets in the
        // record.
        header.assign(size_t(headerSize), 0);
        res->ReadBuffer(header.data() + 8, headerSize - 8);
        size_t at = 8;
        const Field t = ParseField(header, at);
        if (Matches(t, type)) {
            const Field n = ParseField(header, at);
            if (Matches(n, name)) {
                res->SetPosition(dataStart);
                if (dataSize > 0) into->CopyFrom(res, dataSize);
                return true;
            }
        }
        // Records start on four-byte boundaries: a 32-byte header with 10 bytes of data puts the
        // next one 44 bytes on.
        pos = dataStart + Round4(dataSize);
    }
    return false;
}

std::string ProgramResourcePath(const TResourceId& type, const TResourceId& name) {
    std::string t;
    if (type.IsOrdinal) {
        switch (type.Ordinal) {
        case RT_BITMAP:
            t = "BITMAP";
            break;
        case RT_ICON:
            t = "ICON";
            break;
        case RT_RCDATA:
            t = "RCDATA";
            break;
        default:
            t = "#" + std::to_string(type.Ordinal);
        }
    } else {
        t = QString::fromStdString(type.Name).toUpper().toStdString();
    }
    const std::string n = name.IsOrdinal ? "#" + std::to_string(name.Ordinal)
                                         : QString::fromStdString(name.Name).toUpper().toStdString();
    // For example, type 2 with the name logo gives :/res/BITMAP/LOGO.
    return ":/res/" + t + "/" + n;
}

TResStream::TResStream(const std::string& fileName, const TResourceId& type, const TResourceId& name)
    : FStream(std::make_unique<TMemoryStream>()) {
    std::error_code ec;
    // With ec given, a path that cannot be examined counts as no file instead of throwing, and the
    // program's own resources are used. An existing file that lacks the resource raises instead of
    // falling back.
    if (!fileName.empty() && std::filesystem::is_regular_file(fileName, ec)) {
        TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
        if (!FindResResource(&file, type, name, FStream.get()))
            throw EResNotFound(name.Text() + " リソースが見つかりません");
    } else {
        const std::string path = ProgramResourcePath(type, name);
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::ReadOnly)) throw EResNotFound("Resource " + name.Text() + " not found");
        const QByteArray bytes = f.readAll();
        FStream->WriteBuffer(bytes.constData(), bytes.size());
    }
    // Filling the stream left its position at the end.
    FStream->SetPosition(0);
}

TResStream::~TResStream() = default;

int64_t TResStream::Read(void* buf, int64_t count) {
    return FStream->Read(buf, count);
}
int64_t TResStream::Write(const void* buf, int64_t count) {
    // Changes the copy in memory only.
    return FStream->Write(buf, count);
}
int64_t TResStream::Seek(int64_t offset, TSeekOrigin origin) {
    return FStream->Seek(offset, origin);
}

} // namespace pemtrix
