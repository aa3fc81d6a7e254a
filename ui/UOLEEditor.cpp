/*
 * Claims embedded objects by showing the notice and returning true; other objects get false and no
 * message.
 */
#include "ui/UOLEEditor.h"

#include "document/objects/ULOOLE.h"
#include "framework/UAppFrame.h"

namespace pemtrix {

const char* const kOLEEditUnavailable = "埋め込みオブジェクトの編集はできません。";

bool TDOOLEEditor::Edit(TLabelObject* Obj, bool&) {
    if (!dynamic_cast<TLOOLE*>(Obj)) return false;
    AppInform(kOLEEditUnavailable);
    return true;
}

} // namespace pemtrix
