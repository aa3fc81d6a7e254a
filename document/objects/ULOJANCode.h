// The bar-code object of a sheet: a JAN (EAN-13 or EAN-8) code drawn into the logical rectangle,
// turned about its centre, with its digits in the object's font and colour and an optional frame.
// The bars are always black.
#pragma once
#include "document/ULORectBase.h"
#include "document/UPointBasedFont.h"
#include "imaging/UColorSpec.h"
#include "imaging/UTransformer.h"

#include <memory>
#include <string>

namespace pemtrix {

class TLOJANCode : public TLORectBase, public IDOPenColor, public IDOFont, public IDORotate {
    PEMTRIX_CLASS(TLOJANCode, TLORectBase)
public:
    explicit TLOJANCode(TComponent* AOwner);
    ~TLOJANCode() override;
    PEMTRIX_DO_INTERFACE(TLORectBase)

    int Angle() const { return FRotator->Angle(); }
    // The angle as given (not brought into one turn).
    virtual void SetAngle(int Value) override;
    const std::string& JANCode() const { return FJANCode; }
    // Stored as given; only 8 or 13 digits draw.
    void SetJANCode(const std::string& Value);
    TPointBasedFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value) override;
    bool ShowNumber() const { return FShowNumber; }
    void SetShowNumber(bool Value);
    bool ShowFrame() const { return FShowFrame; }
    void SetShowFrame(bool Value);

    void Paint() override;
    bool HitTest(const TPoint& P) override;
    void GetLogBounds(TRect& R) override;
    void SetEncloseSize(int W, int H) override;
    void DrawGhost(TCanvas* Canvas) override;
    void SetLogBounds(const TRect& R) override;

    // The colour of the digits (IDOPenColor).
    TColorSpec* GetPenColor() override { return FColor.get(); }
    void SetPenColor(TColorSpec* Value) override;
    TFont* GetFont() override { return FFont.get(); }
    int GetAngle() override { return Angle(); }

protected:
    void AssignTo(TPersistent* Dest) override;
    void* GetInterface(const TGUID& iid) override;

private:
    static void DeclareProperties(TPropertyBuilder<TLOJANCode>& p);

    std::unique_ptr<TPointBasedFont> FFont;
    std::unique_ptr<TColorSpec> FColor;
    std::unique_ptr<TRotator> FRotator;
    std::string FJANCode;
    bool FShowNumber = true;
    bool FShowFrame = false;
};

} // namespace pemtrix
