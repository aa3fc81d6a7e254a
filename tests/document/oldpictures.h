// Pictures in the forms of the older versions' streams: BMP payloads of the old bitmap class
// "TDIBitmap" as text-form binary values, test patterns, and the pixels a picture holds.
#pragma once
#include "platform/formats/Graphic.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <string>

namespace pemtrix::test {

// The BMP file of Img.
inline std::string BmpBytes(const QImage& Img) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    Img.save(&buf, "BMP");
    return bytes.toStdString();
}

// Hex of a BMP file of Img, as the text form writes binary data.
inline std::string BmpHex(const QImage& Img) {
    return QByteArray::fromStdString(BmpBytes(Img)).toHex().toUpper().toStdString();
}

// Picture data of a "TDIBitmap" in text form: the class name, then the BMP file without a count.
inline std::string DibData(const QImage& Img) {
    return "{09" + QByteArray("TDIBitmap").toHex().toUpper().toStdString() + BmpHex(Img) + "}";
}

// The same picture data as bytes.
inline std::string DibBytes(const QImage& Img) {
    return "\x09TDIBitmap" + BmpBytes(Img);
}

inline QImage Pattern(int W, int H, QRgb A, QRgb B) {
    QImage img(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) img.setPixel(x, y, (x + y) % 2 ? A : B);
    return img;
}

inline QImage Pixels(TPicture* P) {
    EXPECT_TRUE(P->Graphic());
    if (!P->Graphic()) return {};
    return P->Graphic()->ToImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace pemtrix::test
