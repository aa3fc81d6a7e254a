// The rules of the frame and shade galleries and of the background-frame page, without widgets:
// which entry a path selects, which file an entry gives, when its blurred-edge variant is on
// offer, which genre a path lies in, and the page's rotation, blend ratio and enabling.
#pragma once
#include "platform/graphics/Color.h"
#include "ui/UShadeList.h"

#include <functional>
#include <string>
#include <vector>

namespace pemtrix {

// The folder (with a trailing "/") of a data path, located through one of its files; empty when it
// cannot be found.
using TFolderLocator = std::function<std::string(const std::string& DataFolder)>;
// The program's data-file search (no question to the user).
std::string LocateCatalogueFile(const std::string& DataPath);
std::string LocateCatalogueFolder(const std::string& DataFolder);

// A genre's index for the run: Remembered when it lies in 0..Count-1, else 0.
int GenreInRange(int Remembered, int Count);

// The browser's files of a genre: Folder + the listed file of every entry, in entry order.
std::vector<std::string> GenreFiles(const TShadeInfo& Info, const std::string& Folder);

// The entry a path selects: the first entry whose plain, shaded or listed name (in that order)
// is the path's file name, without regard to case, and then the first entry listing the same file
// as that one; -1 when none names it.
int EntryOfPath(const TShadeInfo& Info, const std::string& Path);

// The entry whose blurred-edge variant is on offer: the selected one, else the first when the
// genre has entries; null for none.
const TShadeFile* EntryOnOffer(const TShadeInfo* Info, int Selected);
bool IsShadeAvailable(const TShadeInfo* Info, int Selected);

// The genre whose located folder holds Path (a data folder's file, IsFileOfDataFolder): only Genre
// when it is 0 or more, else every genre in order; -1 when none does.
int FindShadeFile(const TShadeList& List, const std::string& Path, int Genre, const TFolderLocator& Locate);

// What the frame dialog gives its caller: the file to load and how it is keyed. A blurred-edge
// frame is a grey-level mask keyed white; any other frame is laid over the picture with its
// photo area in 0xF0F0F0.
struct TFrameFileChoice {
    std::string File;   // empty: no frame
    bool Alpha = false; // the file is the entry's blurred-edge picture
    TColor TransparentColor = clNone;
};
TFrameFileChoice FrameFileChoice(const TShadeFile& Entry, const std::string& Folder, bool Shade);

// The background-frame page's values.
class TBackFrameRules {
public:
    int Rotation() const { return FRotation; }
    // A quarter turn more; four bring the frame back.
    void Rotate() { FRotation = (FRotation + 1) % 4; }
    int BlendRatio() const { return FBlendRatio; }
    // Clamped to 0..100; false when the value stays as it was.
    bool SetBlendRatio(int Percent);
    TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor Color) { FFrameColor = Color; }
    // The page is offered once a frame colour is set.
    bool CanApply() const { return FFrameColor != clNone; }
    // "選択解除", "90ﾟ 回転" and "ぼかす" act on a chosen frame only.
    static bool ButtonsEnabled(int Selected) { return Selected >= 0; }
    // The file of entry Selected (shaded when Shade, else plain, else listed); empty for none.
    static std::string ChosenFile(const TShadeInfo* Info, const std::string& Folder, int Selected,
                                  bool Shade);

private:
    int FRotation = 0;
    int FBlendRatio = 50;
    TColor FFrameColor = clNone;
};

} // namespace pemtrix
