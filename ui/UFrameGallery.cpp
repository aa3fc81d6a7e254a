/*
 * Turns gallery entries into files and paths back into entries. A data folder is located through
 * the application frame, a path is matched to an entry by its bare file name, and an entry
 * together with a shade flag yields the picture to load and its transparent colour. Folder strings
 * are joined to file names as they are, so they must already end in a separator, as those from
 * LocateCatalogueFolder do. An empty string means not found or no file throughout, and -1 means no
 * entry or genre.
 */
#include "ui/UFrameGallery.h"

#include "framework/UAppFrame.h"
#include "framework/UMiscUtils.h"
#include "platform/base/SysUtils.h"

#include <algorithm>

namespace pemtrix {

namespace {

// Backslashes become slashes before the name is cut off, so paths written either way compare
// alike: "a\b.bmp" and "a/b.bmp" both give "b.bmp".
std::string FileNameOf(const std::string& Path) {
    std::string s = Path;
    std::replace(s.begin(), s.end(), '\\', '/');
    return ExtractFileName(s);
}

} // namespace

std::string LocateCatalogueFile(const std::string& DataPath) {
    TAppFrame* frame = CurrentAppFrame();
    return frame ? frame->LocateDataFile(DataPath, "") : std::string();
}

std::string LocateCatalogueFolder(const std::string& DataFolder) {
    if (DataFolder.empty()) return {};
    // The search works on files, so the folder is found through a wildcard inside it and the file
    // part is then cut off.
    const std::string found = LocateCatalogueFile(DataFolder + "\\*.*");
    return found.empty() ? std::string() : ExtractFilePath(found);
}

int GenreInRange(int Remembered, int Count) {
    return Remembered >= 0 && Remembered < Count ? Remembered : 0;
}

std::vector<std::string> GenreFiles(const TShadeInfo& Info, const std::string& Folder) {
    std::vector<std::string> files;
    for (const TShadeFile& f : Info.Files) files.push_back(Folder + f.Listed);
    return files;
}

int EntryOfPath(const TShadeInfo& Info, const std::string& Path) {
    const std::string name = FileNameOf(Path);
    if (name.empty()) return -1;
    for (const TShadeFile& f : Info.Files) {
        if (!SameText(f.Plain, name) && !SameText(f.Shaded, name) && !SameText(f.Listed, name)) continue;
        // Several entries may list the same file. If entries 0 and 1 both list A and the path
        // names the plain file of entry 1, the result is 0.
        for (size_t j = 0; j < Info.Files.size(); ++j)
            if (SameText(Info.Files[j].Listed, f.Listed)) return int(j);
    }
    return -1;
}

const TShadeFile* EntryOnOffer(const TShadeInfo* Info, int Selected) {
    if (!Info || Info->Files.empty()) return nullptr;
    // Only a negative index falls back to the first entry; an index past the end gives null.
    if (Selected < 0) return &Info->Files.front();
    return Selected < Info->FileCount() ? &Info->Files[size_t(Selected)] : nullptr;
}

bool IsShadeAvailable(const TShadeInfo* Info, int Selected) {
    const TShadeFile* f = EntryOnOffer(Info, Selected);
    return f && f->HasShaded();
}

int FindShadeFile(const TShadeList& List, const std::string& Path, int Genre, const TFolderLocator& Locate) {
    const int first = Genre >= 0 ? Genre : 0;
    // A Genre past the end leaves last below first, so the loop does not run: Genre 5 of 3 genres
    // gives 5..2 and the result is -1.
    const int last = Genre >= 0 ? std::min(Genre, List.GetCount() - 1) : List.GetCount() - 1;
    for (int g = first; g <= last; ++g) {
        const std::string folder = Locate(List.GetInfo(g)->Folder);
        // The folder is given by one of its files: IsFileOfDataFolder compares that file's folder.
        if (!folder.empty() && IsFileOfDataFolder(Path, folder + "*.*")) return g;
    }
    return -1;
}

TFrameFileChoice FrameFileChoice(const TShadeFile& Entry, const std::string& Folder, bool Shade) {
    TFrameFileChoice c;
    const std::string& name = Entry.FileToUse(Shade);
    if (name.empty()) return c;
    c.File = Folder + name;
    // Asking for the shade of an entry that has none leaves Alpha false, so the file is keyed
    // 0xF0F0F0 and not white.
    c.Alpha = Shade && Entry.HasShaded();
    c.TransparentColor = c.Alpha ? clWhite : TColor(0xF0F0F0);
    return c;
}

bool TBackFrameRules::SetBlendRatio(int Percent) {
    const int v = std::clamp(Percent, 0, 100);
    // Compared after clamping, so 150 on a ratio of 100 reports no change.
    if (v == FBlendRatio) return false;
    FBlendRatio = v;
    return true;
}

std::string TBackFrameRules::ChosenFile(const TShadeInfo* Info, const std::string& Folder, int Selected,
                                        bool Shade) {
    // Unlike EntryOnOffer, a negative index means no file here, not the first entry.
    if (!Info || Selected < 0 || Selected >= Info->FileCount()) return {};
    const std::string& name = Info->Files[size_t(Selected)].FileToUse(Shade);
    return name.empty() ? std::string() : Folder + name;
}

} // namespace pemtrix
