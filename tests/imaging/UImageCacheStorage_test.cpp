#include "framework/UAppFrame.h"
#include "framework/UNotify.h"
#include "framework/USupportUtil.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UImageCacheService.h"
#include "imaging/UImageCacheStorage.h"
#include "platform/formats/JpegImage.h"
#include "platform/formats/PngImage.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DecodeControl.h"
#include "platform/storage/CompoundFileError.h"
#include "tests/imaging/TestFiles.h"
#include "tests/testsupport.h"

#include <QByteArray>
#include <QDir>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <zlib.h>

using namespace pemtrix;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kMiB = 1048576;

std::string Shell(const std::string& Cmd) {
    int Status = 0;
    std::string Out = test::CommandOutput(Cmd, &Status);
    EXPECT_EQ(Status, 0) << Cmd << "\n" << Out;
    return Out;
}

// A 24-bit picture: a gradient with a colour of its own, noise where Noise is set.
void FillBitmap(TBitmap& B, int W, int H, uint32_t Seed, bool Noise) {
    B.NewImage(pf24bit, W, H);
    uint32_t R = Seed * 2654435761u + 1;
    for (int Y = 0; Y < H; ++Y) {
        uint8_t* Row = B.ScanLine(Y);
        for (int X = 0; X < W; ++X) {
            if (Noise) R = R * 1664525u + 1013904223u;
            Row[3 * X] = uint8_t(Seed * 40 + X * 255 / W + (Noise ? (R >> 24) % 64 : 0));
            Row[3 * X + 1] = uint8_t(Seed * 90 + Y * 255 / H);
            Row[3 * X + 2] = uint8_t(Seed * 17 + (X + Y) % 200);
        }
    }
}

// With PadTo, zero bytes after the end marker (which readers ignore) give the file that size.
void WriteJpeg(const std::string& Path, int W, int H, uint32_t Seed, bool Noise = false, size_t PadTo = 0) {
    TBitmap B;
    FillBitmap(B, W, H, Seed, Noise);
    auto Bytes = EncodeJPEG(B, 90, false, false);
    if (PadTo) {
        ASSERT_LE(Bytes.size(), PadTo);
        Bytes.resize(PadTo, 0);
    }
    test::WriteFile(Path, Bytes);
}

// A thumbnail-like JPEG image in a picture.
std::unique_ptr<TPictureEx> JpegPicture(int W, int H, uint32_t Seed, bool Noise = false) {
    TBitmap B;
    FillBitmap(B, W, H, Seed, Noise);
    TJPEGImage J;
    J.Assign(&B);
    J.Compress();
    auto P = std::make_unique<TPictureEx>();
    P->Assign(&J);
    return P;
}

void SetMTime(const std::string& Path, int64_t Sec, long Nsec) {
    timespec T[2] = {{time_t(Sec), Nsec}, {time_t(Sec), Nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), T, 0), 0) << Path;
}

// The colour in the middle of a picture, as 0xRRGGBB.
uint32_t MiddleColour(TPicture* P) {
    QImage I = P->Graphic()->ToImage();
    return I.pixel(I.width() / 2, I.height() / 2) & 0xFFFFFF;
}

bool Near(uint32_t A, uint32_t B, int Tolerance = 24) {
    for (int S = 0; S < 24; S += 8)
        if (std::abs(int((A >> S) & 0xFF) - int((B >> S) & 0xFF)) > Tolerance) return false;
    return true;
}

// The bytes of the entry stream at an image's entry, or none.
std::optional<std::string> RawEntry(const std::string& CacheFile, const std::string& ImagePath) {
    auto R = CfStorage::OpenFile(CacheFile, CfAccess::Read, CfShare::DenyNone);
    std::shared_ptr<CfStorage> S = R;
    const auto E = EntryElements(ImagePath);
    try {
        for (size_t I = 0; I + 1 < E.size(); ++I) S = S->OpenStorage(E[I]);
        auto St = S->OpenStream(E.back(), CfAccess::Read);
        std::string B(St->Size(), '\0');
        St->Read(B.data(), int64_t(B.size()));
        return B;
    } catch (const EOleSysError&) {
        return std::nullopt;
    }
}

// The committed entry of an image read into Item, whoever holds the file; false when there is none.
bool StoredItem(const std::string& CacheFile, const std::string& ImagePath, TImageCacheItem& Item) {
    const auto Bytes = RawEntry(CacheFile, ImagePath);
    if (!Bytes) return false;
    TStringStream S(*Bytes);
    Item.LoadFromStream(&S);
    return true;
}

// Puts raw bytes at an image's entry (storages made on the way).
void PutRawEntry(CfStorage& Root, const std::string& ImagePath, const std::string& Bytes) {
    std::shared_ptr<CfStorage> S;
    const auto E = EntryElements(ImagePath);
    for (size_t I = 0; I + 1 < E.size(); ++I) {
        CfStorage& Parent = S ? *S : Root;
        try {
            S = Parent.OpenStorage(E[I]);
        } catch (const EOleSysError&) {
            S = Parent.CreateStorage(E[I]);
        }
    }
    (S ? *S : Root).CreateStream(E.back())->Write(Bytes.data(), int64_t(Bytes.size()));
}

