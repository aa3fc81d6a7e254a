// An embedded object of another program, as older documents hold it. This system cannot host such
// objects: their data ("Data") is kept unchanged through loading, saving, copying and pasting, and
// the object is painted from the presentation picture the data carries, or as a plain frame when
// it carries none. Nothing is ever started or created from the data.
#pragma once
#include "document/ULORectBase.h"
#include "platform/formats/Graphic.h"

#include <memory>
#include <string>

namespace pemtrix {

class TLOOLE : public TLORectBase {
    PEMTRIX_CLASS(TLOOLE, TLORectBase)
public:
    explicit TLOOLE(TComponent* AOwner);
    ~TLOOLE() override;

    // The embedded object's data as stored (empty: no object).
    const std::string& Data() const { return FData; }
    void SetData(const std::string& Bytes);
    bool HasData() const { return !FData.empty(); }
    // The picture the data carries for showing the object (null when there is none).
    TGraphic* Presentation();

    // Embedding and editing need the other program: nothing is pasted or opened here.
    bool PasteFromClipboard() { return false; }
    bool OpenInServer() { return false; }
    // Without the object's own extent: 100 x 50.
    void SizeToExtent();

    void SetEncloseSize(int W, int H) override;
    void DrawGhost(TCanvas* Canvas) override;
    bool KeepAspect() override { return true; }
    void Paint() override;
    void DefineProperties(TFiler* Filer) override;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    std::string FData;
    std::unique_ptr<TGraphic> FPresentation;
    bool FPresentationRead = false;
};

// The presentation picture of an embedded object's data: a compound file (found within the first
// 4 KiB of the data) whose "\2OlePres000" ... streams hold a bitmap or a metafile view. Null when
// there is none or it cannot be read.
std::unique_ptr<TGraphic> ReadOlePresentation(const std::string& Data);

} // namespace pemtrix
