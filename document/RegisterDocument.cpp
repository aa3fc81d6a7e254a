#include "document/RegisterDocument.h"

#include "document/UCalendarAction.h"
#include "document/UCurveGhost.h"
#include "document/UDODesigner.h"
#include "document/UDrawSite.h"
#include "document/ULOCreator.h"
#include "document/ULabelData.h"
#include "document/ULabelSheetInfo.h"
#include "document/ULineGhost.h"
#include "document/UPaperHooks.h"
#include "document/UProductInfo.h"
#include "document/URectGhost.h"
#include "document/UTextGhost.h"
#include "document/objects/UDOGroup.h"
#include "document/objects/ULOAlphaMask.h"
#include "document/objects/ULOBackImage.h"
#include "document/objects/ULOCalObj.h"
#include "document/objects/ULOCircle.h"
#include "document/objects/ULOCurve.h"
#include "document/objects/ULODecoLine.h"
#include "document/objects/ULODecoString.h"
#include "document/objects/ULOField.h"
#include "document/objects/ULOImage.h"
#include "document/objects/ULOJANCode.h"
#include "document/objects/ULOLine.h"
#include "document/objects/ULOOLE.h"
#include "document/objects/ULOText.h"

namespace pemtrix {

void RegisterDocument() {
    // The document's own stream classes, and the paper classes of the hooks in force.
    RegisterClasses({TLDObjects::StaticClass(), TDataInfo::StaticClass(), TLabelSheetInfo::StaticClass(),
                     TProductInfo::StaticClass()});
    PaperHooks();
    // The object classes documents are read with, registered in the order of the creator's list
    // (CreatorClassNames) whatever their order here; the calendar objects come with the calendar
    // library's registration.
    RegisterCreatorClasses({TLOLine::StaticClass(), TLOAlphaMask::StaticClass(), TLODecoLine::StaticClass(),
                            TLOJANCode::StaticClass(), TLOCurve::StaticClass(), TLOCircle::StaticClass(),
                            TLOImage::StaticClass(), TLODate::StaticClass(), TLOBackImage::StaticClass(),
                            TLODecoString::StaticClass(), TLOText::StaticClass(), TDOGroup::StaticClass(),
                            TLOOLE::StaticClass(), TLOCalendarBackGrnd::StaticClass(),
                            TLOCalendarPhoto::StaticClass()});
    // The object creator; designers registered after it are asked before it.
    RegisterCreator();
    // Asked last registered first: texts before rectangles before curves before lines.
    DesignerList().Add(std::make_unique<TDOLineGhostDesigner>());
    DesignerList().Add(std::make_unique<TDOCurveGhostDesigner>());
    DesignerList().Add(std::make_unique<TDORectGhostDesigner>());
    DesignerList().Add(std::make_unique<TDOTextGhostDesigner>());
    InstallRotateCursor();
    // The calendar variants of the standard draw-site actions.
    RegisterCalendarActions();
}

} // namespace pemtrix
