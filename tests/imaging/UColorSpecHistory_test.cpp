#include "imaging/RegisterImaging.h"
#include "imaging/UColorSpecHistory.h"
#include "imaging/UMaskedImage.h"
#include "platform/formats/PngImage.h"
#include "platform/storage/CompoundFile.h"
#include "platform/streaming/ComponentStream.h"
#include "tests/imaging/TestFiles.h"
#include "tests/testsupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

using namespace pemtrix;
namespace fs = std::filesystem;

namespace {

std::unique_ptr<TColorSpec> Solid(TColor C) {
    auto F = std::make_unique<TColorSpec>();
    F->SetColor(C);
    return F;
}

std::unique_ptr<TColorSpec> Gradient(TColor A, TColor B, int Angle) {
    auto F = std::make_unique<TColorSpec>();
    F->SetKind(cskGradation);
    F->SetGradColNum(2);
    F->SetGradColor(0, A);
    F->SetGradColor(1, B);
    F->SetGradAngle(Angle);
    return F;
}

// A picture fill of a W x H noisy picture; Odd changes one pixel that a 48 x 48 preview never
// samples.
std::unique_ptr<TColorSpec> Picture(int W, int H, uint32_t Seed, bool Odd = false) {
    auto F = std::make_unique<TColorSpec>();
    TSafetyBitmap B;
    B.NewImage(pf24bit, W, H);
    uint32_t R = Seed;
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < 3 * W; ++X) B.ScanLine(Y)[X] = uint8_t((R = R * 1664525u + 1013904223u) >> 24);
    if (Odd) B.ScanLine(1)[4] ^= 0xFF;
    F->ImageData()->Picture()->SetGraphic(&B);
    F->SetKind(cskBitmap);
    return F;
}

// The fold the key used to be: each 32-bit word shifted in, so only the last 256 bytes count.
int64_t OldFold(const std::string& Bytes) {
    uint64_t Acc = 0;
    for (size_t I = 0; I + 4 <= Bytes.size(); I += 4) {
        const uint32_t W = uint32_t(uint8_t(Bytes[I])) | uint32_t(uint8_t(Bytes[I + 1])) << 8 |
                           uint32_t(uint8_t(Bytes[I + 2])) << 16 | uint32_t(uint8_t(Bytes[I + 3])) << 24;
        Acc = (Acc << 1) ^ uint64_t(int64_t(int32_t(W)));
    }
    return int64_t(Acc);
}

std::string Key(TColorSpec* F) {
    TPicture P;
    MakeColorSpecPreview(F, &P);
    return ColorSpecHistoryKey(F, &P);
}

// The history's streams as gsf lists them (an empty storage shows as a file; it is left out).
std::string GsfStreams(const std::string& File) {
    int Status = 0;
    std::istringstream In(test::CommandOutput("gsf list " + File, &Status));
    EXPECT_EQ(Status, 0);
    std::string Out;
    for (std::string L; std::getline(In, L);) {
        std::istringstream W(L);
        std::vector<std::string> T;
        for (std::string X; W >> X;) T.push_back(X);
        if (T.size() >= 3 && T[0] == "f" && T.back().find('/') != std::string::npos) Out += T.back() + " ";
    }
    return Out;
}

// The bytes a fill is written as, to compare fills.
std::string Stream(TColorSpec* F) {
    TColorSpecWrapper W;
    W.SetColorSpecObject(F);
    TMemoryStream M;
    WriteComponent(&M, &W);
    return std::string(static_cast<const char*>(M.Memory()), size_t(M.Size()));
}

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterImaging();
        Dir = test::ScratchDir();
        File = Dir + "/user/prefs/ColorSpec.hst";
        History.SetFilename(File);
    }
    std::string Dir, File;
    TColorSpecHistory History;
};

} // namespace

