// JAN codes: EAN-13 and EAN-8 bar codes with the L, G and R digit patterns, the parity row of the
// first digit, the outer and centre guards and the modulo-10 check digit; drawn with quiet zones
// of seven modules, bars shortened over the printed digits, an optional frame, turned by an angle.
#pragma once
#include "imaging/UTransformer.h"
#include "platform/base/Types.h"
#include "platform/streaming/Persistent.h"

#include <string>

namespace pemtrix {

class TCanvas;

// The check digit 0..9 of the first 12 (longer than 8 characters: EAN-13) or 7 digits (EAN-8);
// -1 when the string is too short or one of those characters is not a digit.
int JanCheckDigit(const std::string& Code);
// 8 or 13 digits, the last one the check digit of the others.
bool JanIsValid(const std::string& Code);
// For 7 or 8 characters the first 7 and their check digit, for 12 or 13 the first 12 and theirs;
// otherwise (or with a non-digit among them) an empty string.
std::string JanNormalize(const std::string& Code);

// The drawing of one code (short-lived): the rectangle, the modules across it, the canvas, the
// digits flag and the rotation about the rectangle's centre.
class TJANCode : public TPersistent {
    PEMTRIX_CLASS(TJANCode, TPersistent)
public:
    TRect Rect{0, 0, 0, 0};
    int Modules = 0;
    TCanvas* Canvas = nullptr;
    bool ShowDigits = false;
    TRotator Rotator;
};

// Draws Code (8 or 13 digits; anything else draws nothing, not even the background) into R with
// the canvas font for the digits: white background, an optional black frame 3 units wide inside
// R with the code 10 units inside it, black bars.
void DrawJanCode(TJANCode* Jan, TCanvas* Canvas, const std::string& Code, const TRect& R, bool Frame,
                 bool Digits, int Angle);
void RenderJanCode(TCanvas* Canvas, const std::string& Code, const TRect& R, bool Frame, bool Digits,
                   int Angle);

} // namespace pemtrix
