/*
 * Makes the control classes known to streaming and gives the framework a painter for the dialogs'
 * background. Registration only hands over the painter's address; the picture is set up when the
 * painter first runs. The painter answers false when it has drawn nothing, which lets its caller
 * tell a missing picture from a painted background.
 */
#include "imaging/controls/RegisterControls.h"

#include "framework/controls/Exclndr.h"
#include "framework/controls/Exscrbox.h"
#include "framework/controls/Exspined.h"
#include "framework/controls/FMessage.h"
#include "framework/controls/Rdynotfy.h"
#include "framework/controls/Ruler.h"
#include "framework/controls/StaffRoll.h"
#include "framework/controls/UButtonsEx.h"
#include "framework/controls/UColGrid.h"
#include "framework/controls/UCustomOpen.h"
#include "framework/controls/UPanelList.h"
#include "framework/controls/UPanels.h"
#include "imaging/controls/FAbout.h"
#include "imaging/controls/UBitmapButton.h"
#include "imaging/controls/UBitmapScrollBar.h"
#include "imaging/controls/UMatrixImagePack.h"
#include "imaging/controls/UShrinkPanel.h"

namespace pemtrix {

namespace {

// The tile of the dialogs' background, loaded from Images.res once; empty when it is not there.
TMatrixImagePack* DialogPattern() {
    // The initialiser runs once, at the first call, and again only if it threw. The pack has no
    // owner and is never deleted, so it stays usable until the process ends.
    static TMatrixImagePack* pack = [] {
        auto* p = new TMatrixImagePack(nullptr);
        p->ImageLoader()->SetResFile("Images.res");
        p->ImageLoader()->SetResType("RT_BITMAP");
        p->ImageLoader()->SetResName("DIALOGBASEPATTERN");
        p->Loaded();
        return p;
    }();
    return pack;
}

bool TileDialogPattern(TCanvas& c, const TRect& r) {
    TMatrixImagePack* pack = DialogPattern();
    if (pack->IsInvalidIndex(0)) return false;
    const int w = pack->GetImageWidth(0), h = pack->GetImageHeight(0);
    // A size of 0 would keep the loops below from advancing.
    if (w <= 0 || h <= 0) return false;
    // Tiles start at the top left corner of r and are not cut at its far edges: with w = 64 and r
    // from 0 to 150 they begin at 0, 64 and 128, the last reaching to 192. An empty r draws
    // nothing and still answers true.
    for (int y = r.Top; y < r.Bottom; y += h)
        for (int x = r.Left; x < r.Right; x += w) pack->DrawImage(&c, Rect(x, y, x + w, y + h), 0);
    return true;
}

} // namespace

void RegisterImageControls() {
    // The framework's own controls have no registration of their own: they are registered here.
    RegisterClasses({TPaintPanel::StaticClass(),
                     TStringHolder::StaticClass(),
                     TShadowPanel::StaticClass(),
                     TPanelEx::StaticClass(),
                     TTabbedPanel::StaticClass(),
                     TFormPanel::StaticClass(),
                     TLabelEx::StaticClass(),
                     TShadow::StaticClass(),
                     TImagePanel::StaticClass(),
                     TSpeedButtonEx::StaticClass(),
                     TFramedSpeedButton::StaticClass(),
                     TToolBarEx::StaticClass(),
                     TToolButtonEx::StaticClass(),
                     TExSpinEdit::StaticClass(),
                     TRuler::StaticClass(),
                     TExScrollBox::StaticClass(),
                     TColGrid::StaticClass(),
                     TExCalendar::StaticClass(),
                     TPanelList::StaticClass(),
                     TCustomOpenDialog::StaticClass(),
                     TReadyNotifier::StaticClass(),
                     TStaffRoll::StaticClass()});
    // These are imaging's own controls; the framework's list above does not depend on them.
    RegisterClasses({TMatrixImagePack::StaticClass(), TFillImage::StaticClass(), TImageEx::StaticClass(),
                     TShrinkPanel::StaticClass(), TBitmapButton::StaticClass(), TImageButton::StaticClass(),
                     TBitmapScrollBar::StaticClass()});
    DialogPatternHook() = &TileDialogPattern;
}

} // namespace pemtrix
