/*
 * Turns index numbers into pictures by way of the text lists of the data folder. A list is
 * located, split into lines and put into one of three global pointers; the lookups read fields
 * from it, check the names found there, join them to a data path and fetch the picture through the
 * list's own cache. Without a loaded list the counts are 0 and the lookups fail, so a list must be
 * loaded first. Freeing or replacing a list also drops the pictures it has kept.
 */
#include "calendar/UCalIndexList.h"

#include "document/UStringUtil.h"
#include "framework/UAppFrame.h"
#include "framework/UAppNames.h"
#include "framework/UDataLocator.h"
#include "framework/USupportUtil.h"
#include "imaging/UMaskedImage.h"
#include "imaging/UPictureEX.h"
#include "platform/base/Codec.h"
#include "platform/base/SysUtils.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <memory>

namespace pemtrix {

TCalIndexList* StampIndexList = nullptr;
TCalIndexList* ScheduleStyleList = nullptr;
TCalIndexList* PictureFontList = nullptr;

namespace {

constexpr TColor kKeyColor = 0xF0F0F0;
// Counted in CP932 bytes, so a full-width character normally takes two of them.
constexpr size_t kFieldTailBytes = 255;

// The longest start of the text that takes at most Limit CP932 bytes.
std::string LimitCp932(const std::string& s, size_t Limit) {
    // Whole characters are added up and the cut falls before the one that would pass Limit. With
    // Limit 255 and 254 bytes used, a two-byte character is left out and the result ends at 254.
    size_t bytes = 0;
    for (size_t pos = 0; pos < s.size();) {
        const size_t start = pos;
        const char32_t ch = DecodeUtf8(s, pos);
        const size_t n = static_cast<size_t>(std::max(1, Cp932CharLength(ch)));
        if (bytes + n > Limit) return s.substr(0, start);
        bytes += n;
    }
    return s;
}

// An empty result stands for "not found" and also for a program without a frame; ReadDataPicture
// and LoadList both test for it.
std::string Locate(const std::string& Path, const std::string& DisplayName) {
    TAppFrame* frame = CurrentAppFrame();
    return frame ? frame->LocateDataFile(Path, DisplayName) : std::string();
}

// A list names few pictures; one that names more than this keeps only the latest.
constexpr size_t kMaxCachedPictures = 256;

// Whether this is the thread the frame and its data-file search belong to (any thread without an
// application object).
bool OnApplicationThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// The data file through a picture holder, so that every registered format is read; none when it is
// not found or not a picture.
std::unique_ptr<TPicture> ReadDataPicture(const std::string& file) {
    if (file.empty()) return nullptr;
    auto loaded = std::make_unique<TPictureEx>();
    try {
        loaded->LoadFromFile(file);
    } catch (const Exception&) {
        return nullptr;
    }
    return loaded;
}

// The list's picture of the data path into Picture, made transparent on the key colour when asked.
bool LoadDataPicture(TCalIndexList* List, const std::string& DataPath, TPicture* Picture, bool Transparent) {
    // On failure Picture has not been touched, which the lookups' callers may rely on to keep what
    // they had.
    if (!List || !Picture || !List->LoadPicture(DataPath, Picture, Transparent)) return false;
    if (Transparent) SetPictureTransparent(Picture, kKeyColor, true);
    return true;
}

// Callers test Graphic() afterwards, so dropping a graphic without pixels makes it count as no
// picture. Picture must not be null here.
void EmptyIfBlank(TPicture* Picture) {
    if (Picture->Graphic() && (Picture->Width() == 0 || Picture->Height() == 0)) Picture->Assign(nullptr);
}

// The folder above a file found for a data path: the file less as many trailing elements as the
// path has.
std::string RootOfFound(const std::string& File, const std::string& DataPath) {
    // Elements are counted, not compared, so differing case does no harm.
    // "/d/Data/Stamps/Stamp.lst" found for "Data\Stamps\Stamp.lst" loses three elements and leaves
    // "/d".
    std::string root = File;
    size_t elements = 0;
    for (size_t i = 0; i < DataPath.size();) {
        const size_t sep = DataPath.find_first_of("\\/", i);
        const size_t end = sep == std::string::npos ? DataPath.size() : sep;
        // Doubled or leading separators make empty elements, which are not counted.
        if (end > i) ++elements;
        i = end + 1;
    }
    for (; elements > 0; --elements) {
        const size_t slash = root.find_last_of('/');
        // The file has fewer folders than the data path has elements, so no root can be derived.
        if (slash == std::string::npos) return {};
        root.resize(slash);
    }
    // "/Data/a.lst" less two elements leaves nothing, which means the root folder itself.
    return root.empty() ? std::string("/") : root;
}

// The error names the data path asked for, as there is no file name yet. The data root is set
// before the list is handed out, because threads other than the application's find pictures only
// through it.
std::unique_ptr<TCalIndexList> LoadList(const std::string& Path) {
    const std::string file = Locate(Path, "@");
    if (file.empty()) throw EFOpenError(Format("ファイル %s は開けません", Path));
    auto list = std::make_unique<TCalIndexList>();
    list->LoadFromFile(file);
    list->SetDataRoot(RootOfFound(file, Path));
    return list;
}

// Takes ownership of List and deletes the former one with its pictures. The global pointer is not
// covered by the list's lock, so no other thread may be using the old list at this moment.
void Replace(TCalIndexList*& Global, std::unique_ptr<TCalIndexList> List) {
    delete Global;
    Global = List.release();
}

// Entry i counts from 0 but field F from 1. A missing list, section, entry or field all give an
// empty string, so callers have one case to test.
std::string Field(const TCalIndexList* List, const std::string& Section, int i, int F) {
    return List ? List->EntryField(Section, i, F) : std::string();
}

// A folder field may be empty (the pictures lie in the list's own folder).
bool IsSafeFolder(const std::string& Folder) {
    return Folder.empty() || IsSafeListName(Folder);
}

// An empty Sub is left out together with its separator: "A", "", "c.bmp" gives "A\c.bmp".
std::string JoinData(const std::string& Folder, const std::string& Sub, const std::string& File) {
    std::string path = Folder + "\\";
    if (!Sub.empty()) path += Sub + "\\";
    return path + File;
}

constexpr const char* kIndexSection = "INDEX";
constexpr const char* kStyleSection = "ScheduleStyle";
constexpr const char* kFontSection = "PictureFont";
constexpr const char* kNumberSection = "PictureNumber";

} // namespace

// ---- TCalIndexList ------------------------------------------------------------------------------

void TCalIndexList::LoadFromFile(const std::string& fileName) {
    const QFileInfo info(QString::fromStdString(fileName));
    if (!info.isFile()) throw EFOpenError(Format("ファイル %s は開けません", fileName));
    // Checked before reading, so that an oversized file is never taken into memory; exactly
    // kMaxFileSize is still accepted.
    if (info.size() > kMaxFileSize) throw EFOpenError(Format("ファイル %s は大きすぎます", fileName));
    LoadFromText(ReadTextFile(fileName));
}

// Accepts LF and CRLF line ends. Empty lines inside the text are kept, because they end a section
// and because entries are found by line position.
void TCalIndexList::LoadFromText(const std::string& text) {
    FLines.clear();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A final line end adds no line: "a\n" gives one line, while "a\n\nb" gives three.
        if (end == text.size() && line.empty()) break;
        FLines.push_back(std::move(line));
        start = end + 1;
    }
}

