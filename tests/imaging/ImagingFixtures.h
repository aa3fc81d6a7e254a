// Shared helpers of the imaging tests: files, outside tools, BMP building and pixel comparison.
#pragma once
#include "TestFiles.h"
#include "platform/graphics/Bitmap.h"
#include "platform/streaming/Classes.h"
#include "platform/streaming/ComponentStream.h"
#include "tests/testsupport.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace pemtrix::test {

inline int Shell(const std::string& cmd) {
    return std::system(cmd.c_str());
}

inline void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
}

// 0x00RRGGBB pixels, row by row from the top.
struct Pixels {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Rgb;
    bool operator==(const Pixels&) const = default;
};

// A test picture with distinct colours, written as a binary PPM.
inline Pixels Pattern(int w, int h) {
    Pixels p{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.Rgb.push_back(uint32_t((x * 41 + y * 7) % 256) << 16 | uint32_t((y * 53 + 11) % 256) << 8 |
                            uint32_t((x * y * 13 + 5) % 256));
    return p;
}

inline void WritePpm(const std::string& path, const Pixels& p) {
    std::ostringstream head;
    head << "P6\n" << p.Width << " " << p.Height << "\n255\n";
    std::string s = head.str();
    Bytes b(s.begin(), s.end());
    for (uint32_t c : p.Rgb) {
        b.push_back(uint8_t(c >> 16));
        b.push_back(uint8_t(c >> 8));
        b.push_back(uint8_t(c));
    }
    WriteFile(path, b);
}

// A binary PPM as written by the outside tools (maxval 255, no comments).
inline Pixels ReadPpm(const std::string& path) {
    const Bytes b = ReadFile(path);
    Pixels p;
    size_t at = 0;
    auto number = [&]() {
        while (at < b.size() && (b[at] == ' ' || b[at] == '\n' || b[at] == '\r' || b[at] == '\t')) ++at;
        int v = 0;
        while (at < b.size() && b[at] >= '0' && b[at] <= '9') v = v * 10 + (b[at++] - '0');
        return v;
    };
    if (b.size() < 2 || b[0] != 'P' || b[1] != '6') return p;
    at = 2;
    p.Width = number();
    p.Height = number();
    number();
    ++at;
    for (size_t i = 0; i < size_t(p.Width) * p.Height && at + 2 < b.size() + 0; ++i, at += 3)
        p.Rgb.push_back(uint32_t(b[at]) << 16 | uint32_t(b[at + 1]) << 8 | b[at + 2]);
    return p;
}

inline void PrintTo(const Pixels& p, std::ostream* os) {
    *os << p.Width << "x" << p.Height << " {";
    for (size_t i = 0; i < p.Rgb.size() && i < 8; ++i) *os << std::hex << p.Rgb[i] << std::dec << " ";
    *os << "...}";
}

inline Pixels PixelsOf(const TBitmap& bitmap) {
    Pixels p{bitmap.Width(), bitmap.Height(), {}};
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) {
            const uint32_t c = uint32_t(bitmap.Pixel(x, y)); // 0x00BBGGRR
            p.Rgb.push_back((c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF));
        }
    return p;
}

// A BMP file with an info header, built by hand: bottom-up unless TopDown.
inline Bytes MakeBmp(int w, int h, int bits, const std::vector<TRGBQuad>& table, const Bytes& rowsBottomUp,
                     uint32_t compression = BI_RGB, const Bytes& masks = {}, bool topDown = false) {
    Bytes b{'B', 'M'};
    const uint32_t header = 40 + uint32_t(masks.size()) + 4 * uint32_t(table.size());
    Le32(b, 14 + header + uint32_t(rowsBottomUp.size()));
    Le32(b, 0);
    Le32(b, 14 + header);
    Le32(b, 40);
    Le32(b, uint32_t(w));
    Le32(b, uint32_t(topDown ? -h : h));
    Le16(b, 1);
    Le16(b, uint16_t(bits));
    Le32(b, compression);
    Le32(b, uint32_t(rowsBottomUp.size()));
    Le32(b, 2835);
    Le32(b, 2835);
    Le32(b, uint32_t(table.size()));
    Le32(b, 0);
    b.insert(b.end(), masks.begin(), masks.end());
    for (const auto& q : table) {
        b.push_back(q.rgbBlue);
        b.push_back(q.rgbGreen);
        b.push_back(q.rgbRed);
        b.push_back(0);
    }
    b.insert(b.end(), rowsBottomUp.begin(), rowsBottomUp.end());
    return b;
}

// A 24-bit BMP of the pixels.
inline Bytes Bmp24(const Pixels& p) {
    Bytes rows;
    const int stride = (p.Width * 3 + 3) / 4 * 4;
    for (int y = p.Height - 1; y >= 0; --y) {
        for (int x = 0; x < p.Width; ++x) {
            const uint32_t c = p.Rgb[size_t(y * p.Width + x)];
            rows.push_back(uint8_t(c));
            rows.push_back(uint8_t(c >> 8));
            rows.push_back(uint8_t(c >> 16));
        }
        for (int k = p.Width * 3; k < stride; ++k) rows.push_back(0);
    }
    return MakeBmp(p.Width, p.Height, 24, {}, rows);
}

inline void Put(TMemoryStream& s, const Bytes& b) {
    s.Clear();
    s.WriteBuffer(b.data(), int64_t(b.size()));
    s.SetPosition(0);
}

// A component stream of one unnamed component of the class with one integer property, as a
// hand-made document may hold it (any value the format can carry); the position is left at 0.
inline void PutIntProperty(TMemoryStream& s, const std::string& className, const std::string& name,
                           int64_t value) {
    s.Clear();
    {
        TWriter w(&s);
        w.WriteSignature();
        w.WriteStr(className);
        w.WriteStr("");
        w.WritePropName(name);
        w.WriteInteger(value);
        w.WriteListEnd(); // properties
        w.WriteListEnd(); // children
        w.FlushBuffer();
    }
    s.SetPosition(0);
}

} // namespace pemtrix::test
