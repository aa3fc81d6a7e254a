// Helpers of the picture tests: running the outside tools, reading their PPM/PGM/raw output, and
// making reference pictures.
#pragma once
#include "platform/graphics/Bitmap.h"
#include "platform/streaming/Classes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace pemtrix::test {

using Bytes = std::vector<uint8_t>;

// Runs a shell command and answers its standard output; throws when it fails.
inline Bytes RunTool(const std::string& command) {
    // Error output is dropped and only standard output is returned. In a chain such as "cd dir &&
    // convert ..." the redirection applies to the last command alone.
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    // Null means that the pipe or process could not be made. A command the shell cannot find shows
    // up later, in the exit status.
    if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
    Bytes out;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.insert(out.end(), buffer, buffer + n);
    // The pipe is read to its end before closing, so the tool is not cut off while writing. Any
    // nonzero status counts as failure, including -1 from pclose itself.
    if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
    return out;
}

inline Bytes ReadFileBytes(const std::string& path) {
    // A file that cannot be opened gives an empty result, not an exception.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary);
    // The stream is flushed and closed when the function returns, so a tool started afterwards
    // reads the complete file.
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// A decoded picture: Channels bytes per pixel (1 grey, 3 RGB, 4 RGBA), rows top first.
struct RawPicture {
    int Width = 0, Height = 0, Channels = 3;
    Bytes Pixels;
    // Rows are packed without padding. With a width of 37 and 3 channels, pixel (2, 1) starts at
    // byte (37 + 2) * 3 = 117. Coordinates are not checked.
    const uint8_t* At(int x, int y) const { return &Pixels[(size_t(y) * Width + x) * Channels]; }
};

// Binary PPM (P6) or PGM (P5) with maxval 255.
inline RawPicture ParsePNM(const Bytes& data) {
    RawPicture p;
    size_t pos = 0;
    // Skips white space and comments, then collects characters up to the next white space and
    // leaves pos on it. At the end of the data it answers an empty string, on which std::stoi
    // throws.
    auto token = [&]() {
        while (pos < data.size() && (isspace(data[pos]) || data[pos] == '#')) {
            if (data[pos] == '#')
                while (pos < data.size() && data[pos] != '\n') ++pos;
            else
                ++pos;
        }
        std::string t;
        while (pos < data.size() && !isspace(data[pos])) t += char(data[pos++]);
        return t;
    };
    std::string magic = token();
    if (magic != "P6" && magic != "P5") throw std::runtime_error("not a binary PNM");
    p.Channels = magic == "P6" ? 3 : 1;
    p.Width = std::stoi(token());
    p.Height = std::stoi(token());
    if (std::stoi(token()) != 255) throw std::runtime_error("maxval must be 255");
    // Exactly one white space byte separates maxval from the pixels. Skipping more would eat
    // pixels whose value happens to be that of a space or newline.
    ++pos;
    p.Pixels.assign(data.begin() + long(pos), data.end());
    // Surplus bytes are refused too, since the sizes must match exactly.
    if (p.Pixels.size() != size_t(p.Width) * p.Height * p.Channels) throw std::runtime_error("short PNM");
    return p;
}

inline Bytes MakePPM(const RawPicture& p) {
    // The header cannot describe alpha, so the picture must have 1 or 3 channels. The default
    // gradient gives "P6 37 23 255" and one newline.
    std::string head = (p.Channels == 1 ? "P5 " : "P6 ") + std::to_string(p.Width) + " " +
                       std::to_string(p.Height) + " 255\n";
    Bytes out(head.begin(), head.end());
    out.insert(out.end(), p.Pixels.begin(), p.Pixels.end());
    return out;
}

// A picture whose every pixel differs from its neighbours, of an odd width so rows need padding.
inline RawPicture GradientPicture(int width = 37, int height = 23) {
    RawPicture p;
    p.Width = width;
    p.Height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The casts keep the low 8 bits: at (36, 22) the channels are 252, 242 and 792 - 768 =
            // 24. A row takes 111 bytes, which a bitmap pads to 112.
            p.Pixels.push_back(uint8_t(x * 7));
            p.Pixels.push_back(uint8_t(y * 11));
            p.Pixels.push_back(uint8_t(x * y));
        }
    return p;
}

// A picture of a few distinct colours (exact in any palette format), stripes in both directions.
inline RawPicture FewColourPicture(int colours, int width = 37, int height = 23) {
    RawPicture p;
    p.Width = width;
    p.Height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Bands are 3 pixels wide and 2 high. At (7, 3) with 6 colours the index is 2 + 1 = 3,
            // giving (121, 17, 186). Index 0 is (10, 0, 255), and colours must not be zero.
            int i = (x / 3 + y / 2) % colours;
            p.Pixels.push_back(uint8_t(i * 37 + 10));
            p.Pixels.push_back(uint8_t(i * 91));
            p.Pixels.push_back(uint8_t(255 - i * 23));
        }
    return p;
}

inline void FillBitmap(TBitmap& b, const RawPicture& p) {
    b.NewImage(pf24bit, p.Width, p.Height);
    for (int y = 0; y < p.Height; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < p.Width; ++x) {
            const uint8_t* s = p.At(x, y);
            // Bitmap rows hold blue first while the picture holds red first. The source needs at
            // least 3 channels, as a grey one has no s[1] or s[2].
            row[3 * x] = s[2];
            row[3 * x + 1] = s[1];
            row[3 * x + 2] = s[0];
        }
    }
}

// Compares every pixel of a bitmap with an RGB (or grey) picture within Tolerance per channel.
inline ::testing::AssertionResult SamePixels(TBitmap& bitmap, const RawPicture& expected, int tolerance = 0) {
    // Checked before any pixel is read, because At() would index outside the expected picture if
    // the sizes differed.
    if (bitmap.Width() != expected.Width || bitmap.Height() != expected.Height)
        return ::testing::AssertionFailure() << "size " << bitmap.Width() << "x" << bitmap.Height()
                                             << " expected " << expected.Width << "x" << expected.Height;
    for (int y = 0; y < expected.Height; ++y)
        for (int x = 0; x < expected.Width; ++x) {
            TColor c = bitmap.Pixel(x, y);
            // TColor keeps red in the low byte: 0xFF000A splits into red 10, green 0, blue 255.
            int got[3] = {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF};
            const uint8_t* e = expected.At(x, y);
            for (int i = 0; i < 3; ++i) {
                // A grey picture has one byte per pixel, which all three channels of the bitmap
                // have to match.
                int want = expected.Channels == 1 ? e[0] : e[i];
                if (std::abs(got[i] - want) > tolerance)
                    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") channel " << i
                                                         << " is " << got[i] << ", expected " << want;
            }
        }
    return ::testing::AssertionSuccess();
}

inline void LoadBytes(TGraphic& graphic, const Bytes& data) {
    TCustomMemoryStream stream(data.data(), int64_t(data.size()));
    // Exceptions from the loader pass through to the caller; the tests of broken files rely on
    // that.
    graphic.LoadFromStream(&stream);
}

inline Bytes SaveBytes(TGraphic& graphic) {
    TMemoryStream stream;
    graphic.SaveToStream(&stream);
    const uint8_t* p = static_cast<const uint8_t*>(stream.Memory());
    // Takes the whole stream by its size, so the position left after saving does not matter, and
    // copies the bytes before the stream is destroyed.
    return Bytes(p, p + stream.Size());
}

} // namespace pemtrix::test
