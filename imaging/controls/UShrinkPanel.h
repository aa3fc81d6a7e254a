// A collapsible panel: a caption strip with a check-box picture that a click toggles between the
// expanded panel and the strip alone, over the tiled image of its pack.
#pragma once
#include "imaging/controls/UBitmapControl.h"

#include <QImage>

namespace pemtrix {

using TOnGetImageProc = std::function<void(TPicture* upDownImage, bool aUp)>;

class TShrinkPanel : public TFillImage {
    PEMTRIX_CLASS(TShrinkPanel, TFillImage)
public:
    explicit TShrinkPanel(TComponent* AOwner = nullptr);
    bool Shrinked() const { return FShrinked; }
    void SetShrinked(bool v);
    int ExpandHeight() const { return FExpandHeight; }
    void SetExpandHeight(int v) { FExpandHeight = v; }
    TFont* Font() const { return const_cast<TFont*>(&FFont); }
    void SetFont(TFont* v);
    // The strip's height and the caption's text top.
    int CaptionHeight(int* textTop = nullptr);
    // The picture of a state: the event's, or the check-box strip's.
    QImage StateImage(bool collapsed);
    void UpdateHeight();
    void Click() override;
    void DblClick() override;
    void Paint(TCanvas& Canvas) override;
    void DefineProperties(TFiler* Filer) override;
    void SetBounds(int l, int t, int w, int h) override;
    TOnGetImageProc OnGetImage;

protected:
    void AlignControls(TRect& Rect) override;

private:
    static void DeclareProperties(TPropertyBuilder<TShrinkPanel>& p);
    bool FShrinked = false;
    int FExpandHeight = 0;
    TFont FFont;
    QImage FCache[2];
    bool FCached[2] = {false, false};
};

} // namespace pemtrix
