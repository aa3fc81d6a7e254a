// A scroll bar drawn from an image pack: arrows, a track of tiles that may move with the position,
// and a thumb; arrows and track repeat while held (at once, then after 350 ms every 50 ms).
#pragma once
#include "framework/controls/UPanelList.h"
#include "imaging/controls/UBitmapControl.h"
#include "platform/controls/ControlTimer.h"
#include "platform/controls/StdCtrls.h"

namespace pemtrix {

// bpNone stands for no part hit or pressed; GetPartRect gives an empty rectangle for it.
enum TBSBPart { bpTopLeft, bpBottomRight, bpTrack, bpThumb, bpNone };

// The IListScrollBar overrides work on the same fields as the properties, so a list and the mouse
// move one shared position, and a position set by the list also raises OnChange.
class TBitmapScrollBar : public TBitmapControl, public IListScrollBar {
    PEMTRIX_CLASS(TBitmapScrollBar, TBitmapControl)
public:
    explicit TBitmapScrollBar(TComponent* AOwner = nullptr);
    ~TBitmapScrollBar() override;
    TBSBImageIndex* ImageIndex() const { return const_cast<TBSBImageIndex*>(&FImageIndex); }
    void SetImageIndex(TBSBImageIndex* v) { FImageIndex.Assign(v); }
    int LargeChange() const { return FLargeChange; }
    void SetLargeChange(int v) { FLargeChange = v; }
    int SmallChange() const { return FSmallChange; }
    void SetSmallChange(int v) { FSmallChange = v; }
    int Max() const { return FMax; }
    void SetMax(int v);
    int Min() const { return FMin; }
    void SetMin(int v);
    int Position() const { return FPosition; }
    void SetPosition(int v);
    TScrollBarKind Kind() const { return FKind; }
    void SetKind(TScrollBarKind v);
    bool BarAnime() const { return FBarAnime; }
    void SetBarAnime(bool v);

    // Computed afresh on each call, in client coordinates; empty when the part's picture is
    // missing, and for the thumb also when Max is not above Min.
    TRect GetPartRect(TBSBPart part);
    TBSBPart PartAt(int X, int Y);
    TBSBPart PressedPart() const { return FPressed; }
    TBSBPart HotPart() const { return FHot; }
    // Relies on the press point and position that MouseDown stored.
    void DragTo(int X, int Y);

    int ListPosition() const override { return FPosition; }
    void SetListPosition(int v) override { SetPosition(v); }
    int ListMax() const override { return FMax; }
    void SetListMax(int v) override { SetMax(v); }
    int ListLargeChange() const override { return FLargeChange; }
    void SetListLargeChange(int v) override { FLargeChange = v; }

    void Paint(TCanvas& Canvas) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // Forms stored before carry "Shadow", "BorderLine", "BorderColor" and "BarWidth": read and dropped.
    void DefineProperties(TFiler* Filer) override;
    TNotifyEvent OnChange;

private:
    static void DeclareProperties(TPropertyBuilder<TBitmapScrollBar>& p);
    TSize PictureSize(int which);
    void Tick();
    TBSBImageIndex FImageIndex;
    int FLargeChange = 1, FSmallChange = 1, FMax = 100, FMin = 0, FPosition = 0;
    TScrollBarKind FKind = sbVertical;
    bool FBarAnime = true;
    // FPressed holds from press to release. For arrows and track, FHot equals it while the cursor
    // is over the part and is bpNone otherwise, which switches an arrow back to its up picture.
    TBSBPart FPressed = bpNone, FHot = bpNone;
    // FStep is subtracted from the position at each repeat, and FDelay counts the ticks still to
    // be skipped before the first one.
    int FStep = 0, FDelay = 0, FPressX = 0, FPressY = 0, FPressPosition = 0;
    std::unique_ptr<TControlTimer> FTimer;
};

} // namespace pemtrix