std::string Le32(uint32_t V) {
    std::string S(4, '\0');
    for (int I = 0; I < 4; ++I) S[size_t(I)] = char(V >> (8 * I));
    return S;
}

std::string EntryHeader(int32_t State, uint32_t Size, int64_t Time) {
    return Le32(uint32_t(State)) + Le32(Size) + Le32(uint32_t(uint64_t(Time))) +
           Le32(uint32_t(uint64_t(Time) >> 32));
}

std::string PictureData(const std::string& ClassName, const std::string& Payload, int64_t CountDelta = 0) {
    return std::string(1, char(ClassName.size())) + ClassName +
           Le32(uint32_t(int64_t(Payload.size()) + CountDelta)) + Payload;
}

std::string SmallJpegBytes(uint32_t Seed) {
    TBitmap B;
    FillBitmap(B, 16, 12, Seed, false);
    auto J = EncodeJPEG(B, 90, false, false);
    return std::string(J.begin(), J.end());
}

// A scratch folder whose path elements are short enough to be cached (a test program's own
// scratch folder is named after the program, which is longer than an element may be).
std::string ShortScratch() {
    char Name[] = "/tmp/icXXXXXX";
    if (!::mkdtemp(Name)) return test::ScratchDir();
    return Name;
}

// A settings frame on private folders, so that the cache settings can be written.
class CacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterImaging();
        Root = ShortScratch();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Root + "/config"));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(Root + "/data"));
        Frame = std::make_unique<TAppFrame>();
        Frame->AssignStoredValues();
        Frame->Loaded();
        Images = Root + "/images";
        fs::create_directories(Images);
        CacheFile = Root + "/system/ImageCache.ic";
        fs::create_directories(Root + "/system");
    }
    void TearDown() override {
        Frame.reset();
        std::error_code Ec;
        fs::remove_all(Root, Ec);
    }

    std::string Root, Images, CacheFile;
    std::unique_ptr<TAppFrame> Frame;
};

} // namespace

TEST(ImageCacheEntry, EntryNames) {
    const std::string L31(31, 'x'), L32(32, 'x');
    struct Case {
        std::string Path, Entry;
    } Cases[] = {
        {"/home/u/Photos/a.jpg", "home\\u\\Photos\\a.jpg"},
        {"D:/a.jpg", "D?Drive\\a.jpg"}, // a file at the root of drive D
        {"/media/cd/D:/x.png", "media\\cd\\D?Drive\\x.png"},
        {"/srv/x:y:z.bmp", "srv\\x?Drivey?Drivez.bmp"},
        {"relative/b.jpg", "relative\\b.jpg"},
        {"/写真/春の花.jpg", "写真\\春の花.jpg"},
        {"/p/" + L31, "p\\" + L31},
        {"/p/" + std::string(10, 'y') + "あ" + std::string(20, 'z'),
         "p\\" + std::string(10, 'y') + "あ" + std::string(20, 'z')},
        // Never cached: names the storage cannot hold as they stand, or that would alias another.
        {"/p/" + L32, ""},
        {"/p/" + std::string(30, 'y') + "😀", ""}, // 32 UTF-16 characters
        {"/p/" + std::string(26, 'y') + ":", ""}, // 32 once ":" is spelt out
        {"/a\\b/c.jpg", ""},
        {"/a/b!.jpg", ""},
        {"/a//b.jpg", ""},
        {"/a/./b.jpg", ""},
        {"/a/../b.jpg", ""},
        {"/a/", ""},
        {"", ""},
        {"/", ""},
    };
    for (const Case& C : Cases) EXPECT_EQ(EntryName(C.Path), C.Entry) << C.Path;
}

// The stamp against Python's os.stat: size (low 32 bits) and nanosecond times, before and after
// 1970 and beyond 2038.
TEST(ImageCacheEntry, FileStampsMatchPython) {
    const std::string Dir = test::ScratchDir();
    struct Case {
        const char* Name;
        int64_t Sec;
        long Nsec;
        int64_t Size;
    } Cases[] = {
        {"epoch", 0, 0, 0},
        {"y2k", 946684799, 123456789, 12345},
        {"before1970", -86400 * 365 - 17, 999999999, 1},
        {"y2100", 4102444800LL, 1, 77},
        {"big", 1700000000, 250, (int64_t(1) << 32) + 5}, // a sparse file past 4 GiB
    };
    for (const Case& C : Cases) {
        const std::string P = Dir + "/" + C.Name;
        { std::ofstream(P, std::ios::binary); }
        fs::resize_file(P, uint64_t(C.Size));
        SetMTime(P, C.Sec, C.Nsec);
        const auto Stamp = ImageFileStamp(P);
        ASSERT_TRUE(Stamp) << C.Name;
        const std::string Py =
            Shell("/usr/bin/python3 -c \"import os,sys; s=os.stat(sys.argv[1]); "
                  "print(s.st_mtime_ns // 100 + 116444736000000000, s.st_size & 0xFFFFFFFF)\" " +
                  P);
        std::istringstream In(Py);
        int64_t Time = 0;
        uint32_t Size = 0;
        In >> Time >> Size;
        EXPECT_EQ(Stamp->Time, Time) << C.Name;
        EXPECT_EQ(Stamp->Size, Size) << C.Name;
    }
    EXPECT_FALSE(ImageFileStamp(Dir + "/missing"));
}

