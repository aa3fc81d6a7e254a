/*
 * Keeps recently used fills in one compound file, where a name list holds the keys, newest first,
 * and each key names a stream under ColorSpec and another under Preview. Add derives the key from
 * the fill's settings and its preview, so adding a known fill moves its entry to the front instead
 * of duplicating it. No operation keeps the file open afterwards, and those that change entries
 * finish with Commit. GetCount and GetPreview turn failures into an empty answer, while LoadItem
 * and Delete let them through.
 */
#include "imaging/UColorSpecHistory.h"

#include "framework/UDataLocator.h"
#include "framework/UDocFile.h"
#include "platform/base/SysUtils.h"
#include "platform/formats/PngImage.h"
#include "platform/graphics/Bitmap.h"
#include "platform/storage/CompoundFileError.h"
#include "platform/streaming/ComponentStream.h"

#include <QCryptographicHash>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace pemtrix {

namespace {

// Written into each entry and compared on reading, so changing it makes stored entries unreadable.
constexpr const char* kWrapperClass = "TColorSpecWrapper";
// The preview is part of the hashed key, so another size would give known fills new keys.
constexpr int kPreviewSize = 48;
// File modes of the history: read-only denying writers for reading, read-write exclusive.
constexpr uint16_t kModeRead = 0x20, kModeReadWrite = 0x12;

// Turns the exception of CfCheckName into a result, which lets the constructor of TOpenHistory
// report a bad name as a damaged list.
bool IsKey(const std::string& Key) {
    try {
        CfCheckName(Key);
        return true;
    } catch (const EOleSysError&) {
        return false;
    }
}

// A key read from the list names one element ("ColorSpec\" + key must not lead elsewhere).
std::string CheckedKey(const std::string& Key) {
    CfCheckName(Key);
    return Key;
}

std::string FillPath(const std::string& Key) {
    return "ColorSpec\\" + CheckedKey(Key);
}
std::string PreviewPath(const std::string& Key) {
    return "Preview\\" + CheckedKey(Key);
}

// The open history: the file and its name list.
struct TOpenHistory {
    std::unique_ptr<TFileStorage> Root;
    std::unique_ptr<TDocStreamList> List;

    // Raises EReadError for a list that names something other than entries of the history.
    TOpenHistory(const std::string& FileName, uint16_t Mode)
        : Root(std::make_unique<TFileStorage>(FileName, Mode)),
          List(std::make_unique<TDocStreamList>(Root.get(), "ColorSpec\\NameList")) {
        for (int I = 0; I < List->Count(); ++I)
            if (!IsKey(List->Strings(I))) throw EReadError("the history's list is damaged");
    }
    ~TOpenHistory() {
        // The list was built on Root, so it goes first.
        List.reset();
        Root.reset();
    }
    std::string Key(int Index) { return CheckedKey(List->Strings(Index)); }
    void Commit() { Root->Storage()->Commit(); }
};

// The file for writing: created with its folders when missing; a file that is there but does not
// open as a history (or whose list does not read) is moved aside and a new one started. A file
// that another process holds raises.
std::unique_ptr<TOpenHistory> OpenForWriting(const std::string& FileName) {
    if (!FileExists(FileName)) {
        std::error_code Ec;
        const auto Folder = std::filesystem::path(FileName).parent_path();
        // A failure is only put into Ec; creating the file in the absent folder then raises.
        if (!Folder.empty()) std::filesystem::create_directories(Folder, Ec);
        return std::make_unique<TOpenHistory>(FileName, kModeCreate);
    }
    try {
        return std::make_unique<TOpenHistory>(FileName, kModeReadWrite);
    } catch (const EOleSysError& E) {
        // A file in use is not a damaged one, so it must not be moved aside.
        if (E.ErrorCode() == STG_E_SHAREVIOLATION || E.ErrorCode() == STG_E_LOCKVIOLATION) throw;
    } catch (const EStreamError&) {
        // The list does not read.
    }
    const std::string Aside = FileName + ".damaged";
    // Raises rather than going on, since creating the new history would overwrite the file that
    // could not be moved.
    if (std::rename(FileName.c_str(), Aside.c_str()) != 0)
        throw EOleSysError(STG_E_ACCESSDENIED, "cannot move the damaged history aside: " + FileName);
    return std::make_unique<TOpenHistory>(FileName, kModeCreate);
}

void WriteFill(TStream* Stream, TColorSpec* Fill) {
    // A fill is a persistent object but no component, so the wrapper carries it through the
    // component writer.
    TColorSpecWrapper Wrapper;
    Wrapper.SetColorSpecObject(Fill);
    WriteComponentRes(Stream, kWrapperClass, &Wrapper);
}

// Reads a wrapper's resource into Fill; the stream must name the wrapper class.
void ReadFill(TStream* Stream, TColorSpec* Fill) {
    const int64_t Length = ReadResHeader(Stream);
    auto Block = ReadBoundedBlock(Stream, Length);
    const auto* B = static_cast<const uint8_t*>(Block->Memory());
    const int64_t N = Block->Size();
    int64_t At = 4;
    if (N < 4 || std::string(reinterpret_cast<const char*>(B), 4) != "TPF0")
        throw EReadError("Invalid stream format");
    // An optional prefix byte, recognised by its high four bits, may stand before the class name.
    if (At < N && (B[At] & 0xF0) == 0xF0) {
        if (B[At] & 0x02) throw EReadError("Invalid stream format"); // a child position: not a root
        ++At;
    }
    // The name is a length byte followed by its characters. Without a prefix the length is at
    // offset 4 and the 17 characters of the wrapper's name follow from offset 5. The bounds test
    // comes first in the condition, so a truncated block raises before its characters are read.
    const size_t NameLength = At < N ? B[At] : 0;
    if (At + 1 + int64_t(NameLength) > N ||
        std::string(reinterpret_cast<const char*>(B + At + 1), NameLength) != kWrapperClass)
        throw EReadError("The history entry is not a fill");
    // Reading goes into a temporary fill, so an entry that fails halfway leaves the caller's fill
    // untouched.
    TColorSpec Read;
    TColorSpecWrapper Wrapper;
    Wrapper.SetColorSpecObject(&Read);
    // Back to the signature, because ReadComponent parses the block from its start.
    Block->SetPosition(0);
    ReadComponent(Block.get(), &Wrapper);
    // Everything the fill stores, its gradient settings also when it is not a gradient.
    Fill->Assign(&Read);
    Fill->SetGradAngle(Read.GradAngle());
    Fill->SetGradKind(Read.GradKind());
    Fill->SetGradColors(Read.GradColors());
}

} // namespace

