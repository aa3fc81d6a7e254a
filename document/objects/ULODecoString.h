// The decorated string of a sheet: a string in a picture font, its glyphs as high as the logical
// rectangle and distributed along its width, optionally turned about the rectangle's centre (a
// turned string is rendered once into a picture that is turned and kept until it changes).
#pragma once
#include "document/UImageFont.h"
#include "document/ULORectBase.h"
#include "imaging/UPictureEX.h"
#include "imaging/UTransformer.h"

#include <memory>
#include <string>

namespace pemtrix {

class TLODecoString : public TLORectBase, public IDORotate, public IDOAlign {
    PEMTRIX_CLASS(TLODecoString, TLORectBase)
public:
    explicit TLODecoString(TComponent* AOwner);
    ~TLODecoString() override;
    PEMTRIX_DO_INTERFACE(TLORectBase)

    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value);
    int FontNo() const { return FFont->FontNo(); }
    void SetFontNo(int Value) { FFont->SetFontNo(Value); }
    int Align() const { return FAlign; }
    void SetAlign(int Value) override;
    // Kept in 0..359.
    int Angle() const { return FRotator->Angle(); }
    void SetAngle(int Value) override;
    TImageFont* ImageFont() const { return FFont.get(); }

    // The natural size: glyphs 100 high, the rectangle (0, 0) and the string's extent.
    void ResetSize();
    // The glyphs placed in R: widths distributed by the alignment, drawn from R's top.
    void DrawString(TCanvas* Canvas, const TRect& R);
    // The turned picture of the string, made when there is none.
    void Render();
    void InvalidateRendering();
    TPictureEx* Rendered() const { return FRendered.get(); }

    void Paint() override;
    void Notify(TObject* Sender, const TGUID& ID) override;
    bool HitTest(const TPoint& P) override;
    void GetLogBounds(TRect& R) override;
    void SetEncloseSize(int W, int H) override;
    void DrawGhost(TCanvas* Canvas) override;
    void SetLogBounds(const TRect& R) override;
    void Loaded() override;

    int GetAngle() override { return Angle(); }
    int GetAlign() override { return FAlign; }

protected:
    void AssignTo(TPersistent* Dest) override;
    void* GetInterface(const TGUID& iid) override;

private:
    static void DeclareProperties(TPropertyBuilder<TLODecoString>& p);
    void Repaint();

    std::unique_ptr<TImageFont> FFont;
    std::unique_ptr<TRotator> FRotator;
    std::unique_ptr<TPictureEx> FRendered;
    std::string FText;
    int FAlign = 0;
};

} // namespace pemtrix