// The reader refuses entries that do not hold together; each leaves the file, and the next lookup
// makes the thumbnail again.
TEST_F(CacheTest, DamagedEntriesAreDeletedAndMadeAgain) {
    const std::string Jpeg = SmallJpegBytes(3);
    TBitmap B;
    FillBitmap(B, 8, 8, 1, false);
    TMemoryStream Bmp;
    B.SaveToStream(&Bmp);
    const std::string BmpBytes(static_cast<const char*>(Bmp.Memory()), size_t(Bmp.Size()));
    struct Case {
        const char* What;
        std::string Bytes;
    } Cases[] = {
        {"short header", EntryHeader(0, 1, 2).substr(0, 10)},
        {"negative state", EntryHeader(-1, 1, 2) + PictureData("TJPEGImage", Jpeg)},
        {"no picture data", EntryHeader(0, 1, 2)},
        {"class name past the end", EntryHeader(0, 1, 2) + std::string(1, char(200)) + "TJPEGImage"},
        {"a bitmap", EntryHeader(0, 1, 2) + PictureData("TBitmap", BmpBytes)},
        {"an unknown class", EntryHeader(0, 1, 2) + PictureData("TNoSuchGraphic", Jpeg)},
        {"count past the end", EntryHeader(0, 1, 2) + PictureData("TJPEGImage", Jpeg, 1)},
        {"bytes after the picture", EntryHeader(0, 1, 2) + PictureData("TJPEGImage", Jpeg, -1)},
        {"not a JPEG", EntryHeader(0, 1, 2) + PictureData("TJPEGImage", std::string(300, 'j'))},
        {"a huge stream",
         EntryHeader(0, 1, 2) + PictureData("TJPEGImage", std::string(size_t(17) << 20, 'j'))},
    };
    const std::string Image = Images + "/photo.jpg";
    WriteJpeg(Image, 320, 240, 5);
    for (const Case& C : Cases) {
        {
            auto R = CfStorage::CreateFile(CacheFile + ".raw");
            PutRawEntry(*R, Image, C.Bytes);
            R->Commit();
        }
        fs::create_directories(fs::path(CacheFile).parent_path());
        fs::rename(CacheFile + ".raw", CacheFile);
        {
            TImageCacheStorage Cache;
            Cache.Open(CacheFile, false);
            TImageCacheItem Item;
            Item.SetSize(99);
            EXPECT_THROW(Cache.LoadItem(Image, &Item), Exception) << C.What;
        }
        EXPECT_FALSE(RawEntry(CacheFile, Image)) << C.What << ": the damaged entry is deleted";

        // Through the service: the thumbnail is made and stored in its place.
        {
            auto R = CfStorage::OpenFile(CacheFile, CfAccess::ReadWrite);
            PutRawEntry(*R, Image, C.Bytes);
            R->Commit();
        }
        TImageCacheService Service;
        Service.Open(CacheFile);
        TPictureEx Thumb;
        ASSERT_NO_THROW(Service.LoadCachedThumbnail(Image, &Thumb)) << C.What;
        EXPECT_EQ(Thumb.Width(), 200) << C.What;
        Service.Commit();
        TImageCacheItem Item;
        ASSERT_TRUE(StoredItem(CacheFile, Image, Item)) << C.What;
        EXPECT_TRUE(Item.IsUpToDate(Image)) << C.What;
    }
}

