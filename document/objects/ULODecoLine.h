// The decorated rule of a sheet: a small motif repeated along a straight line, as wide as the
// line. The motif is tiled along the line's length into a strip, which is mapped onto the band
// around the line; pixels of the key colour 0xF0F0F0 and everything outside the band stay
// transparent. The strip is kept until the motif, an end point or the width changes.
#pragma once
#include "document/objects/ULOLine.h"
#include "imaging/UPictureEX.h"

#include <QImage>

#include <memory>

namespace pemtrix {

class TLODecoLine : public TLOLine {
    PEMTRIX_CLASS(TLODecoLine, TLOLine)
public:
    explicit TLODecoLine(TComponent* AOwner);
    ~TLODecoLine() override;

    TPictureEx* Image() const { return FImage.get(); }
    void SetImage(TPicture* v);
    // The rendered strip (null until painted) and its rectangle relative to the line's
    // normalised rectangle.
    const QImage& Strip() const { return FStrip; }
    const TRect& StripOffset() const { return FStripOffset; }

    // Lays the line out for its motif taken at 180 dpi: six motifs long, one motif wide.
    void ResetToImage();

    // Moving keeps the strip.
    void MoveBy(int DX, int DY) override;
    void DrawGhost(TCanvas* Canvas) override;
    void SetStartPoint(const TPoint& P) override;
    void SetEndPoint(const TPoint& P) override;
    // Widths of 0 or less become 1.
    void SetLineWidth(int W) override;
    void Paint() override;
    void Notify(TObject* Sender, const TGUID& ID) override;

    // The four corners of the band the strip is mapped onto (the line widened by 4 with flat
    // ends): start and end on the motif's top side, then end and start on its bottom side.
    void BandCorners(TPoint Corners[4]) const;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TLODecoLine>& p);
    void RenderStrip();
    void ClearStrip() { FStrip = QImage(); }

    std::unique_ptr<TPictureEx> FImage;
    TRect FStripOffset{0, 0, 0, 0};
    QImage FStrip;
};

} // namespace pemtrix
