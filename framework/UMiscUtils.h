// Helpers shared by the program's windows: the standard set-up every form runs when it is made,
// the hourglass guard, dates with English month names, the image size limit, and small text,
// colour and path routines. The picture helpers are in imaging/UMiscPictureUtils, the background
// fits in document/UMiscObjectUtils.
#pragma once
#include "platform/base/DateUtils.h"
#include "platform/graphics/Color.h"
#include "platform/streaming/Classes.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace pemtrix {

class TComponent;

// Where a form is placed when it is shown; only poDesigned forms are placed by the set-up.
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};

// The set-up every form runs from its creation: the macros of the form, its children and its
// components (Components and what it owns, when given) expanded; then, for a designed form, the
// main window's placement restored, or for other forms the parent colours fixed, the design
// colours remapped, the window colour, the background picture and a place centred on the main
// window that lies on the screen (its top-left corner inside when the form is larger).
void SetupStandardForm(QWidget* Form, TComponent* Components = nullptr, TPosition Position = poDesigned);
// Puts the background picture behind a form's controls (the image-pack controls fill it in).
extern std::function<void(QWidget* Form)> FormBackgroundHook;

// The hourglass until the last reference goes; then the cursor shown before.
class TWatchCursor {
public:
    TWatchCursor();
    ~TWatchCursor();
    TWatchCursor(const TWatchCursor&) = delete;
    TWatchCursor& operator=(const TWatchCursor&) = delete;
};
std::shared_ptr<TWatchCursor> ShowWatchCursor();

// The twelve month names: January..December, lower case, upper case; Jan..Dec likewise.
extern const char* const LongMonthA[12];
extern const char* const LongMonthB[12];
extern const char* const LongMonthC[12];
extern const char* const ShortMonthA[12];
extern const char* const ShortMonthB[12];
extern const char* const ShortMonthC[12];
// Format with the macros $(LongMonthA) .. $(ShortMonthC) replaced by the date's month name in
// double quotes, then formatted as a date picture.
std::string FormatDateWithMonthMacros(const std::string& Format, TDateTime Date);

// The side in pixels beyond which a loaded picture is shrunk; 2147483647 (no limit) unless the
// data module sets one.
int ImageLimitSize();
void SetImageLimitSize(int Value);

// The pieces of Text between the separators: a leading or doubled separator gives an empty
// piece, a trailing one none; an empty separator gives the whole text.
std::unique_ptr<TStringList> SplitBySeparator(const std::string& Text, const std::string& Separator);
// Tenths as a decimal: "-1.5" for -15, "3" for 30.
std::string TenthsToStr(int N);
// "3月" for 3.
std::string FormatMonthCaption(int Month);

// The design colours 0xAFE7FF and 0x7F9FDF become 0xE6E6E6 and 0xB4B4B4 in the explicit colours
// of the widget and every widget below it, and in the colour properties of those that are
// components (and what they own).
// A widget marked by KeepDesignColors is left out, with everything below it.
void RemapDesignColors(QWidget* Control);
// Marks a widget whose colours are not the form's design (a surface showing papers or the user's
// objects), so that RemapDesignColors leaves it and what it holds as they are.
void KeepDesignColors(QWidget* Control);
// The widget and every widget below it keep their own background colour instead of taking their
// parent's; a widget of the class TPage keeps taking it.
void FixParentColors(QWidget* Control);

// Whether File lies in a data folder that Other's folder mirrors: the part of File from its first
// "\data\" on (without the file name) ends Other's folder, in lower case, and that folder holds a
// file of File's name. Paths in either separator.
bool IsFileOfDataFolder(const std::string& File, const std::string& Other);

} // namespace pemtrix