// The Part's cases of the lookup: an entry in state 1 is made again; a touched file (same size,
// new time) gets a new thumbnail over the old entry; a folder's Preview.ic wins even when older
// than the image, and a damaged one is ignored.
TEST_F(CacheTest, LookupMakesStoresAndRefreshesThumbnails) {
    const std::string Image = Images + "/a.jpg";
    WriteJpeg(Image, 400, 300, 1, false, 40000);
    const uint32_t First = MiddleColour(JpegPicture(400, 300, 1).get());

    // State 1: read as an empty item.
    {
        {
            auto R = CfStorage::CreateFile(CacheFile);
            PutRawEntry(*R, Image, EntryHeader(1, 0, 0) + "whatever follows is not read");
        }
        TImageCacheStorage Cache;
        Cache.Open(CacheFile, true);
        TImageCacheItem Item;
        Item.SetSize(5);
        Item.SetTime(6);
        Cache.LoadItem(Image, &Item);
        EXPECT_EQ(Item.Size(), 0u);
        EXPECT_EQ(Item.Time(), 0);
        EXPECT_TRUE(IsPictureEmpty(Item.Picture()));
    }
    TImageCacheService Service;
    Service.Open(CacheFile);
    TPictureEx Thumb;
    Service.LoadCachedThumbnail(Image, &Thumb);
    ASSERT_TRUE(dynamic_cast<TPlatformJPEGImage*>(Thumb.Graphic()));
    EXPECT_EQ(Thumb.Width(), 200);
    EXPECT_EQ(Thumb.Height(), 150);
    EXPECT_TRUE(Near(MiddleColour(&Thumb), First));
    Service.Commit();
    const auto Stored = RawEntry(CacheFile, Image);
    ASSERT_TRUE(Stored);
    EXPECT_EQ(Stored->substr(0, 4), Le32(0));

    // Touched: same size, other pixels, a new time.
    const auto SizeBefore = fs::file_size(Image);
    WriteJpeg(Image, 400, 300, 7, false, SizeBefore);
    ASSERT_EQ(fs::file_size(Image), SizeBefore);
    SetMTime(Image, 2000000000, 5);
    Service.LoadCachedThumbnail(Image, &Thumb);
    const uint32_t Second = MiddleColour(JpegPicture(400, 300, 7).get());
    ASSERT_FALSE(Near(First, Second));
    EXPECT_TRUE(Near(MiddleColour(&Thumb), Second));
    Service.Commit();
    {
        TImageCacheItem Item;
        ASSERT_TRUE(StoredItem(CacheFile, Image, Item));
        EXPECT_EQ(Item.Time(), ImageFileStamp(Image)->Time);
        EXPECT_TRUE(Near(MiddleColour(Item.Picture()), Second));
    }

    // A Preview.ic beside the image: its entry is taken as it is, though older than the file.
    {
        TImageCacheStorage Preview;
        Preview.Open(Images + "/Preview.ic", false);
        TImageCacheItem Item;
        Item.Picture()->Assign(JpegPicture(120, 90, 3).get());
        Item.SetTime(1);
        ASSERT_TRUE(Preview.StoreItem("a.jpg", &Item));
    }
    Service.LoadCachedThumbnail(Image, &Thumb);
    EXPECT_EQ(Thumb.Width(), 120);
    EXPECT_TRUE(Near(MiddleColour(&Thumb), MiddleColour(JpegPicture(120, 90, 3).get())));
    // A damaged one is passed over.
    test::WriteFile(Images + "/Preview.ic", test::Bytes(2000, 0xD0));
    Service.LoadCachedThumbnail(Image, &Thumb);
    EXPECT_EQ(Thumb.Width(), 200);
    EXPECT_TRUE(Near(MiddleColour(&Thumb), Second));
}

// A 4000 x 3000 JPEG is decoded at 1/8 for its thumbnail; a picture beyond the budget is refused
// from its header, before its pixels are decoded or allocated.
TEST_F(CacheTest, ThumbnailsDecodeScaledAndRefuseHugePictures) {
    const std::string Big = Images + "/big.jpg";
    WriteJpeg(Big, 4000, 3000, 2);
    TPictureEx Source;
    Source.LoadFromFile(Big);
    TPictureEx Thumb;
    MakeJpegThumbnail(&Source, &Thumb, 200, 200, clNone);
    auto* J = dynamic_cast<TPlatformJPEGImage*>(Source.Graphic());
    ASSERT_TRUE(J);
    EXPECT_EQ(J->Scale(), jsEighth);
    EXPECT_EQ(J->Bitmap()->Width(), 500);
    EXPECT_EQ(Thumb.Width(), 200);
    EXPECT_EQ(Thumb.Height(), 150);

    // Headers of pictures just within and beyond the budget, with no pixel data behind them.
    auto PngHeader = [](uint32_t W, uint32_t H) {
        test::Bytes B = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
        for (uint32_t V : {W, H})
            for (int S = 24; S >= 0; S -= 8) B.push_back(uint8_t(V >> S));
        for (uint8_t V : {8, 2, 0, 0, 0}) B.push_back(V);
        const uLong Crc = crc32(0, B.data() + 12, 17);
        for (int S = 24; S >= 0; S -= 8) B.push_back(uint8_t(Crc >> S));
        // An empty image data chunk: the header is read up to it.
        for (int V : {0, 0, 0, 0, 0x49, 0x44, 0x41, 0x54, 0x35, 0xAF, 0x06, 0x1E}) B.push_back(uint8_t(V));
        return B;
    };
    auto JpegHeader = [](uint16_t W, uint16_t H) {
        TBitmap B;
        FillBitmap(B, 8, 8, 1, false);
        auto J = EncodeJPEG(B, 90, false, false);
        for (size_t I = 2; I + 8 < J.size(); ++I)
            if (J[I] == 0xFF && J[I + 1] == 0xC0) {
                J[I + 5] = uint8_t(H >> 8), J[I + 6] = uint8_t(H), J[I + 7] = uint8_t(W >> 8),
                      J[I + 8] = uint8_t(W);
                break;
            }
        return J;
    };
    static_assert(9000LL * 8000 > kThumbnailPixelBudget && 8000LL * 8000 <= kThumbnailPixelBudget &&
                  9000LL * 8000 <= kImagePixelCap);
    struct Case {
        const char* Name;
        test::Bytes File;
        bool Refused;
    } Cases[] = {
        {"over.png", PngHeader(9000, 8000), true},
        {"over.jpg", JpegHeader(9000, 8000), true},
        {"within.jpg", JpegHeader(8000, 8000), false},
    };
    TImageCacheService Service;
    Service.Open(CacheFile);
    for (const Case& C : Cases) {
        test::WriteFile(Images + "/" + C.Name, C.File);
        std::string Error;
        try {
            Service.LoadCachedThumbnail(Images + "/" + C.Name, &Thumb);
        } catch (const Exception& E) {
            Error = E.what();
        }
        EXPECT_EQ(Error.find("大きすぎ") != std::string::npos || Error.find("too large") != std::string::npos,
                  C.Refused)
            << C.Name << ": " << Error;
    }
    // The budget is the lookup's own: it holds on its thread while the lookup runs.
    std::atomic<int64_t> Elsewhere = 0;
    {
        TScopedPixelLimit Budget(kThumbnailPixelBudget);
        EXPECT_EQ(ImagePixelLimit(), kThumbnailPixelBudget);
        std::thread([&] { Elsewhere = ImagePixelLimit(); }).join();
    }
    EXPECT_EQ(Elsewhere.load(), kImagePixelCap);
    EXPECT_EQ(ImagePixelLimit(), kImagePixelCap);
}

