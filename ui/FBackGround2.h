// The designer that edits a background object's picture with the background picker: the fill takes
// the chosen picture with the picker's tile flag, or loses its picture after "クリア". It shares its
// class name with the picture dialog's designer, hence a namespace of its own.
#pragma once
#include "document/UDODesigner.h"

namespace pemtrix {

namespace FBackGround2 {

class TDOImageEditor : public TDODesigner {
public:
    // Background objects only; one "設定変更" record when the fill changed.
    bool Edit(TLabelObject* Obj, bool& Cancelled) override;
};

} // namespace FBackGround2

// Puts the background designer into the designer list; the program calls it before the property
// dialogs' designers are registered.
void RegisterBackgroundDesigner();

} // namespace pemtrix