// Looks in the cache, reads the file unlocked on a miss, then looks again before storing. The key
// of the transparent form ends in a line feed, which no name taken from a list line can contain,
// so the two forms cannot collide.
bool TCalIndexList::LoadPicture(const std::string& DataPath, TPicture* Picture, bool Transparent) {
    // The transparent form is kept apart from the plain one.
    const std::string key = Transparent ? DataPath + "\n" : DataPath;
    {
        const std::lock_guard<std::mutex> hold(FLock);
        const auto it = FPictures.find(key);
        if (it != FPictures.end()) {
            // A null entry is a remembered miss and spares another search of the disk.
            if (!it->second) return false;
            // Assigned while the lock is held, since another thread could otherwise clear the map
            // and free the source.
            Picture->Assign(it->second.get());
            return true;
        }
    }
    // Read without the lock, so that painting waits for no other thread's reading; of two threads
    // that read the same picture, the first one kept is handed out to both.
    const bool searched = OnApplicationThread();
    const std::string file = searched ? Locate(DataPath, "") : TryFolder(FDataRoot, DataPath);
    std::unique_ptr<TPicture> loaded = ReadDataPicture(file);
    if (loaded && Transparent) {
        // Done while the picture is still private to this thread, so the stored one is complete as
        // soon as others can see it.
        SetPictureTransparent(loaded.get(), kKeyColor, true);
        if (auto* bitmap = dynamic_cast<TSafetyBitmap*>(loaded->Graphic())) PrepareMaskedImage(bitmap);
    }
    const std::lock_guard<std::mutex> hold(FLock);
    // Another thread may have stored the picture meanwhile. Its entry then wins and the one read
    // here is discarded, even if this thread's own reading failed.
    auto it = FPictures.find(key);
    if (it == FPictures.end()) {
        if (!loaded && !searched) return false;
        if (FPictures.size() >= kMaxCachedPictures) FPictures.clear();
        it = FPictures.emplace(key, std::move(loaded)).first;
    }
    if (!it->second) return false;
    Picture->Assign(it->second.get());
    return true;
}

