// The base of objects defined by one logical rectangle, with the position, size, rectangle and
// drawing interfaces.
#pragma once
#include "document/ULabelObject.h"

namespace pemtrix {

// Logical coordinates stay within this bound (over 100 km on a sheet), so that sizes and sums
// of them never overflow, whatever a stream holds.
constexpr int64_t MaxLogCoord = (int64_t(1) << 30) - 1;
int ClampLogCoord(int64_t v);

class IDOPosSize : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{CF484151-74BF-11D1-A181-0060976E9510}");
    virtual int GetLeft() = 0;
    virtual void SetLeft(int Value) = 0;
    virtual int GetTop() = 0;
    virtual void SetTop(int Value) = 0;
    virtual int GetWidth() = 0;
    virtual void SetWidth(int Value) = 0;
    virtual int GetHeight() = 0;
    virtual void SetHeight(int Value) = 0;
    virtual bool KeepAspect() = 0;

protected:
    ~IDOPosSize() = default;
};

class IDORect : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{B7EC5AD0-94E5-11D1-A1DF-0060976E9510}");
    // The defining rectangle (for lines: start x, start y, end x, end y).
    virtual void GetRect(TRect& R) = 0;

protected:
    ~IDORect() = default;
};

class IDODraw : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{4B303A51-7027-11D1-A16E-0060976E9510}");
    virtual void PaintTo(TCanvas* Canvas) = 0;
    // The outline drawn for drag feedback.
    virtual void DrawGhost(TCanvas* Canvas) = 0;

protected:
    ~IDODraw() = default;
};

class TLORectBase : public TLabelObject,
                    public IDORect,
                    public IDOEncloseBounds,
                    public IDOPosSize,
                    public IDODraw {
    PEMTRIX_CLASS(TLORectBase, TLabelObject)
public:
    explicit TLORectBase(TComponent* AOwner);
    PEMTRIX_DO_INTERFACE(TLabelObject)

    // Logical geometry (also the stored properties).
    int Left() const { return FLogRect.Left; }
    void SetLeft(int Value) override;
    int Top() const { return FLogRect.Top; }
    void SetTop(int Value) override;
    int Width() const { return FLogRect.Right - FLogRect.Left; }
    void SetWidth(int Value) override;
    int Height() const { return FLogRect.Bottom - FLogRect.Top; }
    void SetHeight(int Value) override;
    const TRect& LogRect() const { return FLogRect; }

    virtual void SetEncloseSize(int AWidth, int AHeight) override = 0;
    virtual void DrawGhost(TCanvas* Canvas) override = 0;
    bool KeepAspect() override { return false; }
    virtual void SetLogBounds(const TRect& R);

    void GetLogBounds(TRect& R) override { R = FLogRect; }
    bool HitTest(const TPoint& P) override { return PtInRect(FLogRect, P); }
    void PaintTo(TCanvas* Canvas) override { TLabelObject::PaintTo(Canvas); }

    // IDORect, IDOEncloseBounds, IDOPosSize
    void GetRect(TRect& R) override { R = FLogRect; }
    void MoveBy(int DX, int DY) override;
    int GetLeft() override { return Left(); }
    int GetTop() override { return Top(); }
    int GetWidth() override { return Width(); }
    int GetHeight() override { return Height(); }

protected:
    void AssignTo(TPersistent* Dest) override;
    void* GetInterface(const TGUID& iid) override;

private:
    static void DeclareProperties(TPropertyBuilder<TLORectBase>& p);
    TRect FLogRect{0, 0, 0, 0};
};

} // namespace pemtrix
