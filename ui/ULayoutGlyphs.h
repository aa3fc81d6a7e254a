// The layout editor's button glyphs: the strip "LAYOUTGLYPHS" of "Images.res", one cell per
// button in the order below, and the shape panel's collapse arrows "SHRINKUPDOWN" (down, up).
#pragma once
#include <QIcon>

class QWidget;

namespace pemtrix {

constexpr int kLayoutGlyphSize = 24;
constexpr const char* kLayoutGlyphNames[] = {
    "btnRectangle",  "btnCircle",          "btnLine",         "btnCurve",      "btnSelect",
    "btnShade",      "btnAutoSize",        "btnMagnifyDisp",  "btnReduceDisp", "btnBringToFront",
    "btnSendToBack", "btnBrushColor",      "btnPenColor",     "btnPrint",      "btnSave",
    "btnNew",        "btnCalednarSchdule", "btnCalendarDate", "btnBackGround", "btnPhoto",
    "btnText",       "btnIllust"};

// Cell Index of the resource bitmap Name, cut Size pixels wide, its top-left pixel's colour
// transparent; a null icon when the resource is missing.
QIcon ResourceGlyph(const char* Name, int Index, int Size);

// Gives the editor's buttons (found by name below Editor) their glyphs, the captions kept.
void ApplyLayoutGlyphs(QWidget* Editor);

} // namespace pemtrix
