// The compressed container: the probe, both directions against Python's zlib, and bad input.
#include "TestFiles.h"
#include "imaging/UZLIB.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace pemtrix;
using namespace pemtrix::test;
namespace fs = std::filesystem;

namespace {

// Builds the same bytes on every call, since the generator starts from a fixed seed. Indexes
// divisible by 7 take bits 16 to 23 of x, the others hold i / 13: index 14 gets a generator byte,
// index 15 gets 1. The quotient is cut to 8 bits, so it starts again at 0 from index 3328.
Bytes Pattern(size_t n) {
    Bytes b(n);
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = uint8_t(i % 7 == 0 ? x >> 16 : i / 13); // partly compressible
    }
    return b;
}

// Replaces the whole content and rewinds. Without the rewind the next reader would start at the
// end, where the write left the position.
void Put(TMemoryStream& s, const Bytes& b) {
    s.Clear();
    s.WriteBuffer(b.data(), int64_t(b.size()));
    s.SetPosition(0);
}

// Copies from the start of the memory whatever the position is, so it also works right after
// writing and does not move the stream.
Bytes All(TMemoryStream& s) {
    const auto* p = static_cast<const uint8_t*>(s.Memory());
    return Bytes(p, p + s.Size());
}

// Returns the raw status of system(), which is 0 when the script ran to its end; a failed Python
// assert makes it nonzero. The temporary ofstream closes at the end of its statement, so the
// script is complete on disk before python3 starts.
int Python(const std::string& script) {
    const std::string dir = test::ScratchDir();
    const std::string py = dir + "/check.py";
    std::ofstream(py) << script;
    return std::system(("python3 " + py).c_str());
}

// Lays out 13 magic bytes, the stated size in four bytes with the lowest first, then the payload.
// 5000 is 0x1388 and becomes 88 13 00 00. The size is not compared with the payload, which lets
// the tests below state a wrong one.
Bytes Container(const Bytes& payload, uint32_t statedSize) {
    Bytes c(ZLIBCompressMagic, ZLIBCompressMagic + 13);
    for (int k = 0; k < 4; ++k) c.push_back(uint8_t(statedSize >> (8 * k)));
    c.insert(c.end(), payload.begin(), payload.end());
    return c;
}

} // namespace

TEST(ZLIBProbe, RejectsWhatIsNotTheMagicAndKeepsThePosition) {
    const std::string magic(ZLIBCompressMagic, 13);
    struct Case {
        const char* what;
        std::string prefix;
    } cases[] = {
        {"empty", ""},
        {"twelve bytes of the magic", magic.substr(0, 12)},
        {"lower-case letter", "zLIBCompress\x1A"},
        {"other last byte", "ZLIBCompress\x1B"},
        {"zero byte inside", std::string("ZLIB\0ompress\x1A", 13)},
        {"plain bitmap", "BM6\x10\x0e\0\0\0\0\0\x36\0\0\0"},
    };
    for (const auto& c : cases) {
        TMemoryStream s;
        s.WriteBuffer("xy", 2); // the probe starts at the current position, not at 0
        s.WriteBuffer(c.prefix.data(), int64_t(c.prefix.size()));
        // With the empty prefix only these 11 bytes follow the position, fewer than the magic has.
        // After the twelve magic bytes, the 0x10 stands where 0x1A should be.
        s.WriteBuffer("\x10\0\0\0payload", 11);
        s.SetPosition(2);
        // An arbitrary mark: if it is still 77 afterwards, the refused probe did not write to its
        // output argument.
        uint32_t size = 77;
        EXPECT_FALSE(ReadZLIBCompressHeader(&s, size)) << c.what;
        EXPECT_EQ(s.Position(), 2) << c.what;
        EXPECT_EQ(size, 77u) << c.what;
    }
}

TEST(ZLIBProbe, ReadsTheSizeAndStopsBehindTheHeader) {
    TMemoryStream s;
    // Four different bytes, so a size read in the wrong byte order cannot pass. The three payload
    // bytes are no zlib stream; the probe has to answer from the header alone.
    const Bytes c = Container({1, 2, 3}, 0x01020304);
    Put(s, c);
    uint32_t size = 0;
    ASSERT_TRUE(ReadZLIBCompressHeader(&s, size));
    EXPECT_EQ(size, 0x01020304u);
    EXPECT_EQ(s.Position(), ZLIBCompressHeaderSize);
}

// Once all 13 magic bytes match, the probe no longer answers false: two of the four size bytes are
// a damaged container, not some other format.
TEST(ZLIBProbe, MagicWithoutAWholeSizeIsAReadError) {
    TMemoryStream s;
    Bytes c(ZLIBCompressMagic, ZLIBCompressMagic + 13);
    c.push_back(5);
    c.push_back(0);
    Put(s, c);
    uint32_t size = 0;
    EXPECT_THROW(ReadZLIBCompressHeader(&s, size), EReadError);
}