// ---- TColorSpecWrapper ----------------------------------------------------------------------------

void TColorSpecWrapper::DeclareProperties(TPropertyBuilder<TColorSpecWrapper>& p) {
    p.Object("ColorSpec", &TColorSpecWrapper::ColorSpec, &TColorSpecWrapper::SetColorSpec);
}

void TColorSpecWrapper::ReadState(TReader* Reader) {
    while (!Reader->EndOfList()) Reader->ReadProperty(this);
    Reader->ReadListEnd();
    // After the properties comes the list of child components, which has to be empty.
    if (!Reader->EndOfList()) throw EReadError("A fill holds no components");
    Reader->ReadListEnd();
}

// ---- keys and previews ----------------------------------------------------------------------------

void MakeColorSpecPreview(TColorSpec* Fill, TPicture* Preview) {
    TBitmap Bitmap;
    Bitmap.SetPixelFormat(pf24bit);
    Bitmap.SetSize(kPreviewSize, kPreviewSize);
    Fill->PaintSample(Bitmap.Canvas(), TRect{0, 0, kPreviewSize, kPreviewSize});
    TPNGImage Png;
    // Format_RGB32 has no alpha channel, so the preview carries no transparency.
    Png.SetImage(Bitmap.ToImage().convertToFormat(QImage::Format_RGB32));
    Preview->Assign(&Png);
}

// Collects what identifies a fill: its settings without the picture, then the preview standing in
// for the picture. Picture fills that agree in settings and preview share a key. Assign skips the
// gradient settings of a fill that is no gradient, so these do not affect the key. Any change to
// this layout, the four zero bytes at the end included, gives known fills new keys.
std::string ColorSpecHistoryKeyBytes(TColorSpec* Fill, TPicture* Preview) {
    TColorSpec Copy;
    Copy.Assign(Fill);
    Copy.ImageData()->Picture()->Assign(nullptr);
    TMemoryStream S;
    WriteFill(&S, &Copy);
    Preview->WriteData(&S);
    const uint32_t Zero = 0;
    S.WriteBuffer(&Zero, 4);
    return std::string(static_cast<const char*>(S.Memory()), size_t(S.Size()));
}

