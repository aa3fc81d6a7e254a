/*
 * Connects the property dialogs to the rest of the program in one pass. Four hooks are pointed at
 * dialog functions first, so code that holds only a hook can reach a dialog without including it;
 * then the editors are appended to the shared designer list.
 */
#include "ui/RegisterPropertyDialogs.h"

#include "document/UDODesigner.h"
#include "ui/FAlphaMaskProperty.h"
#include "ui/FClipEditor.h"
#include "ui/FColorSpec.h"
#include "ui/FDateProperty.h"
#include "ui/FDecoLineProperty.h"
#include "ui/FDecoString.h"
#include "ui/FFrameGallery.h"
#include "ui/FGradePattern2001.h"
#include "ui/FIllustProperty.h"
#include "ui/FImageDataEditor.h"
#include "ui/FJANCodeProperty.h"
#include "ui/FLineProperty.h"
#include "ui/FRectProperty.h"
#include "ui/FShadeGallery.h"
#include "ui/FTextProperty.h"
#include "ui/UOLEEditor.h"

namespace pemtrix {

void RegisterPropertyDialogs() {
    // Hooks are plain assignments, so calling this again leaves them as they are.
    ColorSpecImageHooks().EditImage = EditImageData;
    ColorSpecImageHooks().ChoosePreset = ChooseGradientPreset;
    FrameSelectHook() = SelectFrameFor;
    ShadeSelectHook() = SelectShadeFigure;
    // Each editor is a new object handed over to the list; unlike the hooks, every further call
    // hands over another set.
    DesignerList().Add(std::make_unique<TDOLineEditor>());
    DesignerList().Add(std::make_unique<TDORectEditor>());
    DesignerList().Add(std::make_unique<TDOTextEditor>());
    DesignerList().Add(std::make_unique<TDOJANCodeEditor>());
    DesignerList().Add(std::make_unique<TDODateEditor>());
    DesignerList().Add(std::make_unique<TDOImageEditor>());
    DesignerList().Add(std::make_unique<TDODecoLineEditor>());
    DesignerList().Add(std::make_unique<TDOAlphaMaskEditor>());
    DesignerList().Add(std::make_unique<TDOOLEEditor>());
    DesignerList().Add(std::make_unique<TDODecoStringEditor>());
}

} // namespace pemtrix
