// Reading resources out of .RES files that windres writes, and refusing broken ones.
#include "TestFiles.h"
#include "imaging/UResStream.h"
#include "tests/testsupport.h"

#include <QLibraryInfo>
#include <QResource>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

// A 3 x 2 24-bit BMP file.
Bytes SmallBmp() {
    Bytes b{'B', 'M'};
    // Rows are padded to a multiple of 4 bytes: 3 pixels x 3 bytes = 9, stored as 12, so two rows
    // take 24 bytes and the whole file 78.
    const uint32_t row = 12, image = row * 2;
    Le32(b, 54 + image);
    Le32(b, 0);
    Le32(b, 54);
    Le32(b, 40);
    Le32(b, 3);
    Le32(b, 2);
    Le16(b, 1);
    Le16(b, 24);
    for (int i = 0; i < 6; ++i) Le32(b, 0);
    for (uint32_t i = 0; i < image; ++i) b.push_back(uint8_t(i * 11));
    return b;
}

// Rewinds before reading, so a stream's starting position has to be checked before this call. An
// empty stream gives an empty vector without a read.
Bytes Read(TStream& s) {
    Bytes b(size_t(s.Size()));
    s.SetPosition(0);
    if (!b.empty()) s.ReadBuffer(b.data(), int64_t(b.size()));
    return b;
}

// Builds Images.res from an .rc with windres, once per test program.
struct Fixture {
    std::string dir, res;
    Bytes bmp, blob, odd;
    Fixture() {
        dir = test::ScratchDir();
        bmp = SmallBmp();
        for (int i = 0; i < 1001; ++i) blob.push_back(uint8_t(i * 7 + 1));
        odd = {1, 2, 3, 4, 5}; // not a multiple of 4: the next record is aligned
        WriteFile(dir + "/small.bmp", bmp);
        WriteFile(dir + "/blob.bin", blob);
        WriteFile(dir + "/odd.bin", odd);
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before windres starts.
        std::ofstream(dir + "/images.rc") << "DialogBasePattern BITMAP \"small.bmp\"\n"
                                             "7 BITMAP \"small.bmp\"\n"
                                             "OddOne RCDATA \"odd.bin\"\n"
                                             "AboutImage CBM \"blob.bin\"\n"
                                             "Printing Jpeg \"odd.bin\"\n";
        res = dir + "/Images.res";
        const std::string cmd =
            "cd '" + dir +
            "' && x86_64-w64-mingw32-windres --preprocessor=cpp -O res images.rc -o Images.res";
        // A failed run is recorded as an empty path; the tests assert on it, so the failure is
        // reported there and not in this constructor.
        if (std::system(cmd.c_str()) != 0) res.clear();
    }
};

const Fixture& Res() {
    static Fixture f;
    return f;
}

} // namespace

TEST(ResStream, ReadsEveryKindOfEntryThatWindresWrites) {
    const Fixture& f = Res();
    ASSERT_FALSE(f.res.empty()) << "windres failed";
    const Bytes dib(f.bmp.begin() + 14, f.bmp.end()); // bitmap resources drop the file header
    struct Case {
        TResourceId type, name;
        Bytes want;
    } cases[] = {
        {RT_BITMAP, "DIALOGBASEPATTERN", dib}, {RT_BITMAP, "dialogbasepattern", dib},
        {RT_BITMAP, uint16_t(7), dib},         {RT_RCDATA, "OddOne", f.odd},
        {"cbm", "ABOUTIMAGE", f.blob},         {"JPEG", "printing", f.odd},
    };
    for (const auto& c : cases) {
        TResStream s(f.res, c.type, c.name);
        // Compared before Read, which moves the position itself.
        EXPECT_EQ(s.Position(), 0);
        EXPECT_EQ(Read(s), c.want) << c.type.Text() << "/" << c.name.Text();
    }
}

TEST(ResStream, AMissingEntryOfAnExistingFileIsNotLookedForElsewhere) {
    const Fixture& f = Res();
    ASSERT_FALSE(f.res.empty());
    // Near misses: "CB" is a prefix of the stored type CBM, and 8 is an ordinal next to the stored
    // 7, so partial matching would be caught here.
    const std::pair<TResourceId, TResourceId> missing[] = {
        {RT_BITMAP, "NOSUCH"},
        {"RT_BITMAP", "DIALOGBASEPATTERN"}, // a type named so is not the ordinal type
        {RT_RCDATA, "AboutImage"},          // right name, wrong type
        {RT_BITMAP, uint16_t(8)},
        {"CB", "ABOUTIMAGE"},
    };
    for (const auto& [type, name] : missing) {
        try {
            TResStream s(f.res, type, name);
            ADD_FAILURE() << "found " << name.Text();
        } catch (const EResNotFound& e) {
            EXPECT_EQ(e.Message(), name.Text() + " リソースが見つかりません");
        }
    }
}