TEST_F(HistoryTest, AddMovesListedFillsUpAndTrimsToTheLimit) {
    // Reading never creates the file or its folders.
    EXPECT_EQ(History.GetCount(), 0);
    TPicture Preview;
    History.GetPreview(0, &Preview);
    EXPECT_EQ(Preview.Graphic(), nullptr);
    TColorSpec Fill;
    EXPECT_ANY_THROW(History.LoadItem(0, &Fill));
    EXPECT_FALSE(fs::exists(Dir + "/user"));

    std::vector<std::unique_ptr<TColorSpec>> Fills;
    for (int I = 0; I < 11; ++I) Fills.push_back(Solid(TColor(0x102030 + I * 0x0A0B0C)));
    History.Add(Fills[0].get());
    EXPECT_TRUE(fs::exists(File)) << "the first Add makes the file and its folders";
    for (int I = 1; I < 10; ++I) History.Add(Fills[size_t(I)].get());
    EXPECT_EQ(History.GetCount(), 10);

    // The same fill again: one entry, moved to the top, its stored fill not written again (a
    // changed colour planted in the stored stream stays).
    {
        auto R = CfStorage::OpenFile(File, CfAccess::ReadWrite);
        auto S = R->OpenStorage("ColorSpec")->OpenStream(Key(Fills[4].get()), CfAccess::ReadWrite);
        std::string B(S->Size(), '\0');
        S->Read(B.data(), int64_t(B.size()));
        const std::string Old = Stream(Fills[4].get()), New = Stream(Solid(0x777777).get());
        ASSERT_NE(B.find(Old.substr(4)), std::string::npos);
        B.replace(B.find(Old.substr(4)), Old.size() - 4, New.substr(4));
        S->Seek(0, CfOrigin::Beginning);
        S->Write(B.data(), int64_t(B.size()));
        R->Commit();
    }
    History.Add(Fills[4].get());
    EXPECT_EQ(History.GetCount(), 10);
    History.LoadItem(0, &Fill);
    EXPECT_EQ(Fill.Color(), TColor(0x777777));
    History.LoadItem(1, &Fill);
    EXPECT_EQ(Fill.Color(), Fills[9]->Color());

    // The eleventh distinct fill: the oldest goes with its preview.
    const std::string Oldest = Key(Fills[0].get());
    ASSERT_NE(GsfStreams(File).find("Preview/" + Oldest), std::string::npos);
    History.Add(Fills[10].get());
    EXPECT_EQ(History.GetCount(), 10);
    const std::string Streams = GsfStreams(File);
    EXPECT_EQ(Streams.find(Oldest), std::string::npos) << Streams;
    EXPECT_NE(Streams.find("ColorSpec/NameList"), std::string::npos);
    EXPECT_NE(Streams.find("ColorSpec/" + Key(Fills[10].get())), std::string::npos);
    EXPECT_NE(Streams.find("Preview/" + Key(Fills[10].get())), std::string::npos);

    // A lower limit trims at the next Add only; below 0 counts as 0.
    History.SetLimit(3);
    EXPECT_EQ(History.GetCount(), 10);
    History.Add(Fills[10].get());
    EXPECT_EQ(History.GetCount(), 3);
    const std::string Trimmed = GsfStreams(File);
    EXPECT_EQ(std::count(Trimmed.begin(), Trimmed.end(), ' '), 7) << Trimmed;
    History.SetLimit(-4);
    History.Add(Fills[2].get());
    EXPECT_EQ(History.GetCount(), 0);
    EXPECT_EQ(GsfStreams(File), "ColorSpec/NameList ");

    History.Clear();
    EXPECT_FALSE(fs::exists(File));
}

