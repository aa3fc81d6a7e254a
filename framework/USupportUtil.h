// General support routines: rounding, interface queries, special folders, menus, component
// cloning and colour remapping, display and platform tests.
#pragma once
#include "platform/base/Interfaces.h"
#include "platform/base/Types.h"
#include "platform/controls/ShiftState.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Cursors.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class QAction;
class QWidget;

namespace pemtrix {

class TBitmap;
class TCanvas;
class TComponent;
class TObject;
class TPersistent;
class TPicture;

// RoundHalfAway comes from platform/Types.h (halves away from zero).

// The keys and mouse buttons currently down.
TShiftState CurrentShiftState();

// The query goes through the object's IInterface, so an object that delegates answers for its
// delegate; an object without interfaces answers none. *Out gets an added reference.
bool QueryInterfaceOf(TObject* Object, const TGUID& IID, void** Out);

// Shell folder numbers that the program asks for.
constexpr int CSIDL_DESKTOP = 0x00;
constexpr int CSIDL_PERSONAL = 0x05; // the user's documents
constexpr int CSIDL_APPDATA = 0x1A;
constexpr int CSIDL_LOCAL_APPDATA = 0x1C;
constexpr int CSIDL_MYPICTURES = 0x27; // the user's pictures
// The folder's path; empty when there is none, or EOleSysError when RaiseOnError is set.
std::string SpecialFolderPath(int Folder, bool RaiseOnError);

// The current printer's printable rectangle at DPI; the printing subsystem fills the hook.
extern std::function<TRect(int DPI)> PrintableAreaHook;
TRect GetPrintableArea(int DPI);

// Stores a cursor in the highest free slot of the screen's cursor table (255 down to 1; a slot is
// free when it answers slot 0's handle) and answers the slot; 0 when every slot is taken.
int AddCursorSlot(HCURSOR Handle);

// Pictures.
bool IsPictureEmpty(TPicture* Picture);
// When the picture's graphic is not already so: with the picture's change event detached, a
// bitmap's transparent colour becomes Color and the graphic's transparency Transparent.
void SetPictureTransparent(TPicture* Picture, TColor Color, bool Transparent);
// Draws the Source part of Bitmap stretched into Dest (nearest neighbour); nothing when either
// rectangle has no width or height.
void StretchDrawPart(TCanvas* Canvas, const TRect& Dest, TBitmap* Bitmap, const TRect& Source);
// Box-average shrink of Source into Dest's size; both end up 24 bits per pixel. A destination
// larger than the source repeats the last source row or column instead of reading past it.
void ShrinkPictureAverage(TBitmap* Source, TBitmap* Dest);

// Triggers the item after its ancestors, top-level first (each menu on the way also gets its
// aboutToShow); False, and nothing below it triggered, at the first disabled one.
bool ClickMenuItem(QAction* Item);
// Opens a web address in the user's browser; only http and https addresses are passed on.
bool OpenURL(QWidget* Window, const std::string& URL);

// Copies each stored published property of Source that Dest can set (Dest is of Source's class):
// ordinals, objects through their setters, floats, strings and events; "Constraints" is assigned.
void CopyPublishedProps(TPersistent* Source, TPersistent* Dest);
// A new instance of Source's class with Owner, assigned from Source; none without a source.
// Destroying it takes it off its owner's list.
std::unique_ptr<TComponent> CloneComponent(TComponent* Source, TComponent* Owner);
template <class T>
requires(std::is_base_of_v<TComponent, T> &&
         !std::is_same_v<T, TComponent>) std::unique_ptr<T> CloneComponent(T* Source, TComponent* Owner) {
    return std::unique_ptr<T>(
        static_cast<T*>(CloneComponent(static_cast<TComponent*>(Source), Owner).release()));
}
// Every stored TColor property equal to Old[i] becomes New[i]; object properties and owned
// components are entered recursively.
void RemapColorProps(TComponent* Component, const std::vector<TColor>& Old, const std::vector<TColor>& New);

int ScreenColorDepth();
inline bool IsLowColorDisplay() {
    return ScreenColorDepth() < 9;
}
constexpr bool IsWinNT() {
    return true;
}
// Posts a left-button press and release at the control's origin.
void SimulateClick(QWidget* Control);
// The base address of the loaded module holding Address; nullptr when none does.
void* ModuleOfAddress(const void* Address);
// There are no floppy drives or administrator rights to test here.
inline bool IsFloppyDrive(char) {
    return false;
}
inline bool HasAdminRights() {
    return false;
}

} // namespace pemtrix
