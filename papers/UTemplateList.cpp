/*
 * Lists the labels of document files that fit a face, reads the catalogue of template folders, and
 * translates between short IDs and data files. ScanFolder empties the list and handles each file
 * as ScanMode tells; mode 0 goes through ScanDocument, which puts non-empty labels to
 * LabelMatchesFace. TTemplateGroup answers from the ini file that Open loaded, so Open has to come
 * first. TImageIDList turns a section into a TIDHolder only when a search reaches it, and keeps
 * the result for later searches. Folder names and keys read from these ini files go through
 * IsSafeDataPath before a path made from them is searched for or returned.
 */
#include "papers/UTemplateList.h"

#include "document/ULabelData.h"
#include "document/UVer2Converter.h"
#include "framework/UAppFrame.h"
#include "framework/UDocFile.h"
#include "platform/base/SysUtils.h"
#include "platform/storage/CompoundFile.h"
#include "platform/streaming/ComponentStream.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace pemtrix {

namespace {

// Longest run and widest number one "ShortStyleDefine" line may ask for.
constexpr int64_t MaxShortStyleRun = 100000;
constexpr int MaxShortStyleDigits = 32;

// Takes an unsigned char so that bytes above 127 compare as large values, not negative ones. A
// zero byte is not a blank and stays part of an item.
bool IsBlank(unsigned char c) {
    return c >= 1 && c <= ' ';
}

// Empty elements are kept: "a\b\" gives "a", "b" and "". IsSafeDataPath needs them to tell a
// trailing separator from a doubled one.
std::vector<std::string> PathElements(const std::string& Path) {
    std::vector<std::string> out;
    std::string e;
    for (char c : Path) {
        if (c == '\\' || c == '/') {
            out.push_back(e);
            e.clear();
        } else {
            e += c;
        }
    }
    out.push_back(e);
    return out;
}

bool HasWildcard(const std::string& s) {
    return s.find_first_of("*?") != std::string::npos;
}

std::string ToDataSeparators(std::string s) {
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

// An empty text stays empty, so joining it with a name gives a relative path instead of one that
// starts with a backslash.
std::string WithTrailingBackslash(const std::string& s) {
    return s.empty() || s.back() == '\\' ? s : s + "\\";
}

// Pattern upper-cased, its first "%S" replaced by Number padded with "0" to Digits.
std::string FillNumber(const std::string& Pattern, int64_t Number, int Digits) {
    // The sign is set apart before padding, so -5 with 3 digits becomes "-005". A number longer
    // than Digits is kept whole.
    std::string digits = std::to_string(Number < 0 ? -Number : Number);
    if (int(digits.size()) < Digits) digits.insert(0, size_t(Digits) - digits.size(), '0');
    if (Number < 0) digits.insert(0, "-");
    // Upper-casing comes first, so "%s" is found as "%S" and the result matches the upper-cased
    // searches in TIDHolder.
    std::string p = UpperCase(Pattern);
    const size_t at = p.find("%S");
    if (at != std::string::npos) p.replace(at, 2, digits);
    return p;
}

// The pieces between commas, empty ones included.
std::vector<std::string> SplitAtCommas(const std::string& Text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = Text.find(',', start);
        // Pieces are neither trimmed nor unquoted, which is why callers trim before reading
        // numbers. Empty text gives one empty piece, so element 0 always exists.
        out.push_back(Text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

// Index is not checked here; the caller makes sure that the field exists.
int64_t FieldNumber(const std::vector<std::string>& Fields, size_t Index) {
    int64_t v;
    if (!TryStrToInt64(Trim(Fields[Index]), v))
        throw EConvertError("'" + Fields[Index] + "' is not a valid integer value");
    return v;
}

// The upper-cased name of a file without folder and extension.
std::string FileKey(const std::string& Path) {
    std::string name =
        Path.substr(Path.find_last_of("\\/") == std::string::npos ? 0 : Path.find_last_of("\\/") + 1);
    // Only the last extension goes: "a.b.qvt" gives "A.B".
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return UpperCase(name);
}

// The result keeps its closing backslash, so it can be compared with section names that end the
// same way. A bare file name gives an empty folder.
std::string FolderOf(const std::string& Path) {
    const std::string p = ToDataSeparators(Path);
    const size_t slash = p.rfind('\\');
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

} // namespace

// ---- TTemplateInfo ------------------------------------------------------------------------------

void TTemplateInfo::Assign(const TTemplateInfo& Other) {
    FileName = Other.FileName;
    SheetNo = Other.SheetNo;
    LabelNo = Other.LabelNo;
    IsBlank = Other.IsBlank;
}

// ---- classification -----------------------------------------------------------------------------

TAspectClass FaceAspectClass(const TRect& R) {
    // The edges become double before the subtraction, so far-apart coordinates cannot overflow an
    // integer. A face 95 wide and 100 high has ratio 0.95 and is square; 120 by 100 gives 1.2 and
    // is landscape.
    const double w = double(R.Right) - R.Left, h = double(R.Bottom) - R.Top;
    if (h == 0) throw EMathError("A face of height 0 has no aspect");
    const double ratio = w / h;
    if (ratio > 0.9 && ratio < 1.1) return TAspectClass::Square;
    return h < w ? TAspectClass::Landscape : TAspectClass::Portrait;
}

bool LabelMatchesFace(const TFaceInfo* Filter, const TPaperInfo* Paper, int Index) {
    if (!Filter) return true;
    if (Filter->FacePurpose != "*" && Filter->FacePurpose != Paper->GetFacePurpose(Index)) return false;
    const TRect& f = Filter->FaceRect;
    // An empty filter rectangle leaves before the aspect test, so FaceAspectClass cannot raise for
    // the filter. It still raises when the paper's own face has height 0.
    if (f.Right <= f.Left || f.Bottom <= f.Top) return true;
    return FaceAspectClass(f) == FaceAspectClass(FaceRectOf(Paper, Index));
}

// Each round reads one item, then the blanks and at most one comma after it, so blanks around a
// comma do not make extra items. The text a, "b ""c""",,e gives four items: a, then b "c", then an
// empty one, then e. A quote that is not closed runs to the end of the text.
std::vector<std::string> SplitCommaText(const std::string& Text) {
    std::vector<std::string> out;
    size_t p = 0;
    const size_t n = Text.size();
    auto skipBlanks = [&] {
        while (p < n && IsBlank(static_cast<unsigned char>(Text[p]))) ++p;
    };
    skipBlanks();
    while (p < n) {
        std::string item;
        if (Text[p] == '"') {
            ++p;
            while (p < n) {
                if (Text[p] == '"') {
                    if (p + 1 < n && Text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += Text[p++];
            }
            // What follows the closing quote up to a separator belongs to no item.
            while (p < n && Text[p] != ',' && !IsBlank(static_cast<unsigned char>(Text[p]))) ++p;
        } else {
            while (p < n && Text[p] != ',' && !IsBlank(static_cast<unsigned char>(Text[p])))
                item += Text[p++];
        }
        out.push_back(item);
        skipBlanks();
        if (p < n && Text[p] == ',') {
            ++p;
            skipBlanks();
        }
    }
    return out;
}

bool IsSafeDataPath(const std::string& Path, bool WildcardLast) {
    // A colon is refused at any position, not just after a first letter.
    if (Path.empty() || Path[0] == '\\' || Path[0] == '/' || Path.find(':') != std::string::npos)
        return false;
    const std::vector<std::string> elements = PathElements(Path);
    for (size_t i = 0; i < elements.size(); ++i) {
        const std::string& e = elements[i];
        const bool last = i + 1 == elements.size();
        if (e == "." || e == "..") return false;
        // An empty element passes only at the end, so "CD\" is accepted and "CD\\x" is not.
        if (e.empty() && !last) return false;
        if (HasWildcard(e) && !(last && WildcardLast)) return false;
    }
    return true;
}

// ---- TTemplateList ------------------------------------------------------------------------------

TTemplateInfo& TTemplateList::Add(const std::string& FileName) {
    // Entries live on the heap, so a returned reference stays valid while the list grows, until
    // Clear or the list's end.
    FItems.push_back(std::make_unique<TTemplateInfo>());
    FItems.back()->FileName = FileName;
    return *FItems.back();
}

void TTemplateList::ScanDocument(const std::string& FileName, const TFaceInfo* Filter) {
    // Stays false only when no label was taken from any sheet; it decides about the blank entry at
    // the end.
    bool added = false;
    {
        // The file is opened without denying others access. The storages and streams below are
        // declared after what they were opened from, so they are released before it.
        TFileStorage file(FileName, uint16_t(STGM_READ | STGM_SHARE_DENY_NONE));
        TDocStorageList sheets(&file, "Sheets\\NameList");
        for (int i = 0; i < sheets.Count(); ++i) {
            std::unique_ptr<TDocStorage> sheet(sheets.OpenStorage(i, false));
            TDocStreamList labels(sheet.get(), "NameList");
            std::unique_ptr<TPaperInfo> paper;
            for (int j = 0; j < labels.Count(); ++j) {
                if (!labels.StreamExists(j)) continue;
                std::unique_ptr<TDocStream> label(labels.OpenStream(j, 0));
                if (label->Size() == 0) continue;
                // The paper is read once per sheet, at its first non-empty label; a sheet without
                // one never has its "PaperInfo" opened. The header must be read first because the
                // component follows it in the same stream.
                if (!paper) {
                    TDocStream info(sheet.get(), "PaperInfo", 0);
                    ReadResHeader(&info);
                    paper = ReadPaperComponent(&info);
                }
                // A label past the paper's faces fits no face.
                if (Filter && j >= paper->GetFaceCount()) continue;
                if (!LabelMatchesFace(Filter, paper.get(), j)) continue;
                TTemplateInfo& t = Add(FileName);
                t.SheetNo = i;
                t.LabelNo = j;
                added = true;
            }
        }
    }
    // An exception above skips this line, so a file that fails midway keeps the labels already
    // added but gets no blank entry.
    if (!added && (!Filter || Filter->FacePurpose == "*")) Add(FileName).IsBlank = true;
}

void TTemplateList::ScanFolder(const std::string& Folder, const TFaceInfo* Filter) {
    // Clearing comes before the folder checks, so a missing folder leaves an empty list, not the
    // previous folder's entries.
    Clear();
    if (Folder.empty()) return;
    QDir dir(QString::fromStdString(Folder));
    if (!dir.exists()) return;
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Names that differ only in case are ordered by an exact comparison, which keeps the order
        // the same from scan to scan.
        return c != 0 ? c < 0 : a < b;
    });
    for (const QString& name : names) {
        const QString suffix = QFileInfo(name).suffix();
        if (suffix.compare("qvt", Qt::CaseInsensitive) != 0 &&
            suffix.compare("qvd", Qt::CaseInsensitive) != 0)
            continue;
        const std::string path = dir.filePath(name).toStdString();
        try {
            // The order of the tests matters: mode 1 must not open the file, and version-2
            // documents are set apart before the two branches that read a document's contents.
            if (ScanMode == 1) {
                Add(path);
            } else if (IsVer2Document(path)) {
                Add(path).IsVer2 = true;
            } else if (ScanMode == 2) {
                // Read first, so that a file that is no document makes no entry.
                int sheet = 0, label = 0;
                TLabelData::ReadCurrentPosition(path, sheet, label);
                TTemplateInfo& t = Add(path);
                t.SheetNo = sheet;
                t.LabelNo = label;
            } else {
                ScanDocument(path, Filter);
            }
        } catch (const std::exception&) {
            // The file's own entries end here; the scan goes on.
        }
    }
}

// ---- TTemplateGroup -----------------------------------------------------------------------------

void TTemplateGroup::Open(const std::string& Name) {
    // The old catalogue is dropped before the search, so a failed Open leaves the group missing
    // instead of answering from the previous file. FFileName keeps the name as given, not the
    // located path, because GetGenreFolder builds its search pattern from it.
    FFileName = Name;
    FIni.reset();
    FIsMissing = true;
    const std::string path = CurrentAppFrame() ? CurrentAppFrame()->LocateDataFile(Name, "") : std::string();
    if (path.empty()) return;
    try {
        FIni = std::make_unique<TMemIniFile>(path);
        FIsMissing = false;
    } catch (const EStreamError&) {
        FIni.reset();
    }
}

void TTemplateGroup::GetGenreNames(TStrings* List) const {
    List->Clear();
    if (!FIni || Purpose.empty()) return;
    for (const std::string& name : SplitCommaText(FIni->ReadString(Purpose, "Name", ""))) List->Add(name);
}

std::string TTemplateGroup::GetGenreFolder(int Genre) const {
    if (!FIni) return {};
    const std::vector<std::string> dirs = SplitCommaText(FIni->ReadString(Purpose, "Dir", ""));
    // Genre is the position of a caption in GetGenreNames, so "Name" and "Dir" have to list genres
    // in the same order.
    if (Genre < 0 || size_t(Genre) >= dirs.size())
        throw EListError(Format("List index out of bounds (%d)", Genre));
    const std::string& folder = dirs[size_t(Genre)];
    if (!IsSafeDataPath(folder, false)) return {};
    // With the catalogue "T\Cat.ini" and the folder "Music" the pattern is "T\Music\*.*". The
    // locator returns a file, and that file's folder is the answer, so an empty folder counts as
    // not found.
    const std::string pattern =
        WithTrailingBackslash(FolderOf(FFileName)) + WithTrailingBackslash(folder) + "*.*";
    const std::string found =
        CurrentAppFrame() ? CurrentAppFrame()->LocateDataFile(pattern, "") : std::string();
    if (found.empty()) return {};
    const std::string located = QFileInfo(QString::fromStdString(found)).absolutePath().toStdString();
    return located.empty() || located.back() == '/' ? located : located + "/";
}

// ---- TIDHolder ----------------------------------------------------------------------------------

void TIDHolder::Add(const std::string& Key, const std::string& Value) {
    // The comparison is exact; the same word in other letter case is stored as a plain key.
    if (Key != "ShortStyleDefine") {
        IDs.push_back(UpperCase(Value));
        Keys.push_back(UpperCase(Key));
        return;
    }
    // The value "A%s,2,1,3,CD%s,4,101" gives the keys A01, A02, A03 with the IDs CD0101, CD0102,
    // CD0103.
    const std::vector<std::string> fields = SplitAtCommas(Value);
    if (fields.size() < 7) throw EListError(Format("List index out of bounds (%d)", int(fields.size())));
    const int64_t keyDigits = FieldNumber(fields, 1), first = FieldNumber(fields, 2),
                  last = FieldNumber(fields, 3);
    const int64_t idDigits = FieldNumber(fields, 5), firstID = FieldNumber(fields, 6);
    // A run whose last number is below its first adds nothing and raises nothing.
    if (last < first) return;
    // A run may hold exactly 100000 numbers. The limit on firstID keeps the sum in the loop far
    // from overflow. All checks come before the first push, so a refused line adds no entries.
    if (last - first >= MaxShortStyleRun || keyDigits > MaxShortStyleDigits ||
        idDigits > MaxShortStyleDigits || std::abs(firstID) > (int64_t(1) << 53))
        throw EConvertError("ShortStyleDefine asks for too many or too long IDs");
    for (int64_t n = first; n <= last; ++n) {
        // Both lists grow together; a key and its ID are paired only by having the same index.
        Keys.push_back(FillNumber(fields[0], n, int(keyDigits)));
        IDs.push_back(FillNumber(fields[4], firstID + (n - first), int(idDigits)));
    }
}

int TIDHolder::IndexOfKey(const std::string& Key) const {
    const std::string k = UpperCase(Key);
    for (size_t i = 0; i < Keys.size(); ++i)
        if (Keys[i] == k) return int(i);
    return -1;
}

int TIDHolder::IndexOfID(const std::string& ID) const {
    const std::string id = UpperCase(ID);
    for (size_t i = 0; i < IDs.size(); ++i)
        if (IDs[i] == id) return int(i);
    return -1;
}

std::string TIDHolder::IDOfKey(const std::string& Key) const {
    const int i = IndexOfKey(Key);
    return i < 0 ? std::string() : IDs[size_t(i)];
}

std::string TIDHolder::KeyOfID(const std::string& ID) const {
    const int i = IndexOfID(ID);
    return i < 0 ? std::string() : Keys[size_t(i)];
}

// ---- TImageIDList -------------------------------------------------------------------------------

TImageIDList::TImageIDList(const std::string& Path) : FIni(Path) {}

// Index must be below SectionCount. The reference holds only until a later call adds a holder,
// since the vector may then move its elements.
const TIDHolder& TImageIDList::Holder(int Index) {
    while (int(FHolders.size()) <= Index) {
        const TMemIniFile::TSection& section = FIni.Sections()[FHolders.size()];
        TIDHolder holder;
        holder.Section = section.Name;
        for (const TMemIniFile::TEntry& entry : section.Entries) holder.Add(entry.Key, entry.Value);
        // The holder is stored only once complete. If a line raises, the finished holders stay and
        // the next call starts this section again.
        FHolders.push_back(std::move(holder));
    }
    return FHolders[size_t(Index)];
}

std::string TImageIDList::GetFileOfID(const std::string& ID) {
    for (int i = 0; i < SectionCount(); ++i) {
        const TIDHolder& h = Holder(i);
        const int at = h.IndexOfID(ID);
        if (at < 0) continue;
        const std::string path = WithTrailingBackslash(h.Section) + h.Keys[size_t(at)];
        // The first section that has the ID decides: a refused path gives an empty result and
        // later sections are not tried.
        return IsSafeDataPath(path, true) ? path : std::string();
    }
    return {};
}

std::string TImageIDList::IDInFolderOf(const std::string& Path, const std::string& Key) {
    const std::string folder = UpperCase(FolderOf(Path));
    for (int i = 0; i < SectionCount(); ++i) {
        // The name is read straight from the ini file, so sections that do not match need no
        // holder for this comparison. For the folder "\DATA\PIC\" the section "Pic" becomes
        // "PIC\", found at 6; 6 + 4 equals the folder's length 10, so it matches.
        const std::string section =
            UpperCase(WithTrailingBackslash(ToDataSeparators(FIni.Sections()[size_t(i)].Name)));
        const size_t at = folder.find(section);
        if (section.empty() || at == std::string::npos || at + section.size() != folder.size()) continue;
        // The first matching section gives the final answer, even when it lacks the key and the
        // result is empty.
        return Holder(i).IDOfKey(Key);
    }
    return {};
}

std::string TImageIDList::GetIDOfFile(const std::string& Path) {
    return IDInFolderOf(Path, FileKey(Path));
}

std::string TImageIDList::GetIDOfTemplate(const TTemplateInfo& Template) {
    // The key has the form that Lookup takes apart: "Box.qvt" with sheet 0 and label 1 is searched
    // as "BOX,0,1".
    return IDInFolderOf(Template.FileName, FileKey(Template.FileName) + "," +
                                               std::to_string(Template.SheetNo) + "," +
                                               std::to_string(Template.LabelNo));
}

bool TImageIDList::Lookup(const std::string& ID, TTemplateInfo& Template) {
    for (int i = 0; i < SectionCount(); ++i) {
        const TIDHolder& h = Holder(i);
        const int at = h.IndexOfID(ID);
        if (at < 0) continue;
        const std::string& key = h.Keys[size_t(at)];
        const std::vector<std::string> parts = SplitAtCommas(key);
        // A key with nothing before its first comma gives an empty file name, which skips the path
        // check and still counts as found.
        const std::string file =
            parts[0].empty() ? std::string() : WithTrailingBackslash(h.Section) + parts[0];
        if (!file.empty() && !IsSafeDataPath(file, true)) return false;
        Template.FileName = file;
        // A missing or unreadable sheet or label number counts as 0, so the key "BOX" alone means
        // sheet 0, label 0.
        Template.SheetNo = parts.size() > 1 ? StrToIntDef(Trim(parts[1]), 0) : 0;
        Template.LabelNo = parts.size() > 2 ? StrToIntDef(Trim(parts[2]), 0) : 0;
        return true;
    }
    return false;
}

} // namespace pemtrix