std::string TCalIndexList::Line(int i) const {
    return i >= 0 && i < LineCount() ? FLines[static_cast<size_t>(i)] : std::string();
}

// The whole line must equal the header, so "[INDEX]" followed by a space is not found. Of two
// sections with the same name the first counts.
int TCalIndexList::FindSection(const std::string& Name) const {
    const std::string header = "[" + Name + "]";
    for (int i = 0; i < LineCount(); ++i)
        if (SameText(FLines[static_cast<size_t>(i)], header)) return i;
    return -1;
}

int TCalIndexList::EntryCount(const std::string& Section) const {
    const int h = FindSection(Section);
    if (h < 0) return 0;
    int n = 0;
    for (int i = h + 1; i < LineCount(); ++i) {
        const std::string& l = FLines[static_cast<size_t>(i)];
        if (l.empty() || l[0] == '[') break;
        ++n;
    }
    return n;
}

std::string TCalIndexList::EntryField(const std::string& Section, int i, int F) const {
    if (i < 0 || i >= EntryCount(Section)) return {};
    return IndexListField(FLines[static_cast<size_t>(FindSection(Section) + 1 + i)], F);
}

// Cuts one field off the front per turn: for "a,b,c" and F = 2 the first turn leaves "b,c" and the
// second returns "b".
std::string IndexListField(const std::string& Line, int F) {
    if (F < 1) return {};
    std::string rest = Line;
    for (int k = 1;; ++k) {
        const size_t comma = rest.find(',');
        if (k == F) return comma == std::string::npos ? rest : rest.substr(0, comma);
        if (comma == std::string::npos) return {};
        // The limit applies to the whole remainder, not to one field, so all fields from the
        // second on share the 255 bytes after the first comma. The first field is not limited.
        rest = LimitCp932(rest.substr(comma + 1), kFieldTailBytes);
    }
}

bool IsSafeListName(const std::string& Name) {
    if (Name.empty() || Name[0] == '\\' || Name[0] == '/' || Name.find(':') != std::string::npos)
        return false;
    std::string elem;
    // The added separator closes the last element, so that it is tested like the others. "a\..\b"
    // is refused, "a..b" is accepted.
    for (char c : Name + "\\") {
        if (c == '\\' || c == '/') {
            if (elem == "..") return false;
            elem.clear();
        } else {
            elem += c;
        }
    }
    return true;
}

// ---- loading and freeing ------------------------------------------------------------------------

bool LoadStampIndex(const std::string& Path) {
    // LoadList is finished before Replace starts, so when it raises, the list loaded earlier stays
    // in use.
    Replace(StampIndexList, LoadList(Path));
    return true;
}
bool LoadScheduleStyleList(const std::string& Path) {
    Replace(ScheduleStyleList, LoadList(Path));
    return true;
}
bool LoadPictureFontList(const std::string& Path) {
    Replace(PictureFontList, LoadList(Path));
    return true;
}
void FreeStampIndex() {
    Replace(StampIndexList, nullptr);
}
void FreeScheduleStyleList() {
    Replace(ScheduleStyleList, nullptr);
}
void FreePictureFontList() {
    Replace(PictureFontList, nullptr);
}

// ---- stamps -------------------------------------------------------------------------------------

int StampGenreCount() {
    return StampIndexList ? StampIndexList->EntryCount(kIndexSection) : 0;
}

std::string StampGenreCaption(int Genre) {
    return Field(StampIndexList, kIndexSection, Genre, 2);
}

int StampCount(int Genre) {
    const std::string section = Field(StampIndexList, kIndexSection, Genre, 1);
    // A section name that is not empty proves that the list is loaded, hence no null test here.
    return section.empty() ? 0 : StampIndexList->EntryCount(section);
}