namespace {

// The tree below a storage as "A/a1 B/C/c1 ..." in directory order.
std::string Listing(CfStorage& S, const std::string& Prefix = "") {
    std::string Out;
    for (const CfStat& E : S.Elements()) {
        if (E.Type == CfType::Storage) {
            std::string Sub = Listing(*S.OpenStorage(E.Name), Prefix + E.Name + "/");
            Out += Sub.empty() ? Prefix + E.Name + "/ " : Sub;
        } else {
            Out += Prefix + E.Name + " ";
        }
    }
    return Out;
}

void PutBytes(CfStorage& S, const std::string& Name, size_t Size) {
    std::string B(Size, 'x');
    S.CreateStream(Name)->Write(B.data(), int64_t(B.size()));
}

} // namespace

// The trimming walk: sub-storages depth-first, then streams, in directory order, until the excess
// falls below 0. An excess of exactly 0 does not stop a loop, but storages visited with it keep
// everything; a storage whose sub-storages were all visited goes with the streams it still holds.
TEST(ImageCacheTrim, WalksDepthFirstUntilTheExcessIsBelowZero) {
    struct Case {
        int64_t Excess;
        const char* Left;
        int64_t ExcessAfter;
    } Cases[] = {
        {-5, "A/a1 A/a2 B/C/c1 B/b1 r1 ", -5},
        {0, "A/a1 A/a2 B/C/c1 B/b1 r1 ", 0},
        {100, "B/C/c1 B/b1 r1 ", -100}, // a1 brings it to 0, and a2 goes too
        {150, "B/C/c1 B/b1 r1 ", -50},
        {200, "B/C/c1 B/b1 r1 ", 0}, // B is visited at 0: kept whole, and so is r1
        {230, "r1 ", -20},           // C's c1 ends it, yet B goes with b1 inside
        {400, "", 40},               // everything goes and the excess is still above 0
    };
    for (const Case& C : Cases) {
        auto R = CfStorage::CreateTemporary();
        auto A = R->CreateStorage("A");
        PutBytes(*A, "a1", 100);
        PutBytes(*A, "a2", 100);
        auto B = R->CreateStorage("B");
        PutBytes(*B->CreateStorage("C"), "c1", 50);
        PutBytes(*B, "b1", 100);
        PutBytes(*R, "r1", 10);
        A.reset();
        B.reset();
        int64_t Excess = C.Excess;
        TrimImageCacheStorage(*R, Excess);
        EXPECT_EQ(Listing(*R), C.Left) << "excess " << C.Excess;
        EXPECT_EQ(Excess, C.ExcessAfter) << "excess " << C.Excess;
    }
}

