// Handles of selected drawing objects. A handle is owned by its object and placed on the site;
// pressing it starts the drag of its kind.
#pragma once
#include "document/UDrawObject.h"

namespace pemtrix {

class TPivot : public TComponent {
    PEMTRIX_CLASS(TPivot, TComponent)
public:
    // A handle owned by Obj; its cursor is Cursor, or crDefault when Obj is not movable.
    TPivot(TDrawObject* Obj, int Kind, TCursor Cursor);
    ~TPivot() override;

    int Kind() const { return FKind; }
    TDrawObject* Target() const { return FTarget; }
    int HandleSize() const { return FHandleSize; }
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor v) { FCursor = v; }
    // Pixel bounds on the site.
    TRect PixelBounds() const { return FBounds; }
    void SetPixelBounds(const TRect& R) { FBounds = R; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    // The site the handle is placed on (TDrawSite::PlacePivot).
    TDrawSite* Site() const { return FSite; }

    // True when the handle is drawn by inverting the pixels under it.
    virtual bool IsInverted() const;
    // Paints at (0, 0) of Canvas.
    virtual void Paint(TCanvas* Canvas);
    void MouseDown(Qt::MouseButton Button, int X, int Y);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    int FHandleSize = 5;

private:
    friend class TDrawSite; // places and removes the handle
    int FKind;
    TDrawObject* FTarget;
    TCursor FCursor;
    TRect FBounds{0, 0, 0, 0};
    bool FVisible = true;
    TDrawSite* FSite = nullptr;
};

} // namespace pemtrix