// Fills that only the old fold took for one (they share a preview, and differ only further than
// 256 bytes from the end) keep two entries; fills that differ only in pixels the preview does not
// show are one, as the key leaves the picture out.
TEST_F(HistoryTest, KeysTellFillsApartBeyondTheirPreviews) {
    auto A = Picture(64, 64, 7), B = Picture(64, 64, 7);
    A->SetStyle(TBrushStyle::bsFDiagonal); // a picture fill paints no hatch
    B->SetStyle(TBrushStyle::bsBDiagonal);
    TPicture PA, PB;
    MakeColorSpecPreview(A.get(), &PA);
    MakeColorSpecPreview(B.get(), &PB);
    const std::string BytesA = ColorSpecHistoryKeyBytes(A.get(), &PA),
                      BytesB = ColorSpecHistoryKeyBytes(B.get(), &PB);
    ASSERT_NE(BytesA, BytesB);
    ASSERT_EQ(OldFold(BytesA), OldFold(BytesB)) << "the pair collides under the old fold";
    EXPECT_NE(Key(A.get()), Key(B.get()));
    History.Add(A.get());
    History.Add(B.get());
    EXPECT_EQ(History.GetCount(), 2);
    TColorSpec Fill;
    History.LoadItem(1, &Fill);
    EXPECT_EQ(Fill.Style(), TBrushStyle::bsFDiagonal);
    EXPECT_EQ(Stream(&Fill), Stream(A.get())) << "the stored fill keeps its picture";

    auto C = Picture(480, 480, 9), D = Picture(480, 480, 9, true);
    TPicture PC, PD;
    MakeColorSpecPreview(C.get(), &PC);
    MakeColorSpecPreview(D.get(), &PD);
    ASSERT_EQ(static_cast<TPNGImage*>(PC.Graphic())->Image(), static_cast<TPNGImage*>(PD.Graphic())->Image());
    ASSERT_NE(Stream(C.get()), Stream(D.get()));
    EXPECT_EQ(Key(C.get()), Key(D.get()));
    History.Add(C.get());
    History.Add(D.get());
    EXPECT_EQ(History.GetCount(), 3);

    // The key is the first 8 bytes of the SHA-256, little-endian, signed, as Python has it.
    const std::string Path = Dir + "/key.bin";
    test::WriteFile(Path, test::Bytes(BytesA.begin(), BytesA.end()));
    int Status = 0;
    const std::string Py =
        test::CommandOutput("/usr/bin/python3 -c \"import hashlib,sys; d=open(sys.argv[1],'rb').read(); "
                            "print(int.from_bytes(hashlib.sha256(d).digest()[:8],'little',signed=True))\" " +
                                Path,
                            &Status);
    EXPECT_EQ(Status, 0);
    EXPECT_EQ(Py, Key(A.get()) + "\n");
}

// Entries read back as the fills they were; an entry that is not a wrapper of a fill, or holds
// components, is refused and the fill is left alone.
TEST_F(HistoryTest, LoadItemReadsOnlyWrappedFills) {
    auto G = Gradient(0x0000FF, 0x00FF00, 45);
    auto P = Picture(20, 10, 3);
    History.Add(G.get());
    History.Add(P.get());
    TColorSpec Fill;
    History.LoadItem(1, &Fill);
    EXPECT_EQ(Stream(&Fill), Stream(G.get()));
    History.LoadItem(0, &Fill);
    EXPECT_EQ(Stream(&Fill), Stream(P.get()));

    auto Plant = [&](const std::string& Bytes) {
        auto R = CfStorage::OpenFile(File, CfAccess::ReadWrite);
        auto S = R->OpenStorage("ColorSpec")->CreateStream(Key(G.get()));
        S->Write(Bytes.data(), int64_t(Bytes.size()));
        R->Commit();
    };
    auto Resource = [](TComponent* C, const std::string& Name) {
        TMemoryStream M;
        WriteComponentRes(&M, Name, C);
        return std::string(static_cast<const char*>(M.Memory()), size_t(M.Size()));
    };
    // Another component class under the wrapper's resource name.
    TColorSpecHistory Other;
    Other.SetName("Other");
    Plant(Resource(&Other, "TColorSpecWrapper"));
    auto Before = Stream(&Fill);
    EXPECT_THROW(History.LoadItem(1, &Fill), EReadError);
    EXPECT_EQ(Stream(&Fill), Before);
    // A wrapper with a component inside: the one-component resource written out by hand.
    {
        auto Short = [](const std::string& T) { return std::string(1, char(T.size())) + T; };
        const std::string Data = "TPF0" + Short("TColorSpecWrapper") + Short("") + std::string(1, '\0') +
                                 Short("TColorSpecWrapper") + Short("Inner") + std::string(2, '\0') +
                                 std::string(1, '\0');
        std::string Res =
            "\xFF\x0A" + std::string(1, '\0') + "TCOLORSPECWRAPPER" + std::string(1, '\0') + "\x30\x10";
        for (int I = 0; I < 4; ++I) Res += char(Data.size() >> (8 * I));
        Plant(Res + Data);
    }
    EXPECT_THROW(History.LoadItem(1, &Fill), EReadError);
    EXPECT_EQ(Stream(&Fill), Before);
    // Cut short.
    Plant(Resource(&Other, "TColorSpecWrapper").substr(0, 30));
    EXPECT_ANY_THROW(History.LoadItem(1, &Fill));
    EXPECT_EQ(Stream(&Fill), Before);
}