// Our writer at each named level gives exactly what Python's zlib writes at that level, and
// Python inflates it back; the payload is only the tail from the source's position.
TEST(ZLIBCompress, MatchesPythonZlibAtEveryLevelAndStoresOnlyTheTail) {
    const std::string dir = test::ScratchDir();
    const Bytes data = Pattern(300000);
    const size_t skip = 1234;
    // The reference for Python is the tail alone, 300000 - 1234 = 298766 bytes. That is also the
    // size the header must state.
    WriteFile(dir + "/payload.bin", Bytes(data.begin() + skip, data.end()));
    const std::pair<TCompressionLevel, int> levels[] = {{TCompressionLevel::clNone, 0},
                                                        {TCompressionLevel::clFastest, 1},
                                                        {TCompressionLevel::clDefault, -1},
                                                        {TCompressionLevel::clMax, 9}};
    for (auto [level, z] : levels) {
        TMemoryStream src, dst;
        Put(src, data);
        src.SetPosition(int64_t(skip));
        dst.WriteBuffer("lead", 4); // written at the destination's position
        ZLIBCompressStream(&src, &dst, level);
        const Bytes out = All(dst);
        // Stops the test before the iterators below could run past the end of a short result.
        ASSERT_GT(out.size(), 4u + ZLIBCompressHeaderSize);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{'l', 'e', 'a', 'd'}));
        const std::string file = dir + "/out" + std::to_string(z) + ".cbm";
        // The four lead bytes are dropped, so that the offsets 13 and 17 in the script count from
        // the start of the container.
        WriteFile(file, Bytes(out.begin() + 4, out.end()));
        // Each assert covers one part: the magic, the little-endian size, the inflated payload,
        // then the compressed bytes themselves. In Python -1 counts as true, so the default level
        // is compared exactly too, and only 0 takes the else branch.
        const std::string script = "import zlib,struct,sys\n"
                                   "c=open('" +
                                   file +
                                   "','rb').read()\n"
                                   "p=open('" +
                                   dir +
                                   "/payload.bin','rb').read()\n"
                                   "assert c[:13]==b'ZLIBCompress\\x1a'\n"
                                   "assert struct.unpack('<I',c[13:17])[0]==len(p)\n"
                                   "assert zlib.decompress(c[17:])==p\n"
                                   "z=" +
                                   std::to_string(z) +
                                   "\n"
                                   // stored blocks split where the input was fed, so level 0
                                   // is only checked to store the data uncompressed
                                   "assert c[17:]==zlib.compress(p,z) if z else len(c)-17>len(p)\n";
        EXPECT_EQ(Python(script), 0) << "level " << z;
    }
}

TEST(ZLIBDecompress, ReadsWhatPythonZlibWrites) {
    const std::string dir = test::ScratchDir();
    const Bytes data = Pattern(200000);
    WriteFile(dir + "/payload.bin", data);
    // The bytes appended after the flush belong to no zlib stream. Reading must end with the
    // stated data and neither fail on them nor add them to the output.
    ASSERT_EQ(Python("import zlib,struct\n"
                     "p=open('" +
                     dir +
                     "/payload.bin','rb').read()\n"
                     "o=zlib.compressobj(6)\n"
                     "open('" +
                     dir +
                     "/py.cbm','wb').write(b'ZLIBCompress\\x1a'+struct.pack('<I',len(p))"
                     "+o.compress(p)+o.flush()+b'trailing bytes')\n"),
              0);
    TMemoryStream src, dst;
    Put(src, ReadFile(dir + "/py.cbm"));
    uint32_t size = 0;
    ASSERT_TRUE(ReadZLIBCompressHeader(&src, size));
    ASSERT_EQ(size, data.size());
    // Relies on the probe having left src just behind the header, where the zlib stream starts.
    ZLIBDecompressStream(&src, &dst, size);
    EXPECT_EQ(All(dst), data);

    TMemoryStream again;
    // The first pass moved src, and the combined call reads the header itself, so it needs the
    // container's start again.
    src.SetPosition(0);
    ASSERT_TRUE(ReadZLIBCompressed(&src, &again));
    // Unlike the source, the destination comes back rewound, ready for a reader.
    EXPECT_EQ(again.Position(), 0);
    EXPECT_EQ(All(again), data);
}