// Two steps: the genre's INDEX entry gives section and folder, then the section's entry gives the
// file.
bool LoadStampPicture(int Genre, int Index, TPicture* Picture) {
    const std::string section = Field(StampIndexList, kIndexSection, Genre, 1);
    if (section.empty()) return false;
    const std::string folder = Field(StampIndexList, kIndexSection, Genre, 3);
    const std::string file = Field(StampIndexList, section, Index, 1);
    // This also catches an Index out of range, whose empty file name IsSafeListName refuses.
    if (!IsSafeFolder(folder) || !IsSafeListName(file)) return false;
    return LoadDataPicture(StampIndexList, JoinData(kDataStamps, folder, file), Picture, true);
}

bool LoadStampPictureByCode(int Code, TPicture* Picture) {
    if (Code < 0) return false;
    // Code 1205 is genre 12, stamp 5; stamps beyond index 99 have no code.
    return LoadStampPicture(Code / 100, Code % 100, Picture);
}

// ---- schedule marks -----------------------------------------------------------------------------

int ScheduleStyleCount() {
    return ScheduleStyleList ? ScheduleStyleList->EntryCount(kStyleSection) : 0;
}

bool LoadScheduleStylePicture(int Index, TPicture* Picture) {
    const std::string file = Field(ScheduleStyleList, kStyleSection, Index, 1);
    if (!IsSafeListName(file)) return false;
    // Marks have no folder field, so their file names are joined straight to the marks' folder.
    return LoadDataPicture(ScheduleStyleList, JoinData(kDataScheduleStyles, "", file), Picture, true);
}

// ---- heading pictures ---------------------------------------------------------------------------

int PictureFontCount() {
    return PictureFontList ? PictureFontList->EntryCount(kFontSection) : 0;
}

int PictureNumberCount() {
    return PictureFontList ? PictureFontList->EntryCount(kNumberSection) : 0;
}

// The position of the character in the font's third field is the number of its entry in the font's
// section. If that field is "ＡＢＣ", the text "B" becomes "Ｂ", is found at index 1 and loads the
// section's second entry.
bool LoadPictureFontGlyph(int Font, const std::string& Text, TPicture* Picture) {
    const std::string section = Field(PictureFontList, kFontSection, Font, 1);
    if (!Picture || section.empty() || PictureFontList->FindSection(section) < 0) return false;
    const std::string folder = Field(PictureFontList, kFontSection, Font, 2);
    const std::string chars = Field(PictureFontList, kFontSection, Font, 3);
    const std::string wanted = StrHanToZen(Text);
    if (wanted.empty()) return false;
    // Searched character by character, so that a match never straddles two characters of the
    // list (as a search of the stored bytes could).
    int glyph = -1, index = 0;
    // pos counts bytes and index counts characters; only index may be used to pick the entry.
    for (size_t pos = 0; pos < chars.size(); ++index) {
        if (chars.compare(pos, wanted.size(), wanted) == 0) {
            glyph = index;
            break;
        }
        // The minimum of 1 keeps the loop moving on malformed text.
        pos += std::max<size_t>(1, Utf8CharLength(chars, pos));
    }
    if (glyph < 0) return false;
    const std::string file = PictureFontList->EntryField(section, glyph, 1);
    if (!IsSafeFolder(folder) || !IsSafeListName(file)) return false;
    const bool loaded =
        LoadDataPicture(PictureFontList, JoinData(kDataYearMonth, folder, file), Picture, false);
    EmptyIfBlank(Picture);
    return loaded && Picture->Graphic();
}

bool LoadPictureNumber(int Set, int Value, TPicture* Picture) {
    const std::string section = Field(PictureFontList, kNumberSection, Set, 1);
    if (!Picture || section.empty() || Value < 1) return false;
    const int header = PictureFontList->FindSection(section);
    if (header < 0 || Value >= PictureFontList->LineCount() - header) return false;
    const std::string folder = Field(PictureFontList, kNumberSection, Set, 2);
    const std::string file = IndexListField(PictureFontList->Line(header + Value), 1);
    if (!IsSafeFolder(folder) || !IsSafeListName(file)) return false;
    const bool loaded =
        LoadDataPicture(PictureFontList, JoinData(kDataYearMonth, folder, file), Picture, false);
    EmptyIfBlank(Picture);
    return loaded && Picture->Graphic();
}

} // namespace pemtrix