// A damaged history reads as empty; the next Add moves it aside and starts a new one.
TEST_F(HistoryTest, ADamagedHistoryIsMovedAsideByAdd) {
    auto F = Solid(0x123456);
    struct Case {
        const char* What;
        std::function<void()> Make;
    } Cases[] = {
        {"not a compound file", [&] { test::WriteFile(File, test::Bytes(1000, 0x41)); }},
        {"a list too short",
         [&] {
             auto R = CfStorage::CreateFile(File);
             R->CreateStorage("ColorSpec")->CreateStream("NameList")->Write("\1\0", 2);
         }},
        {"a list naming elsewhere",
         [&] {
             auto R = CfStorage::CreateFile(File);
             const std::string L = std::string(4, '\0') + "..\\..\\Preview\r\n";
             R->CreateStorage("ColorSpec")->CreateStream("NameList")->Write(L.data(), int64_t(L.size()));
         }},
    };
    for (const Case& C : Cases) {
        fs::remove(File + ".damaged");
        fs::create_directories(fs::path(File).parent_path());
        C.Make();
        const auto Damaged = test::ReadFile(File);
        EXPECT_EQ(History.GetCount(), 0) << C.What;
        History.Add(F.get());
        EXPECT_EQ(History.GetCount(), 1) << C.What;
        EXPECT_EQ(test::ReadFile(File + ".damaged"), Damaged) << C.What;
    }
}

// Previews are plain PNG files that pngfix passes: level-9 zlib streams, and only the header,
// image data and end chunks (no time chunk, so the same fill always gives the same bytes).
TEST_F(HistoryTest, PreviewsPassPngfix) {
    std::vector<std::unique_ptr<TColorSpec>> Fills;
    Fills.push_back(Solid(0x3366CC));
    Fills.push_back(Gradient(0xFF0000, 0x00FFFF, 30));
    Fills.push_back(Picture(90, 60, 5));
    {
        auto Hatched = Solid(0x008000);
        Hatched->SetStyle(TBrushStyle::bsDiagCross);
        Fills.push_back(std::move(Hatched));
    }
    for (auto& F : Fills) History.Add(F.get());
    for (int I = 0; I < History.GetCount(); ++I) {
        TPicture P;
        History.GetPreview(I, &P);
        auto* Png = dynamic_cast<TPNGImage*>(P.Graphic());
        ASSERT_TRUE(Png) << I;
        EXPECT_EQ(Png->Width(), 48);
        EXPECT_EQ(Png->Height(), 48);
        const std::string Path = Dir + "/preview" + std::to_string(I) + ".png";
        Png->SaveToFile(Path);
        int Status = 0;
        const std::string Out = test::CommandOutput("pngfix " + Path, &Status);
        EXPECT_EQ(Status, 0) << Out;
        EXPECT_NE(Out.find("IDAT OK  maximum"), std::string::npos) << Out;
        const auto B = test::ReadFile(Path);
        std::string Chunks;
        for (size_t At = 8; At + 8 <= B.size();) {
            const size_t Len =
                size_t(B[At]) << 24 | size_t(B[At + 1]) << 16 | size_t(B[At + 2]) << 8 | B[At + 3];
            Chunks += std::string(B.begin() + long(At) + 4, B.begin() + long(At) + 8) + " ";
            At += 12 + Len;
        }
        EXPECT_EQ(Chunks, "IHDR IDAT IEND ") << I;
        TPicture Again;
        MakeColorSpecPreview(Fills[Fills.size() - 1 - size_t(I)].get(), &Again);
        Again.Graphic()->SaveToFile(Path + ".again");
        EXPECT_EQ(test::ReadFile(Path + ".again"), B) << I;
    }
}
