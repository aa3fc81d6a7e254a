// Photos for the thumbnail benchmarks: distinct renders (gradients at an angle of their own, rings
// about a centre, noisy checkerboards) written once as JPEG files at quality 90 and hard-linked
// under as many names as a benchmark browses, kept in a temporary folder between runs.
#pragma once
#include "platform/formats/JpegImage.h"
#include "platform/graphics/Bitmap.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

// Render K (0, 1, 2, ...) at W x H into B (24 bits).
inline void RenderPhoto(pemtrix::TBitmap& B, int K, int W, int H) {
    B.NewImage(pemtrix::pf24bit, W, H);
    uint32_t Noise = 977u * uint32_t(K + 1);
    const double A = K * 0.7, Cx = W * (0.3 + 0.05 * (K % 4)), Cy = H * 0.45;
    for (int Y = 0; Y < H; ++Y) {
        uint8_t* Row = B.ScanLine(Y);
        for (int X = 0; X < W; ++X) {
            int R, G, Bl;
            switch (K % 3) {
            case 0: { // a gradient at an angle of its own
                const double T = (X * std::cos(A) + Y * std::sin(A)) / (W + H);
                R = int(255 * T) & 255, G = int(180 * (1 - T)) & 255, Bl = (K * 37 + X / 16) & 255;
                break;
            }
            case 1: { // rings about a centre
                const double D = std::hypot(X - Cx, Y - Cy);
                const int V = int(127 + 127 * std::sin(D / (20 + K)));
                R = V, G = (V + K * 40) & 255, Bl = 255 - V;
                break;
            }
            default: { // a noisy checkerboard
                Noise = Noise * 1664525u + 1013904223u;
                const int Square = ((X / (60 + K * 4)) + (Y / (60 + K * 4))) & 1;
                const int N = int(Noise >> 27);
                R = Square ? 200 + N : 40 + N, G = Square ? 120 + N : 80 + 2 * N, Bl = (K * 15 + N * 3) & 255;
            }
            }
            Row[3 * X] = uint8_t(Bl), Row[3 * X + 1] = uint8_t(G), Row[3 * X + 2] = uint8_t(R);
        }
    }
}

// Renders renders of W x H as Root/r<K>.jpg (odd ones turned to H x W when Portrait), then Files
// names Root/photos/p0000.jpg ... each linked to render (index mod Renders). Existing files stay.
inline std::vector<std::string> MakePhotos(const std::string& Root, int Renders, int Files, int W, int H,
                                           bool Portrait) {
    namespace fs = std::filesystem;
    fs::create_directories(Root + "/photos");
    for (int K = 0; K < Renders; ++K) {
        const std::string R = Root + "/r" + std::to_string(K) + ".jpg";
        if (fs::exists(R)) continue;
        pemtrix::TBitmap B;
        const bool Turned = Portrait && K % 2 == 1;
        RenderPhoto(B, K, Turned ? H : W, Turned ? W : H);
        const auto Bytes = pemtrix::EncodeJPEG(B, 90, false, false);
        std::ofstream(R, std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()), long(Bytes.size()));
    }
    std::vector<std::string> Out;
    for (int I = 0; I < Files; ++I) {
        char Name[32];
        std::snprintf(Name, sizeof Name, "/photos/p%04d.jpg", I);
        const std::string P = Root + Name;
        if (!fs::exists(P)) fs::create_hard_link(Root + "/r" + std::to_string(I % Renders) + ".jpg", P);
        Out.push_back(P);
    }
    return Out;
}

} // namespace bench
