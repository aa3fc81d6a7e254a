// The effect preview of a picture: its filtered picture reduced to a panel. Clipping and blurring
// run on the full picture only when the picture, the clip, the blur or the panel changed; the
// reduced copy is kept, and the monotone tint and the light run on it, so moving a brightness or
// contrast slider costs a panel-sized pass.
#pragma once
#include "platform/base/Types.h"
#include "platform/graphics/Color.h"

#include <QImage>
#include <QSize>

namespace pemtrix {

class TImageData;

class TEffectPreview {
public:
    // The preview of Data fitted into Panel and centred: the picture's aspect kept.
    QImage Render(TImageData* Data, QSize Panel);
    // Forgets the reduced copy (the picture was replaced).
    void Invalidate() { FValid = false; }
    // Full-size passes made so far.
    int FullPasses() const { return FFullPasses; }

private:
    struct TKey {
        const void* Graphic = nullptr;
        int Width = 0, Height = 0;
        TRect Clip{};
        int Blur = 0;
        QSize Panel;
        bool operator==(const TKey&) const = default;
    };
    TKey KeyOf(TImageData* Data, QSize Panel) const;
    bool FValid = false;
    TKey FKey;
    QImage FReduced;
    int FFullPasses = 0;
};

} // namespace pemtrix
