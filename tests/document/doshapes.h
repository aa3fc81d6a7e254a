// A rectangle object for tests of the routines and ghosts that work on drawing objects: filled in
// one colour, with the ghost outline as a rectangle, optionally keeping its aspect, answering the
// rotation interface, failing its paint or its assignment, or counting its destruction.
#pragma once
#include "document/ULORectBase.h"
#include "framework/UScaler.h"

namespace pemtrix::test {

class TTestShape : public TLORectBase, public IDORotate {
    PEMTRIX_CLASS(TTestShape, TLORectBase)
public:
    explicit TTestShape(TComponent* AOwner) : TLORectBase(AOwner) {}
    ~TTestShape() override {
        if (Destroyed) ++*Destroyed;
    }
    PEMTRIX_DO_INTERFACE(TLORectBase)

    TColor Fill = clRed;
    bool Aspect = false;
    bool Rotates = false;
    bool Fail = false;
    // Assigning onto this shape raises (an object whose edit cannot be applied).
    bool FailAssign = false;
    int* Destroyed = nullptr;

    void Paint() override {
        if (Fail) throw Exception("shape broke");
        TCanvas* c = GetPaintCanvas();
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(Fill);
        c->FillRect(LogRect());
    }
    void SetEncloseSize(int W, int H) override {
        SetWidth(W);
        SetHeight(H);
    }
    void DrawGhost(TCanvas* Canvas) override {
        const TRect& r = LogRect();
        Canvas->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
    }
    bool KeepAspect() override { return Aspect; }
    int GetAngle() override { return FAngle; }
    void SetAngle(int Value) override {
        if (Value == FAngle) return;
        FAngle = Value;
        Changed();
    }

protected:
    void* GetInterface(const TGUID& iid) override {
        if (iid == IDORotate::IID) return Rotates ? static_cast<IDORotate*>(this) : nullptr;
        return TLORectBase::GetInterface(iid);
    }
    void AssignTo(TPersistent* Dest) override {
        if (auto* d = dynamic_cast<TTestShape*>(Dest)) {
            if (d->FailAssign) throw Exception("assign broke");
            d->Fill = Fill;
            d->Aspect = Aspect;
            d->Rotates = Rotates;
            d->SetAngle(FAngle);
        }
        TLORectBase::AssignTo(Dest);
    }

private:
    int FAngle = 0;
};

// Makes one logical unit of Site one screen pixel at 100 %.
inline void UsePixelUnits(TDrawSite& Site) {
    Site.Scaler()->SetUnitDPI(ScreenLogPixelsY());
}

// A white page of W x H pixel units without the site's frame.
inline void MakePixelPage(TDrawSite& Site, int W, int H) {
    UsePixelUnits(Site);
    Site.SetBorder(false);
    Site.SetColor(clWhite);
    Site.SetLogSize(W, H);
}

inline TTestShape* AddShape(TDrawSite& Site, const TRect& R, TColor Fill = clRed) {
    auto* s = new TTestShape(&Site);
    s->SetLogBounds(R);
    s->Fill = Fill;
    Site.AddDrawObject(s);
    return s;
}

} // namespace pemtrix::test