TEST(ZLIBDecompress, StopsAtTheStatedSize) {
    const Bytes data = Pattern(5000);
    TMemoryStream src, packed, dst;
    Put(src, data);
    ZLIBCompressStream(&src, &packed, TCompressionLevel::clDefault);
    Bytes c = All(packed);
    // Bytes 13 to 16 hold the size. 5000 was stored as 88 13 00 00; 100 needs only the lowest
    // byte, so the other three are cleared.
    c[13] = 100; // claim fewer bytes than the zlib stream holds
    c[14] = c[15] = c[16] = 0;
    Put(packed, c);
    uint32_t size = 0;
    ASSERT_TRUE(ReadZLIBCompressHeader(&packed, size));
    ZLIBDecompressStream(&packed, &dst, size);
    EXPECT_EQ(All(dst), Bytes(data.begin(), data.begin() + 100));
}

TEST(ZLIBDecompress, BadDataRaisesTheRightError) {
    const Bytes data = Pattern(5000);
    TMemoryStream src, packed;
    Put(src, data);
    ZLIBCompressStream(&src, &packed, TCompressionLevel::clDefault);
    const Bytes good = All(packed);
    // The bare zlib stream, to be wrapped again under other stated sizes.
    const Bytes zstream(good.begin() + ZLIBCompressHeaderSize, good.end());

    Bytes corrupt = zstream;
    // Flips the low four bits of the first byte, where zlib keeps the compression method: 8
    // becomes 7, which inflate refuses.
    corrupt[0] ^= 0x0F; // broken zlib header
    Bytes cut(zstream.begin(), zstream.begin() + zstream.size() / 2);

    // The two errors differ in cause: input that ends before the stated size is reached is a read
    // error, while a stated size of 0 or data that zlib refuses is a decompression error.
    struct Case {
        const char* what;
        Bytes container;
        bool readError; // else a decompression error
    } cases[] = {
        {"size 0", Container(zstream, 0), false},
        {"corrupt stream", Container(corrupt, 5000), false},
        {"more claimed than the stream holds", Container(zstream, 5001), true},
        {"4 GiB claimed", Container(zstream, 0xFFFFFFFFu), true},
        {"stream cut short", Container(cut, 5000), true},
        {"no stream at all", Container({}, 5000), true},
    };
    for (const auto& c : cases) {
        TMemoryStream s, out;
        Put(s, c.container);
        uint32_t size = 0;
        // The header is well formed in every case, so the error can only come from the inflate
        // step.
        ASSERT_TRUE(ReadZLIBCompressHeader(&s, size)) << c.what;
        if (c.readError)
            EXPECT_THROW(ZLIBDecompressStream(&s, &out, size), EReadError) << c.what;
        else
            EXPECT_THROW(ZLIBDecompressStream(&s, &out, size), EDecompressionError) << c.what;
    }
}

TEST(ZLIBFile, DecompressFileWritesOnlyWhatInflatesCompletely) {
    const std::string dir = test::ScratchDir();
    const Bytes data = Pattern(70000);
    TMemoryStream src, packed;
    Put(src, data);
    ZLIBCompressStream(&src, &packed, TCompressionLevel::clFastest);
    const Bytes good = All(packed);
    WriteFile(dir + "/good.cbm", good);
    // The raw pattern does not start with the magic, which is all this file needs in order to
    // count as uncompressed.
    WriteFile(dir + "/plain.bmp", data);
    Bytes bad = good;
    // Cutting the tail leaves the header whole, so the file is still recognised and fails only
    // while inflating.
    bad.resize(bad.size() / 2);
    WriteFile(dir + "/bad.cbm", bad);

    EXPECT_TRUE(IsZLIBCompressedFile(dir + "/good.cbm"));
    EXPECT_FALSE(IsZLIBCompressedFile(dir + "/plain.bmp"));
    // A file that cannot be opened raises an error; false is kept for a readable file without the
    // magic.
    EXPECT_THROW(IsZLIBCompressedFile(dir + "/missing.cbm"), EFOpenError);
    EXPECT_THROW(ZLIBDecompressFile(dir + "/missing.cbm", dir + "/x"), EFOpenError);

    // An uncompressed source is no error: the call returns normally and creates no destination.
    ZLIBDecompressFile(dir + "/plain.bmp", dir + "/none.bin");
    EXPECT_FALSE(fs::exists(dir + "/none.bin"));

    ZLIBDecompressFile(dir + "/good.cbm", dir + "/out.bin");
    EXPECT_EQ(ReadFile(dir + "/out.bin"), data);

    // A failing inflate leaves the previous destination as it was and no temporary file behind.
    WriteFile(dir + "/keep.bin", {'o', 'l', 'd'});
    EXPECT_THROW(ZLIBDecompressFile(dir + "/bad.cbm", dir + "/keep.bin"), EReadError);
    EXPECT_EQ(ReadFile(dir + "/keep.bin"), (Bytes{'o', 'l', 'd'}));
    // The count would also show an x left by the call with the missing source.
    int files = 0;
    for (auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 5); // good, plain, bad, out, keep
}