// Applying a 1 MiB limit to a larger file: entries go depth-first until the excess is used up (an
// excess that reaches exactly 0 at the end of a storage leaves the storages after it alone), and
// the file is written anew without them. A compaction that cannot be written leaves the old file.
TEST_F(CacheTest, LimitTrimsAndCompactsTheFile) {
    // Exactly 3 x 64 KiB too large: the storage "a" goes, "b", "c" and the padding stay.
    const int64_t Target = kMiB + 3 * 65536;
    CfLayoutCount Count;
    Count.Add(CfType::Storage, 0, 3);
    for (int I = 0; I < 11; ++I) Count.Add(CfType::Stream, 65536);
    uint64_t Pad = 4096;
    for (CfLayoutCount With = Count; Pad < 800000; Pad += 512) {
        With = Count;
        With.Add(CfType::Stream, Pad);
        if (int64_t(With.FileSize()) == Target) break;
    }
    ASSERT_LT(Pad, 800000u) << "no padding gives the size";
    {
        auto R = CfStorage::CreateFile(CacheFile);
        for (auto [Name, N] : {std::pair{"a", 3}, {"b", 4}, {"c", 4}}) {
            auto S = R->CreateStorage(Name);
            for (int I = 0; I < N; ++I) PutBytes(*S, "s" + std::to_string(I), 65536);
        }
        PutBytes(*R, "pad", Pad);
    }
    ASSERT_EQ(int64_t(fs::file_size(CacheFile)), Target);
    {
        TImageCacheStorage Cache;
        Cache.Open(CacheFile, false);
        EXPECT_EQ(int64_t(Cache.CommitSize()), Target);
        Cache.SetLimit(1);
        EXPECT_EQ(Listing(*Cache.Root()), "b/s0 b/s1 b/s2 b/s3 c/s0 c/s1 c/s2 c/s3 pad ");
        EXPECT_LE(Cache.GetFileSize(), kMiB);
        EXPECT_EQ(uint64_t(Cache.GetFileSize()), Cache.CommitSize());
    }

    // Real entries, one folder each: stores stop once a commit would pass the limit, so the file
    // passes it by one entry at most.
    auto Store = [](TImageCacheStorage& Cache, int I) {
        TImageCacheItem Item;
        Item.Picture()->Assign(JpegPicture(160, 120, uint32_t(I), true).get());
        char Name[32];
        std::snprintf(Name, sizeof Name, "/p/d%03d/x.jpg", I);
        return std::pair{std::string(Name), Cache.StoreItem(Name, &Item)};
    };
    fs::remove(CacheFile);
    {
        TImageCacheStorage Cache;
        Cache.Open(CacheFile, false);
        Cache.SetLimit(1);
        uint64_t Before = 0;
        int Stored = 0;
        for (;; ++Stored) {
            Before = Cache.CommitSize();
            if (!Store(Cache, Stored).second) break;
            EXPECT_LT(Before, uint64_t(kMiB));
        }
        EXPECT_GE(Before, uint64_t(kMiB));
        EXPECT_GT(Stored, 20);
        Cache.Commit();
        EXPECT_EQ(uint64_t(Cache.GetFileSize()), Before);
        EXPECT_LT(Cache.GetFileSize(), kMiB + 40000);
    }

    // A file of about 1.5 MiB.
    fs::remove(CacheFile);
    std::vector<std::string> Paths;
    {
        TImageCacheStorage Cache;
        Cache.Open(CacheFile, false);
        for (int I = 0; Cache.CommitSize() < uint64_t(kMiB) * 3 / 2; ++I)
            Paths.push_back(Store(Cache, I).first);
    }
    std::vector<int64_t> Sizes;
    for (const std::string& P : Paths) Sizes.push_back(int64_t(RawEntry(CacheFile, P)->size()));

    // A compaction that cannot be written (a file-size limit fails it as a full disk would)
    // leaves the old file whole, and nothing beside it.
    const auto Old = test::ReadFile(CacheFile);
    fs::copy_file(CacheFile, Root + "/whole.ic");
    {
        struct rlimit Saved, Small;
        getrlimit(RLIMIT_FSIZE, &Saved);
        Small = Saved;
        Small.rlim_cur = 256 * 1024;
        auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        TImageCacheStorage Cache;
        Cache.Open(CacheFile, false);
        setrlimit(RLIMIT_FSIZE, &Small);
        EXPECT_THROW(Cache.SetLimit(1), EOleSysError);
        setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, OldHandler);
        EXPECT_EQ(test::ReadFile(CacheFile), Old);
        size_t Files = 0;
        for (auto& E : fs::directory_iterator(fs::path(CacheFile).parent_path())) ++Files, (void)E;
        EXPECT_EQ(Files, 1u);
    } // closing writes the trimmed cache after all
    EXPECT_LE(int64_t(fs::file_size(CacheFile)), kMiB);
    fs::rename(Root + "/whole.ic", CacheFile);

    // Now applied: the first folders go until more than the excess of entry data has gone.
    TImageCacheStorage Cache;
    Cache.Open(CacheFile, false);
    int64_t Excess = Cache.GetFileSize() - kMiB;
    size_t Gone = 0;
    while (Excess >= 0) Excess -= Sizes[Gone++];
    Cache.SetLimit(1);
    std::string Left;
    for (size_t I = Gone; I < Paths.size(); ++I) Left += Paths[I].substr(3) + " ";
    EXPECT_EQ(Listing(*Cache.Root()->OpenStorage("p")), Left);
    EXPECT_GT(Gone, 1u);
    EXPECT_LE(Cache.GetFileSize(), kMiB);
}

// "CacheEnabl" off: applying the limit empties the file, and nothing is stored after; a reset
// opens a new file with the limit of the settings applied (not unlimited).
TEST_F(CacheTest, SettingsDriveTheLimitAlsoAfterAReset) {
    std::vector<std::string> Files;
    for (int I = 0; I < 4; ++I) {
        Files.push_back(Images + "/p" + std::to_string(I) + ".jpg");
        WriteJpeg(Files.back(), 160, 120, uint32_t(I));
    }
    TImageCacheService Service;
    Service.Open(Root + "\\system\\ImageCache.ic"); // as the configuration macro spells it
    EXPECT_EQ(Service.FileName(), CacheFile);
    Service.ApplyCacheLimit();
    EXPECT_EQ(Service.Limit(), 0x7FFFFFFF);
    TPictureEx Thumb;
    for (int I = 0; I < 3; ++I) Service.LoadCachedThumbnail(Files[size_t(I)], &Thumb);
    Service.Commit();
    ASSERT_TRUE(RawEntry(CacheFile, Files[0]));

    WriteSettingBool("CacheEnabl", false);
    WriteSettingInt("CacheLimit", 50);
    Service.ApplyCacheLimit();
    EXPECT_EQ(Service.Limit(), 0);
    auto Empty = [&] {
        auto R = CfStorage::OpenFile(CacheFile, CfAccess::Read, CfShare::DenyNone);
        return R->Elements().empty() && fs::file_size(CacheFile) == 1536;
    };
    EXPECT_TRUE(Empty()) << "every entry deleted, the file compacted";
    Service.LoadCachedThumbnail(Files[3], &Thumb);
    EXPECT_EQ(Thumb.Width(), 200) << "the thumbnail is still made";
    Service.Commit();
    EXPECT_TRUE(Empty()) << "and not stored";

    Service.ResetImageCache();
    EXPECT_EQ(Service.Limit(), 0);
    Service.LoadCachedThumbnail(Files[3], &Thumb);
    Service.Commit();
    EXPECT_TRUE(Empty()) << "the new cache has the limit too";

    WriteSettingBool("CacheEnabl", true);
    Service.ResetImageCache();
    EXPECT_EQ(Service.Limit(), 50);
    WriteSettingInt("CacheLimit", 0);
    Service.ApplyCacheLimit();
    EXPECT_EQ(Service.Limit(), 0x7FFFFFFF);
    Service.LoadCachedThumbnail(Files[3], &Thumb);
    Service.Commit();
    EXPECT_TRUE(RawEntry(CacheFile, Files[3]));
}