TEST(ResStream, RefusesBrokenRecordsWithoutLooping) {
    const Fixture& f = Res();
    ASSERT_FALSE(f.res.empty());
    const Bytes good = ReadFile(f.res);
    // windres starts with an empty 32-byte record; the first real record follows it.
    ASSERT_GE(good.size(), 64u);
    // Returns a copy of the valid file with four bytes replaced, low byte first. The first record
    // ends at 32, so offset 32 is the data size of the next record and 36 its header size.
    auto with = [&](size_t at, uint32_t v) {
        Bytes b = good;
        for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
        return b;
    };
    Bytes zeroRecord(16, 0);
    // The header claims 16 bytes: two sizes of 4 and four UTF-16 letters of 2. It ends right after
    // the last A, with no zero to stop the name.
    Bytes unterminated;
    Le32(unterminated, 0);
    Le32(unterminated, 16);
    for (int i = 0; i < 4; ++i) Le16(unterminated, 'A');
    // Cutting 6 of the final 8 bytes leaves 2 of the 5 data bytes, so the loss reaches real data
    // and not just padding.
    Bytes truncated = good;
    truncated.resize(good.size() - 6); // the last record holds 5 bytes and 3 of padding
    const std::pair<const char*, Bytes> cases[] = {
        {"both sizes zero", zeroRecord},
        {"header size zero", with(36, 0)},
        {"header size beyond the file", with(36, 0x7FFFFFF0)},
        {"data size beyond the file", with(32, 0xFFFFFFF0)},
        {"name without terminator", unterminated},
        {"cut short", truncated},
        {"four stray bytes", {1, 0, 0, 0}},
    };
    for (const auto& [what, bytes] : cases) {
        const std::string path = f.dir + "/broken.res";
        WriteFile(path, bytes);
        // No record has this name, so the reader has to walk on until it meets the damage. That
        // must raise EReadError; EResNotFound would mean the damage was taken for an ordinary
        // miss.
        EXPECT_THROW(TResStream(path, "CBM", "NOSUCH"), EReadError) << what;
    }
}

TEST(ResStream, WithoutTheFileTheProgramResourcesAreUsed) {
    const Fixture& f = Res();
    EXPECT_EQ(ProgramResourcePath(RT_BITMAP, "DialogBasePattern"), ":/res/BITMAP/DIALOGBASEPATTERN");
    EXPECT_EQ(ProgramResourcePath("cbm", "About"), ":/res/CBM/ABOUT");
    EXPECT_EQ(ProgramResourcePath(uint16_t(99), uint16_t(4)), ":/res/#99/#4");
    // An absent file and an empty path both lead to the program resources; the error arises
    // because the entry is not there either.
    EXPECT_THROW(TResStream(f.dir + "/NoSuch.res", RT_BITMAP, "NOSUCHIMAGE"), EResNotFound);
    EXPECT_THROW(TResStream("", RT_BITMAP, "NOSUCHIMAGE"), EResNotFound);
}

// The program's own resources: a Qt resource file compiled by rcc and registered at run time.
TEST(ResStream, ReadsTheProgramResourcesByUpperCaseTypeAndName) {
    const std::string dir = test::ScratchDir();
    std::filesystem::create_directories(dir + "/res/CBM");
    const Bytes payload = {9, 8, 7, 6, 5};
    WriteFile(dir + "/res/CBM/SPLASH", payload);
    // The prefix / and the relative file name combine to :/res/CBM/SPLASH, the path that
    // ProgramResourcePath builds for this type and name.
    std::ofstream(dir + "/r.qrc")
        << "<RCC><qresource prefix=\"/\"><file>res/CBM/SPLASH</file></qresource></RCC>\n";
    const std::string rcc = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath).toStdString() + "/rcc";
    ASSERT_EQ(std::system(("cd '" + dir + "' && '" + rcc + "' --binary r.qrc -o r.rcc").c_str()), 0);
    ASSERT_TRUE(QResource::registerResource(QString::fromStdString(dir + "/r.rcc")));
    // Qt resource paths are case sensitive, so cbm and Splash are found because the lookup puts
    // both in upper case.
    TResStream s("", "cbm", "Splash");
    EXPECT_EQ(Read(s), payload);
    TResStream t(dir + "/no such file.res", "CBM", "SPLASH"); // a missing file falls back too
    EXPECT_EQ(Read(t), payload);
    QResource::unregisterResource(QString::fromStdString(dir + "/r.rcc"));
}
