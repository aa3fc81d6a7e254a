// Templates and image IDs. A template is a document file whose labels (the design of one face of a
// sheet) can be copied into the face being edited: TTemplateList lists the labels of the files of
// a folder that fit a face, TTemplateGroup reads the template catalogue (genres of template
// folders per face purpose), and TImageIDList reads the short search IDs that the material manual
// prints for data files and template labels.
//
// Names from data files are joined to data roots only when they stay below them: no "..", no
// absolute path, no drive letter, and a wildcard in the last element only.
#pragma once
#include "document/UFaceInfo.h"
#include "papers/UPaperInfo.h"
#include "platform/base/IniFiles.h"
#include "platform/streaming/Classes.h"

#include <memory>
#include <string>
#include <vector>

namespace pemtrix {

// A reference to one label of a document or template file.
struct TTemplateInfo {
    std::string FileName;
    int32_t SheetNo = 0;
    int32_t LabelNo = 0;
    bool IsVer2 = false;  // an old version-2 document: no preview can be read from it
    bool IsBlank = false; // a whole file that offers no label
    // Copies the file, sheet, label and blank flag.
    void Assign(const TTemplateInfo& Other);
};

enum class TAspectClass { Square, Landscape, Portrait };

// Square when 0.9 < width / height < 1.1 (both bounds excluded), else landscape when the height is
// less than the width, else portrait. A rectangle of height 0 cannot be classed: EMathError.
TAspectClass FaceAspectClass(const TRect& R);
// Whether face Index of Paper takes labels made for Filter (nullptr: any face): the purpose
// ("*" for any, else the face's mapped purpose exactly) and, unless the filter's rectangle is
// empty, the aspect class of the face's printable extent.
bool LabelMatchesFace(const TFaceInfo* Filter, const TPaperInfo* Paper, int Index);

// Items separated by commas or blanks; an item in double quotes may hold both, a doubled quote
// standing for one. "a,,b" gives three items; a comma at the end adds none.
std::vector<std::string> SplitCommaText(const std::string& Text);
// A relative path of data (elements separated by "\" or "/") that stays below the data roots: not
// empty, no absolute path or drive letter, no "." or ".." element, wildcards only in the last
// element when WildcardLast.
bool IsSafeDataPath(const std::string& Path, bool WildcardLast);

class TTemplateList {
public:
    TTemplateList() = default;
    TTemplateList(const TTemplateList&) = delete;
    TTemplateList& operator=(const TTemplateList&) = delete;

    // 0: one entry per non-empty label that fits the filter; 1: one entry per file, unopened;
    // 2: one entry per file at its stored current sheet.
    int ScanMode = 0;

    void Clear() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    TTemplateInfo& Items(int Index) { return *FItems.at(size_t(Index)); }
    const TTemplateInfo& Items(int Index) const { return *FItems.at(size_t(Index)); }
    // A new entry for the file: sheet 0, label 0, both flags off.
    TTemplateInfo& Add(const std::string& FileName);

    // The ".qvt" and ".qvd" files of Folder (not its sub-folders), sorted by name without regard
    // to case; an empty folder name lists nothing. A file that fails ends only its own entries.
    void ScanFolder(const std::string& Folder, const TFaceInfo* Filter);
    // The fitting non-empty labels of one file; a file without any gives one blank entry when the
    // filter takes any purpose. A face of height 0 ends the file's scan (EMathError).
    void ScanDocument(const std::string& FileName, const TFaceInfo* Filter);

private:
    std::vector<std::unique_ptr<TTemplateInfo>> FItems;
};

// The template catalogue: one section per face purpose, "Name" the genre captions and "Dir" the
// genre folders (relative to the catalogue's folder), both comma text, paired by position.
class TTemplateGroup {
public:
    // The section read for genres: the purpose of the face being filled.
    std::string Purpose;

    // Locates the catalogue through the data-file locator without asking.
    void Open(const std::string& Name);
    bool IsMissing() const { return FIsMissing; }
    const std::string& FileName() const { return FFileName; }
    // The captions of the purpose's genres (nothing without a purpose or catalogue).
    void GetGenreNames(TStrings* List) const;
    // The located folder of the genre (holding at least one file), with a trailing "/"; empty when
    // the catalogue is missing or the folder is not found or leaves the data. EListError for a
    // genre beyond "Dir".
    std::string GetGenreFolder(int Genre) const;

private:
    std::string FFileName;
    bool FIsMissing = true;
    std::unique_ptr<TMemIniFile> FIni;
};

// The IDs of one section of an ID list: parallel upper-cased keys and IDs.
class TIDHolder {
public:
    std::string Section;
    std::vector<std::string> Keys;
    std::vector<std::string> IDs;

    // A plain line gives one key its ID; the key "ShortStyleDefine" gives a run of them from its
    // seven fields (key pattern, key digits, first, last, ID pattern, ID digits, first ID), each
    // pattern's "%s" filled with a zero-padded number. A short or malformed run raises (EListError,
    // EConvertError).
    void Add(const std::string& Key, const std::string& Value);
    // First match (-1 or empty when absent); compared upper-cased.
    int IndexOfKey(const std::string& Key) const;
    int IndexOfID(const std::string& ID) const;
    std::string IDOfKey(const std::string& Key) const;
    std::string KeyOfID(const std::string& ID) const;
};

// An image-ID catalogue (".ids"): sections named by data folders, lines key=ID.
class TImageIDList {
public:
    // Reads the file (already located); EFOpenError when it cannot be read.
    explicit TImageIDList(const std::string& Path);

    int SectionCount() const { return static_cast<int>(FIni.Sections().size()); }
    // The data path of the first section's file with that ID (section joined with its key, no
    // extension); empty when none has it or the path would leave the data.
    std::string GetFileOfID(const std::string& ID);
    // The ID of a picture file, from the first section that is its folder; empty when none.
    std::string GetIDOfFile(const std::string& Path);
    // The ID of a template label; empty likewise.
    std::string GetIDOfTemplate(const TTemplateInfo& Template);
    // The template label of an ID (file without extension, sheet, label); false, the reference
    // untouched, when no section has it or its path would leave the data.
    bool Lookup(const std::string& ID, TTemplateInfo& Template);

private:
    // The holder of section Index, building those before it first.
    const TIDHolder& Holder(int Index);
    std::string IDInFolderOf(const std::string& Path, const std::string& Key);

    TMemIniFile FIni;
    std::vector<TIDHolder> FHolders; // built in section order
};

} // namespace pemtrix