// A user cache that does not open is moved aside and replaced; one held by another process is
// left alone, and thumbnails are then made without being kept.
TEST_F(CacheTest, ADamagedUserCacheIsMovedAside) {
    const test::Bytes Garbage(3000, 0x5A);
    test::WriteFile(CacheFile, Garbage);
    const std::string Image = Images + "/a.jpg";
    WriteJpeg(Image, 160, 120, 1);
    {
        TImageCacheService Service;
        Service.Open(CacheFile);
        EXPECT_TRUE(Service.IsOpen());
        EXPECT_EQ(test::ReadFile(CacheFile + ".damaged"), Garbage);
        TPictureEx Thumb;
        Service.LoadCachedThumbnail(Image, &Thumb);
    }
    TImageCacheItem Item;
    ASSERT_TRUE(StoredItem(CacheFile, Image, Item));
    EXPECT_TRUE(Item.IsUpToDate(Image));

    auto Held = CfStorage::OpenFile(CacheFile, CfAccess::ReadWrite, CfShare::Exclusive);
    const auto Before = test::ReadFile(CacheFile);
    TImageCacheService Second;
    Second.Open(CacheFile);
    EXPECT_FALSE(Second.IsOpen());
    EXPECT_EQ(test::ReadFile(CacheFile), Before);
    EXPECT_EQ(test::ReadFile(CacheFile + ".damaged"), Garbage);
    TPictureEx Thumb;
    Second.LoadCachedThumbnail(Image, &Thumb);
    EXPECT_EQ(Thumb.Width(), 200);
}

// The committed file as python3-olefile and gsf read it: the storage path of each image, and
// entries whose header holds state 0, the file's size and time, then a JPEG's picture data.
TEST_F(CacheTest, OutsideToolsReadTheCacheTree) {
    fs::create_directories(Images + "/春/D:");
    const std::vector<std::string> Files = {Images + "/a.jpg", Images + "/春/b.png", Images + "/春/D:/c.jpg"};
    WriteJpeg(Files[0], 160, 120, 1);
    {
        TBitmap B;
        FillBitmap(B, 90, 60, 2, false);
        TPNGImage P;
        P.Assign(&B);
        P.SaveToFile(Files[1]);
    }
    WriteJpeg(Files[2], 50, 40, 3);
    {
        TImageCacheService Service;
        Service.Open(CacheFile);
        TPictureEx Thumb;
        for (const auto& F : Files) Service.LoadCachedThumbnail(F, &Thumb);
    } // committed at the end

    std::map<std::string, std::string> Want; // storage path -> "size time class"
    for (const auto& F : Files) {
        const auto Stamp = ImageFileStamp(F);
        std::string Path;
        for (const auto& E : EntryElements(F)) Path += (Path.empty() ? "" : "/") + E;
        Want[Path] = std::to_string(Stamp->Size) + " " + std::to_string(Stamp->Time) + " TJPEGImage";
    }
    const std::string Script = Root + "/dump.py";
    std::ofstream(Script)
        << "import olefile, struct, sys\n"
           "f = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)\n"
           "for p in f.listdir(streams=True, storages=False):\n"
           "    b = f.openstream(p).read()\n"
           "    state, size, lo, hi = struct.unpack('<iIII', b[:16])\n"
           "    n = b[16]\n"
           "    name = b[17:17 + n].decode()\n"
           "    count = struct.unpack('<I', b[17 + n:21 + n])[0]\n"
           "    ok = state == 0 and count == len(b) - 21 - n and b[21 + n:23 + n] == b'\\xff\\xd8'\n"
           "    print('/'.join(p) + '\\t%d %d %s %s' % (size, lo | hi << 32, name, ok))\n";
    std::map<std::string, std::string> Got;
    std::istringstream Ole(Shell("/usr/bin/python3 " + Script + " " + CacheFile));
    for (std::string L; std::getline(Ole, L);) {
        const auto Tab = L.find('\t');
        Got[L.substr(0, Tab)] = L.substr(Tab + 1);
    }
    for (auto& [Path, V] : Want) EXPECT_EQ(Got[Path], V + " True") << Path;
    EXPECT_EQ(Got.size(), Want.size());

    // gsf: the same streams, with their sizes.
    std::map<std::string, uint64_t> GsfStreams;
    std::istringstream Gsf(Shell("gsf list " + CacheFile));
    for (std::string L; std::getline(Gsf, L);) {
        std::istringstream W(L);
        std::vector<std::string> T;
        for (std::string X; W >> X;) T.push_back(X);
        if (T.size() >= 3 && T[0] == "f") GsfStreams[T.back()] = std::stoull(T[T.size() - 2]);
    }
    ASSERT_EQ(GsfStreams.size(), Want.size());
    for (const auto& F : Files) {
        std::string Path;
        for (const auto& E : EntryElements(F)) Path += (Path.empty() ? "" : "/") + E;
        EXPECT_EQ(GsfStreams[Path], RawEntry(CacheFile, F)->size()) << Path;
    }
}

