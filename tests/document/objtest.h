// Helpers of the object tests: painting an object onto a white image at one logical unit per
// pixel, solid fills, and stream round trips through the registered classes.
#pragma once
#include "document/RegisterDocument.h"
#include "document/UDrawObject.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UColorSpec.h"
#include "imaging/UPictureEX.h"
#include "platform/graphics/Canvas.h"
#include "platform/streaming/ComponentStream.h"

#include <QColor>
#include <QImage>

#include <memory>
#include <string>

namespace pemtrix::test {

inline void RegisterObjectsOnce() {
    static const bool done = (RegisterImaging(), RegisterDocument(), true);
    (void)done;
}

// Obj painted through PaintTo on a white W x H image whose pixels are logical units.
inline QImage PaintOnImage(TDrawObject* Obj, int W, int H, QImage::Format Format = QImage::Format_RGB32) {
    QImage img(W, H, Format);
    img.fill(Qt::white);
    {
        TCanvas c(&img);
        Obj->PaintTo(&c);
        c.ReleaseHandle();
    }
    return img;
}

inline void SetSolid(TColorSpec* Spec, TColor Color) {
    Spec->SetKind(cskSolid);
    Spec->SetStyle(TBrushStyle::bsSolid);
    Spec->SetColor(Color);
}

inline std::string StreamBytes(TComponent* C) {
    TMemoryStream m;
    WriteComponent(&m, C);
    return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

// A new object read from Bytes (the class the stream names); the caller owns it.
template <class T = TComponent> std::unique_ptr<T> ReadBytes(const std::string& Bytes) {
    RegisterObjectsOnce();
    TMemoryStream m;
    m.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    m.SetPosition(0);
    std::unique_ptr<TComponent> c(ReadComponent(&m, nullptr));
    auto* t = dynamic_cast<T*>(c.get());
    if (t) c.release();
    return std::unique_ptr<T>(t);
}

// Written, read back and written again: the same bytes (and the copy is handed back).
template <class T> std::unique_ptr<T> RoundTrip(T* Obj, std::string* Bytes = nullptr) {
    const std::string first = StreamBytes(Obj);
    std::unique_ptr<T> back = ReadBytes<T>(first);
    if (Bytes) *Bytes = first;
    if (back && StreamBytes(back.get()) != first) return nullptr;
    return back;
}

// A stream of one object of class Class written by hand: Props writes its properties (for the keys
// of older versions that no class writes any more).
template <class F> std::string HandStream(const std::string& Class, F Props) {
    TMemoryStream m;
    {
        TWriter w(&m);
        w.WriteSignature();
        w.WriteStr(Class);
        w.WriteStr("");
        Props(w);
        w.WriteListEnd();
        w.WriteListEnd();
    }
    return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

// Writes the binary property Name holding the picture data of Picture.
inline void WritePictureData(TWriter& W, const std::string& Name, TPicture* Picture) {
    TPictureEx ex;
    ex.Assign(Picture);
    TMemoryStream data;
    ex.SaveToStream(&data);
    W.WritePropName(Name);
    W.WriteValue(vaBinary);
    const int32_t n = int32_t(data.Size());
    W.Write(&n, 4);
    W.Write(data.Memory(), n);
}

inline QColor Rgb(TColor C) {
    return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
}

} // namespace pemtrix::test
