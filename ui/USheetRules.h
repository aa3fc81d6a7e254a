// The rules of the sheet window that need no window: the size name that travels with a face's
// objects on the clipboard, the question before a face is overwritten, the zoom items and the
// clipboard type of whole faces.
#pragma once
#include "framework/UAppFrame.h"
#include "platform/base/Types.h"

#include <string>

namespace pemtrix {

class TDOList;

class TSheetRules {
public:
    // "Size" and the face's width and height as eight upper-case hexadecimal digits each.
    static std::string SizeName(int Width, int Height);
    // The size a name of that form carries; false (nothing set) for any other name, which is
    // refused quietly: the block may come from any program.
    static bool ParseSizeName(const std::string& Name, int& Width, int& Height);

    // Reads a block of a face's objects as the clipboard carries it: true with the objects
    // (top-most first, names cleared, each centre kept 1 mm inside Frame, owned by the caller) and
    // the size of the face they came from; false with an empty list for a block that does not
    // read, holds no object or whose first object lacks the size name.
    static bool ReadFaceBlock(const std::string& Bytes, const TRect& Frame, TDOList& List, int& Width,
                              int& Height);

    // What overwriting a face asks: 0 nothing, 1 the target's data goes, 2 the sizes differ (an
    // empty target), 3 the sizes differ and the target holds data. Sizes differ when either
    // dimension differs by more than 2 mm.
    static int OverwriteKind(int SourceWidth, int SourceHeight, int TargetWidth, int TargetHeight,
                             bool TargetHasData);
    // The question of a kind (empty for kind 0).
    static std::string OverwriteQuestion(int Kind);
    // Kind 0 goes on at once; the others ask Yes/No (Yes the default) and go on on Yes.
    static bool ConfirmOverwrite(int Kind);

    static const char* const DeleteQuestion;      // before Cut and Clear
    static const char* const DeleteSheetQuestion; // "「%s」を削除しますか？"

    // The zoom steps of the "表示" menu; the index of a scale among them, -1 for another.
    static constexpr int ZoomSteps[] = {25, 50, 75, 100, 150, 200, 400};
    static int ZoomIndex(int Scale);

    // The default application title: the executable's name up to its first ".", every letter after
    // the first in lower case.
    static std::string DefaultTitle(const std::string& ExecutableName);
    // The clipboard type of whole faces: the title followed by ".SheetLabel".
    static std::string ClipboardType(const std::string& Title);
};

} // namespace pemtrix