// Two threads look the same files up at once: each gets the thumbnail a lone lookup makes, every
// file ends with one up-to-date entry, and a new service serves them from the committed file.
TEST_F(CacheTest, LookupsFromTwoThreads) {
    std::vector<std::string> Files;
    for (int I = 0; I < 10; ++I) {
        Files.push_back(Images + "/t" + std::to_string(I) + ".jpg");
        WriteJpeg(Files.back(), 320, 240, uint32_t(I), true, 60000);
    }
    std::vector<std::vector<uint8_t>> Reference;
    for (const auto& F : Files) {
        TPictureEx Source, Thumb;
        Source.LoadFromFile(F);
        MakeJpegThumbnail(&Source, &Thumb, 200, 200, clNone);
        Reference.push_back(static_cast<TPlatformJPEGImage*>(Thumb.Graphic())->Data());
    }
    auto Bytes = [](TPicture& P) {
        auto* J = dynamic_cast<TPlatformJPEGImage*>(P.Graphic());
        return J ? J->Data() : std::vector<uint8_t>();
    };
    {
        TImageCacheService Service;
        Service.Open(CacheFile);
        std::atomic<int> Wrong = 0;
        auto Browse = [&](bool Backwards) {
            TPictureEx Thumb;
            for (int Round = 0; Round < 3; ++Round)
                for (size_t K = 0; K < Files.size(); ++K) {
                    const size_t I = Backwards ? Files.size() - 1 - K : K;
                    Service.LoadCachedThumbnail(Files[I], &Thumb);
                    if (Bytes(Thumb) != Reference[I]) ++Wrong;
                }
        };
        std::thread A(Browse, false), B(Browse, true);
        A.join();
        B.join();
        EXPECT_EQ(Wrong.load(), 0);
    }
    for (size_t I = 0; I < Files.size(); ++I) {
        TImageCacheItem Item;
        ASSERT_TRUE(StoredItem(CacheFile, Files[I], Item)) << Files[I];
        EXPECT_TRUE(Item.IsUpToDate(Files[I]));
        // New pixels under the old size and time: a cached thumbnail is recognised by them alone.
        const auto Stamp = ImageFileStamp(Files[I]);
        WriteJpeg(Files[I], 320, 240, uint32_t(I + 50), true, 60000);
        SetMTime(Files[I], (Stamp->Time - 116444736000000000LL) / 10000000,
                 long(Stamp->Time % 10000000) * 100);
    }
    TImageCacheService Fresh;
    Fresh.Open(CacheFile);
    TPictureEx Thumb;
    for (size_t I = 0; I < Files.size(); ++I) {
        Fresh.LoadCachedThumbnail(Files[I], &Thumb);
        EXPECT_EQ(Bytes(Thumb), Reference[I]) << Files[I];
    }
}

// Stores reach the file on the first idle pass the delay after the first of them: later stores do
// not put the commit off.
TEST_F(CacheTest, StoresAreCommittedOnAnIdlePassAfterTheDelay) {
    std::vector<std::string> Files;
    for (int I = 0; I < 3; ++I) {
        Files.push_back(Images + "/c" + std::to_string(I) + ".jpg");
        WriteJpeg(Files.back(), 80, 60, uint32_t(I));
    }
    TImageCacheService Service;
    Service.Open(CacheFile);
    Service.Commit();
    Service.SetCommitDelay(std::chrono::milliseconds(400));
    TPictureEx Thumb;
    const auto Start = std::chrono::steady_clock::now();
    Service.LoadCachedThumbnail(Files[0], &Thumb);
    TGlobalNotify::DoIdle();
    EXPECT_FALSE(RawEntry(CacheFile, Files[0])) << "not yet";
    for (size_t I = 1; I < Files.size(); ++I) {
        std::this_thread::sleep_until(Start + std::chrono::milliseconds(200 * I));
        Service.LoadCachedThumbnail(Files[I], &Thumb);
    }
    std::this_thread::sleep_until(Start + std::chrono::milliseconds(450));
    TGlobalNotify::DoIdle();
    for (const auto& F : Files) EXPECT_TRUE(RawEntry(CacheFile, F)) << F;
}