std::string ColorSpecHistoryKey(TColorSpec* Fill, TPicture* Preview) {
    const std::string Bytes = ColorSpecHistoryKeyBytes(Fill, Preview);
    const QByteArray Hash = QCryptographicHash::hash(QByteArrayView(Bytes.data(), qsizetype(Bytes.size())),
                                                     QCryptographicHash::Sha256);
    uint64_t V = 0;
    // Takes the first eight hash bytes, lowest first: 01 02 followed by six zeros gives 0x0201,
    // the key "513". The value is written as signed, so a key begins with a minus when the eighth
    // byte is 0x80 or more.
    for (int I = 7; I >= 0; --I) V = V << 8 | uint8_t(Hash[I]);
    return std::to_string(int64_t(V));
}

// ---- TColorSpecHistory ------------------------------------------------------------------------------

void TColorSpecHistory::DeclareProperties(TPropertyBuilder<TColorSpecHistory>& p) {
    p.Str("Filename", &TColorSpecHistory::Filename, &TColorSpecHistory::SetFilename);
    p.Int("Limit", &TColorSpecHistory::Limit, &TColorSpecHistory::SetLimit).Default(10);
}

std::string TColorSpecHistory::FileNameOnDisk() const {
    return DataPathToNative(FFilename);
}

void TColorSpecHistory::Add(TColorSpec* Fill) {
    TPicture Preview;
    MakeColorSpecPreview(Fill, &Preview);
    // Preview and key are made before the file is opened, so a failure in drawing leaves the
    // history alone.
    const std::string Key = ColorSpecHistoryKey(Fill, &Preview);
    auto H = OpenForWriting(FileNameOnDisk());
    const int At = H->List->IndexOf(Key);
    if (At < 0) {
        // The entry's streams first, so that a failure never lists a key without them.
        {
            TDocStream S(H->Root.get(), FillPath(Key), kModeCreate);
            WriteFill(&S, Fill);
        }
        {
            TDocStream S(H->Root.get(), PreviewPath(Key), kModeCreate);
            Preview.WriteData(&S);
        }
        H->List->Insert(0, Key);
    } else if (At > 0) {
        // The key stands for the same content, so the stored streams are kept and only the order
        // changes.
        H->List->Move(At, 0);
    }
    // A negative limit counts as 0, and 0 removes even the entry just added. With a limit of 10
    // and 11 entries, the one at index 10 goes.
    const int Keep = std::max(FLimit, 0);
    while (H->List->Count() > Keep) {
        const int Last = H->List->Count() - 1;
        // The streams go before the list entry, because their paths come from the key in the list.
        H->Root->DeleteElement(PreviewPath(H->Key(Last)));
        H->Root->DeleteElement(FillPath(H->Key(Last)));
        H->List->Delete(Last);
    }
    H->Commit();
}

void TColorSpecHistory::Delete(int Index) {
    // Opened directly and not through OpenForWriting, so a missing or damaged history raises here
    // and is neither created nor moved aside.
    TOpenHistory H(FileNameOnDisk(), kModeReadWrite);
    const std::string Key = H.Key(Index);
    H.Root->DeleteElement(PreviewPath(Key));
    H.Root->DeleteElement(FillPath(Key));
    H.List->Delete(Index);
    H.Commit();
}

void TColorSpecHistory::LoadItem(int Index, TColorSpec* Fill) {
    TOpenHistory H(FileNameOnDisk(), kModeRead);
    // The stream lies in H's storage; being declared after H, it is destroyed before it.
    TDocStream S(H.Root.get(), FillPath(H.Key(Index)), kModeRead);
    ReadFill(&S, Fill);
}

int TColorSpecHistory::GetCount() {
    const std::string Name = FileNameOnDisk();
    if (!FileExists(Name)) return 0;
    try {
        TOpenHistory H(Name, kModeRead);
        return H.List->Count();
    } catch (const std::exception&) {
        // A history that cannot be opened or read counts as empty.
        return 0;
    }
}

void TColorSpecHistory::GetPreview(int Index, TPicture* Picture) {
    // Cleared at the start and again after a failure, so the caller gets a complete preview or
    // none.
    Picture->Assign(nullptr);
    const std::string Name = FileNameOnDisk();
    if (!FileExists(Name)) return;
    try {
        TOpenHistory H(Name, kModeRead);
        TDocStream S(H.Root.get(), PreviewPath(H.Key(Index)), kModeRead);
        Picture->ReadData(&S);
    } catch (const std::exception&) {
        Picture->Assign(nullptr);
    }
}

void TColorSpecHistory::Clear() {
    // List, fills and previews share this one file, so removing it empties the history. The result
    // is ignored, so a missing file is no error.
    std::remove(FileNameOnDisk().c_str());
}

} // namespace pemtrix
