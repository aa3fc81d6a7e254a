// Fixtures of the document tests: an object that holds two pictures (one directly, one inside its
// fill), pictures of known pixels, papers of any number of faces made through the paper's
// published properties, and the registration the document needs.
#pragma once
#include "document/RegisterDocument.h"
#include "document/ULORectBase.h"
#include "document/UPaperHooks.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UColorSpec.h"
#include "imaging/UImageData.h"
#include "imaging/UMaskedImage.h"
#include "imaging/UPictureEX.h"
#include "platform/formats/JpegImage.h"
#include "platform/streaming/ComponentStream.h"

#include <QImage>

#include <memory>
#include <string>

namespace pemtrix::test {

class TTestPhoto : public TLORectBase {
    PEMTRIX_CLASS(TTestPhoto, TLORectBase)
public:
    explicit TTestPhoto(TComponent* AOwner) : TLORectBase(AOwner) {}
    PEMTRIX_DO_INTERFACE(TLORectBase)

    TPictureEx* Picture() const { return FPicture.get(); }
    void SetPicture(TPictureEx* v) { FPicture->Assign(v); }
    TColorSpec* Fill() const { return FFill.get(); }
    void SetFill(TColorSpec* v) { FFill->Assign(v); }
    std::string Caption;

    void Paint() override {
        TCanvas* c = GetPaintCanvas();
        if (FPicture->Graphic() && !FPicture->Graphic()->Empty())
            c->StretchDraw(LogRect(), FPicture->Graphic());
    }
    void SetEncloseSize(int W, int H) override {
        SetWidth(W);
        SetHeight(H);
    }
    void DrawGhost(TCanvas* Canvas) override {}

protected:
    void AssignTo(TPersistent* Dest) override {
        if (auto* d = dynamic_cast<TTestPhoto*>(Dest)) {
            d->FPicture->Assign(FPicture.get());
            d->FFill->Assign(FFill.get());
            d->Caption = Caption;
        }
        TLORectBase::AssignTo(Dest);
    }

private:
    static void DeclareProperties(TPropertyBuilder<TTestPhoto>& p) {
        p.Object("Picture", &TTestPhoto::Picture, &TTestPhoto::SetPicture);
        p.Object("Fill", &TTestPhoto::Fill, &TTestPhoto::SetFill);
        p.Str("Caption", &TTestPhoto::Caption, &TTestPhoto::Caption);
    }
    std::unique_ptr<TPictureEx> FPicture = std::make_unique<TPictureEx>();
    std::unique_ptr<TColorSpec> FFill = std::make_unique<TColorSpec>();
};

inline void RegisterForDocumentTests() {
    static bool done = [] {
        RegisterImaging();
        RegisterDocument();
        RegisterClass(TTestPhoto::StaticClass());
        return true;
    }();
    (void)done;
}

// A W x H 24-bit bitmap whose pixels follow Seed.
inline QImage PatternImage(int W, int H, int Seed) {
    QImage image(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            image.setPixel(x, y, qRgb((x * 7 + Seed) & 255, (y * 5 + Seed * 3) & 255, (x ^ y) & 255));
    return image;
}

// W x H pixels of noise from Seed, which no compression makes smaller.
inline QImage NoiseImage(int W, int H, int Seed) {
    QImage image(W, H, QImage::Format_RGB32);
    uint32_t x = uint32_t(Seed) * 2654435761u + 1;
    for (int y = 0; y < H; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int i = 0; i < W; ++i) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            row[i] = 0xFF000000u | (x & 0xFFFFFFu);
        }
    }
    return image;
}

inline void SetBitmapPicture(TPictureEx* Picture, int W, int H, int Seed) {
    TSafetyBitmap bitmap;
    bitmap.AssignImage(PatternImage(W, H, Seed));
    bitmap.SetPixelFormat(pf24bit);
    Picture->Assign(&bitmap);
}

inline std::vector<uint8_t> JpegBytes(int W, int H, int Seed, int Quality = 90) {
    TBitmap bitmap;
    bitmap.AssignImage(PatternImage(W, H, Seed));
    bitmap.SetPixelFormat(pf24bit);
    return EncodeJPEG(bitmap, Quality, false, false);
}

inline void SetJpegPicture(TPictureEx* Picture, const std::vector<uint8_t>& Bytes) {
    TJPEGImage jpeg;
    TMemoryStream s;
    s.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    s.SetPosition(0);
    jpeg.LoadFromStream(&s);
    Picture->Assign(&jpeg);
}

// A photo object at (L, T) of W x H with a bitmap picture of Seed.
inline std::unique_ptr<TTestPhoto> MakePhoto(int L, int T, int W, int H, int Seed,
                                             const std::string& Caption = "") {
    auto p = std::make_unique<TTestPhoto>(nullptr);
    p->SetLeft(L);
    p->SetTop(T);
    p->SetWidth(W);
    p->SetHeight(H);
    p->Caption = Caption;
    SetBitmapPicture(p->Picture(), 16, 12, Seed);
    return p;
}

// The component stream of an object, for comparing objects by everything they store.
inline std::string StreamOf(TComponent* C) {
    TMemoryStream m;
    WriteComponent(&m, C);
    return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

// The picture data of a picture (class name and graphic data).
inline std::string PictureBytes(TPictureEx* P) {
    TMemoryStream m;
    P->SaveToStream(&m);
    return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

// The default paper with Faces faces side by side (each W x H, margin M), through its published
// properties.
inline std::unique_ptr<TComponent> MakePaper(int Faces, int W = 1000, int H = 1400, int M = 0,
                                             bool Landscape = false) {
    std::unique_ptr<TComponent> paper = PaperHooks().CreateDefaultPaper();
    auto* faces = static_cast<TCollection*>(GetObjectProp(paper.get(), "Faces"));
    faces->Clear();
    for (int i = 0; i < Faces; ++i) {
        TCollectionItem* f = faces->Add();
        SetOrdProp(f, "Left", i * W);
        SetOrdProp(f, "Top", 0);
        SetOrdProp(f, "Width", W);
        SetOrdProp(f, "Height", H);
        SetOrdProp(f, "FaceMargin", M);
    }
    SetOrdProp(paper.get(), "Landscape", Landscape);
    return paper;
}

} // namespace pemtrix::test
