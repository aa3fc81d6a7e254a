// The index lists of the data folder that name the pictures of schedules and headings: the stamp
// list ("Data\Stamps\Stamp.lst"), the schedule-mark list ("Data\SchStyle\SchStyle.lst") and the
// year/month list ("Data\YrMnth\YrMnth.lst": picture fonts and month-picture sets), and the
// lookups that load those pictures.
//
// A list is text (UTF-8 or CP932) of sections: a line "[name]" (any case) and the lines after it up
// to an empty line, the next line beginning with "[" or the end. Fields of a line are separated by
// "," only. Lists come from the data medium and so from anyone: every number and index is
// bounds-checked (a miss leaves the picture as it was), and names that would leave the data folder
// (absolute, "..", a drive) are not followed.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pemtrix {

class TPicture;

class TCalIndexList {
public:
    // Larger lists are refused.
    static constexpr int64_t kMaxFileSize = 4 * 1024 * 1024;

    // Raises EFOpenError when the file cannot be read or is too large.
    void LoadFromFile(const std::string& fileName);
    void LoadFromText(const std::string& text);

    int LineCount() const { return static_cast<int>(FLines.size()); }
    // The line, or empty beyond the list.
    std::string Line(int i) const;
    // The line of the section's header, -1 when there is none.
    int FindSection(const std::string& Name) const;
    int EntryCount(const std::string& Section) const;
    // Field (1-based) of the section's entry i (0-based); empty when either is missing.
    std::string EntryField(const std::string& Section, int i, int Field) const;

    // The picture of a data path named by this list, loaded once while the list lives (a miss
    // too): painting asks for the same few marks and stamps at every repaint. False when there is
    // no such picture. Transparent: made transparent on the key colour 0xF0F0F0, its mask made
    // once and handed over with each copy.
    //
    // Safe on several threads at once (painting on the GUI thread, a thumbnail browser's worker):
    // the kept pictures are locked, and each caller gets a copy of its own. The GUI thread locates
    // a missing picture through the frame's data-file search; that search belongs to the GUI
    // thread, so another thread looks only below the data root the list was found in (and keeps
    // no miss, which the search could still find).
    bool LoadPicture(const std::string& DataPath, TPicture* Picture, bool Transparent = false);

    // The folder whose data paths name the list's pictures (the one the list was found in, less
    // the list's own data path); empty until set.
    void SetDataRoot(const std::string& Root) { FDataRoot = Root; }
    const std::string& DataRoot() const { return FDataRoot; }

private:
    std::vector<std::string> FLines;
    std::string FDataRoot;
    std::mutex FLock; // FPictures
    std::map<std::string, std::unique_ptr<TPicture>> FPictures;
};

// Field (1-based) of a line: the rest after each comma is limited to 255 CP932 bytes, as the lists
// were always read; empty when the line has fewer fields.
std::string IndexListField(const std::string& Line, int Field);
// Whether a name from a list stays inside the data folder: not empty, no leading separator, no
// drive, no ".." element.
bool IsSafeListName(const std::string& Name);

// The lists of the running program (null until loaded).
extern TCalIndexList* StampIndexList;
extern TCalIndexList* ScheduleStyleList;
extern TCalIndexList* PictureFontList;

// Locate the list through the data-file search (asking for the data medium) and load it; raise
// EFOpenError "ファイル %s は開けません" when it is not found.
bool LoadStampIndex(const std::string& Path);
bool LoadScheduleStyleList(const std::string& Path);
bool LoadPictureFontList(const std::string& Path);
void FreeStampIndex();
void FreeScheduleStyleList();
void FreePictureFontList();

// Stamps: genres are the entries of "[INDEX]" (section, caption, folder); a genre's section lists
// its pictures. A stamp code is genre x 100 + index.
int StampGenreCount();
std::string StampGenreCaption(int Genre);
int StampCount(int Genre);
// Loads the picture transparent on the key colour 0xF0F0F0; false (and the picture unchanged)
// when the genre, the stamp or the file is missing.
bool LoadStampPicture(int Genre, int Index, TPicture* Picture);
bool LoadStampPictureByCode(int Code, TPicture* Picture);

// Schedule marks: the entries of "[ScheduleStyle]".
int ScheduleStyleCount();
bool LoadScheduleStylePicture(int Index, TPicture* Picture);

// Heading pictures: "[PictureFont]" entries (section, folder, characters) and "[PictureNumber]"
// entries (section, folder).
int PictureFontCount();
int PictureNumberCount();
// The glyph of a character (converted to full width) in font Font; the picture is empty when the
// font has no such character or its picture has no pixels.
bool LoadPictureFontGlyph(int Font, const std::string& Text, TPicture* Picture);
// Picture Value (1-based; month pictures use the month) of set Set; empty when it has no pixels.
bool LoadPictureNumber(int Set, int Value, TPicture* Picture);

} // namespace pemtrix
