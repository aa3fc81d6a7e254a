// The compound-file engine: round trips, names and order, the on-disk tree, saving, locking,
// working copies, damaged files, and the outside readers and writers of the format.
#include "platform/storage/CompoundFile.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pemtrix;
namespace fs = std::filesystem;

namespace {

// Runs a 32-bit xorshift generator and keeps the low byte of its state each round. The bytes
// depend only on Seed and position, so tests regenerate expected contents instead of storing them,
// and a shorter Size gives a prefix of a longer one with the same Seed.
std::vector<uint8_t> Pattern(uint32_t Seed, size_t Size) {
    std::vector<uint8_t> B(Size);
    // The added 1 keeps Seed 0 off the all-zero state, which xorshift can't leave: Seed 0 starts
    // at 1, Seed 1 at 2654435762.
    uint32_t X = Seed * 2654435761u + 1;
    for (auto& C : B) {
        X ^= X << 13, X ^= X >> 17, X ^= X << 5;
        C = uint8_t(X);
    }
    return B;
}

// Rewinds first, so the result doesn't depend on where earlier reads or writes left the position;
// afterwards the position is at the end. An empty stream asks for 0 bytes and must report 0.
std::vector<uint8_t> ReadAll(CfStream& S) {
    std::vector<uint8_t> B(S.Size());
    S.Seek(0, CfOrigin::Beginning);
    EXPECT_EQ(S.Read(B.data(), int64_t(B.size())), int64_t(B.size()));
    return B;
}

// Reads through the file system instead of the engine, so it also works while a root in this
// process holds the file. A file that can't be opened gives an empty vector, the same as an empty
// file.
std::vector<uint8_t> FileBytes(const std::string& P) {
    std::ifstream In(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& P, const std::vector<uint8_t>& B) {
    std::ofstream Out(P, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(B.data()), std::streamsize(B.size()));
}

// Relies on CreateStream's default for an existing name, which replaces the stream; passing false
// there raises STG_E_FILEALREADYEXISTS instead. The stream handle is gone when this returns, so a
// following Commit or release sees no open stream.
void PutStream(CfStorage& S, const std::string& Name, const std::vector<uint8_t>& B) {
    auto St = S.CreateStream(Name);
    EXPECT_EQ(St->Write(B.data(), int64_t(B.size())), int64_t(B.size()));
}

// Turns "did it throw, and with what" into a number: 0 means F returned normally. Only
// EOleSysError is caught, so another exception type escapes and fails the calling test.
int32_t CodeOf(const std::function<void()>& F) {
    try {
        F();
    } catch (const EOleSysError& E) {
        return E.ErrorCode();
    }
    return 0;
}

// A flat listing of a tree: "path" for storages, "path=size:checksum" for streams.
void List(CfStorage& S, const std::string& Prefix, std::vector<std::string>& Out) {
    // Walks depth first in the order Elements() gives, with a storage's line before those of its
    // contents. Two listings are therefore equal only if names, order, sizes and checksums all
    // agree.
    for (auto& E : S.Elements()) {
        std::string P = Prefix + E.Name;
        if (E.Type == CfType::Storage) {
            Out.push_back(P + "/");
            auto Sub = S.OpenStorage(E.Name);
            List(*Sub, P + "/", Out);
        } else {
            auto St = S.OpenStream(E.Name, CfAccess::Read);
            auto B = ReadAll(*St);
            // The start value and multiplier must match those in the Python script of
            // OlefileReadsOurFiles, whose output is compared with these lines as text. Here the
            // product wraps at 64 bits by itself; the script has to mask it.
            uint64_t H = 1469598103934665603ull;
            for (uint8_t C : B) H = (H ^ C) * 1099511628211ull;
            Out.push_back(P + "=" + std::to_string(B.size()) + ":" + std::to_string(H));
        }
    }
}

std::vector<std::string> Listing(CfStorage& S) {
    std::vector<std::string> Out;
    List(S, "", Out);
    return Out;
}

// Sizes that cross the mini-stream cutoff, sector and chunk boundaries.
const size_t kSizes[] = {0, 1, 63, 64, 65, 511, 512, 4095, 4096, 4097, 65536, 65537, 200000};

// Builds the file most tests start from and returns Path, so it can be used inline. The root is
// released on return, which leaves the file free to be opened again.
std::string BuildSample(const std::string& Path) {
    auto R = CfStorage::CreateFile(Path);
    uint32_t Seed = 1;
    // The seed follows the position in kSizes, not the size: s0 gets 1, s4096 gets 9, s4097 gets
    // 10, s65537 gets 12 and s200000 gets 13. Tests use these numbers directly, so inserting or
    // reordering sizes means changing them too.
    for (size_t Sz : kSizes) PutStream(*R, "s" + std::to_string(Sz), Pattern(Seed++, Sz));
    auto A = R->CreateStorage("Sheets");
    CfClassId Id{};
    for (int I = 0; I < 16; ++I) Id[I] = uint8_t(I * 7 + 1);
    A->SetClass(Id);
    // The second argument is the mask of bits to change. With 0xFF the whole low byte is set, and
    // the round-trip test expects 0x5A back.
    A->SetStateBits(0x5A, 0xFF);
    auto B = A->CreateStorage("第1シート");
    PutStream(*B, "Objects", Pattern(99, 7000));
    // The leading \x05 is a control character inside the name, which the format allows. The escape
    // ends before S because S is not a hex digit.
    PutStream(*B, "\x05SummaryInformation", Pattern(98, 300));
    R->Commit();
    return Path;
}

} // namespace

TEST(CompoundFile, RoundTripKeepsTreeBytesAndAttributes) {
    std::string P = BuildSample(test::ScratchDir() + "/rt.cfb");
    auto R = CfStorage::OpenFile(P, CfAccess::Read);
    // Counts up in step with the loop in BuildSample, so both must go through kSizes in the same
    // order.
    uint32_t Seed = 1;
    for (size_t Sz : kSizes) {
        auto S = R->OpenStream("s" + std::to_string(Sz), CfAccess::Read);
        EXPECT_EQ(ReadAll(*S), Pattern(Seed++, Sz)) << Sz;
    }
    auto A = R->OpenStorage("Sheets");
    CfStat St = A->Stat();
    // The last byte of the class id, 15 * 7 + 1 = 106, shows that all 16 bytes were kept in place.
    EXPECT_EQ(St.ClassId[15], uint8_t(15 * 7 + 1));
    EXPECT_EQ(St.StateBits, 0x5Au);
    // BuildSample sets no time, so a nonzero value must have come from the engine.
    EXPECT_NE(St.CreationTime, 0);
    auto B = A->OpenStorage("第1シート");
    EXPECT_EQ(ReadAll(*B->OpenStream("Objects", CfAccess::Read)), Pattern(99, 7000));
    // Reads that straddle runs and stop at the end.
    auto S = R->OpenStream("s200000", CfAccess::Read);
    std::vector<uint8_t> Part(1000);
    // Only 200000 - 199500 = 500 bytes remain, so a request for 1000 must return 500 instead of
    // failing. The bytes are compared with the same range of Pattern(13, 200000), 13 being the
    // seed of s200000.
    S->Seek(199500, CfOrigin::Beginning);
    EXPECT_EQ(S->Read(Part.data(), 1000), 500);
    auto Want = Pattern(13, 200000);
    EXPECT_TRUE(std::equal(Part.begin(), Part.begin() + 500, Want.begin() + 199500));
}

TEST(CompoundFile, NamesFollowTheFormat) {
    auto R = CfStorage::CreateTemporary();
    // The limit is 31 UTF-16 units, not bytes or characters. The emoji takes two units, so with 29
    // letters it makes 31 and passes, and with 30 it makes 32 and fails. "\x01" is a separate
    // literal because the C of CompObj would otherwise be read as part of the hex escape.
    struct Case {
        std::string Name;
        bool Ok;
    } Cases[] = {
        {"", false},
        {std::string(31, 'a'), true},
        {std::string(32, 'a'), false},
        {"a\\b", false},
        {"a/b", false},
        {"a:b", false},
        {"a!b", false},
        {".", false},
        {"..", false},
        {"\x01"
         "CompObj",
         true},
        {"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほま", true}, // 31 units
        {"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみ", false},
        {"\xF0\x9F\x98\x80" + std::string(29, 'x'), true}, // a surrogate pair counts as two
        {"\xF0\x9F\x98\x80" + std::string(30, 'x'), false},
    };
    for (auto& C : Cases) {
        int32_t Code = CodeOf([&] { R->CreateStream(C.Name); });
        EXPECT_EQ(Code, C.Ok ? 0 : STG_E_INVALIDNAME) << C.Name;
        // Refused names are tried as storages as well, since both kinds of element share the
        // naming rule.
        if (!C.Ok) {
            EXPECT_EQ(CodeOf([&] { R->CreateStorage(C.Name); }), STG_E_INVALIDNAME) << C.Name;
        }
    }
}

TEST(CompoundFile, EnumerationIsShorterFirstThenUpperCase) {
    auto R = CfStorage::CreateTemporary();
    // Created out of order on purpose, so the expected list can't come from creation order.
    for (const char* N : {"b", "ab", "A", "Zz", "aB_", "c", "Ba", "z"}) R->CreateStream(N);
    std::vector<std::string> Names;
    for (auto& E : R->Elements()) Names.push_back(E.Name);
    // Length decides first, so "z" comes before "ab" and "aB_" comes last. Within one length the
    // upper-case forms are compared: AB, BA, ZZ puts "ab" before "Ba" before "Zz", while the names
    // keep the case they were created with.
    EXPECT_EQ(Names, (std::vector<std::string>{"A", "b", "c", "z", "ab", "Ba", "Zz", "aB_"}));
    // Names differing only in case are the same element.
    EXPECT_EQ(CodeOf([&] { R->CreateStream("AB", false); }), STG_E_FILEALREADYEXISTS);
    // Finds the stream created as "Ba"; lookup ignores case just as the duplicate check does.
    EXPECT_EQ(CodeOf([&] { R->OpenStream("BA", CfAccess::Read); }), 0);
}

// Reads the directory of a file written by the engine and checks every storage's tree: a binary
// search tree in the format's order, black root, no red node with a red child, equal black height.
TEST(CompoundFile, WrittenDirectoryTreesAreValidRedBlackTrees) {
    std::string P = test::ScratchDir() + "/rb.cfb";
    {
        auto R = CfStorage::CreateFile(P);
        // Storage nN gets exactly N streams, from none to 40, so trees of many shapes are written
        // and the name later tells how many nodes the walk must find.
        for (int N = 0; N <= 40; ++N) {
            auto S = R->CreateStorage("n" + std::to_string(N));
            for (int I = 0; I < N; ++I) S->CreateStream("e" + std::to_string(I * 37 % 101));
        }
        R->Commit();
    }
    auto F = FileBytes(P);
    // Reads a little-endian 32-bit value at a file offset. The file is decoded by hand here,
    // without the engine's reader, so an error shared by its writer and reader can't hide.
    auto U32 = [&](size_t O) {
        return uint32_t(F[O]) | F[O + 1] << 8 | F[O + 2] << 16 | uint32_t(F[O + 3]) << 24;
    };
    // The directory chain, through the FAT (all FAT sectors are listed in the header here).
    std::vector<uint32_t> Fat;
    // Header offset 44 holds the number of FAT sectors and 76 starts the list of them. Sector n
    // begins at 512 + n * 512 because the header takes the first 512 bytes, and one sector holds
    // 128 four-byte entries.
    for (uint32_t I = 0; I < U32(44); ++I)
        for (uint32_t K = 0; K < 128; ++K) Fat.push_back(U32(512 + U32(76 + 4 * I) * 512 + 4 * K));
    std::vector<uint8_t> Dir;
    for (uint32_t S = U32(48); S != 0xFFFFFFFE; S = Fat[S])
        Dir.insert(Dir.end(), F.begin() + 512 + S * 512, F.begin() + 1024 + S * 512);
    auto Ent = [&](uint32_t I) { return Dir.data() + I * 128; };
    // Collects UTF-16 units up to the first zero unit, or 31 at most, the longest name an entry
    // can hold besides its terminator.
    auto Name = [&](uint32_t I) {
        std::u16string S;
        for (int K = 0; K < 31 && (Ent(I)[2 * K] | Ent(I)[2 * K + 1]); ++K)
            S.push_back(char16_t(Ent(I)[2 * K] | Ent(I)[2 * K + 1] << 8));
        return S;
    };
    // Reads a 32-bit field inside a directory entry. The offsets used below are 68 for the left
    // sibling, 72 for the right sibling and 76 for the child; 0xFFFFFFFF means no link. Byte 66 is
    // the type and byte 67 the colour, 0 for red and 1 for black.
    auto L = [&](uint32_t I, int Off) {
        const uint8_t* E = Ent(I) + Off;
        return uint32_t(E[0]) | E[1] << 8 | E[2] << 16 | uint32_t(E[3]) << 24;
    };
    int Checked = 0;
    std::function<int(uint32_t, const std::u16string*, const std::u16string*, int&)> Check =
        [&](uint32_t I, const std::u16string* Lo, const std::u16string* Hi, int& Count) -> int {
        // A missing child counts as one black node, so a black leaf has height 2 and a red leaf
        // height 1.
        if (I == 0xFFFFFFFF) return 1;
        ++Count;
        auto N = Name(I);
        if (Lo) {
            EXPECT_TRUE(CfNameLess(*Lo, N));
        }
        if (Hi) {
            EXPECT_TRUE(CfNameLess(N, *Hi));
        }
        bool Red = Ent(I)[67] == 0;
        for (uint32_t C : {L(I, 68), L(I, 72)})
            if (C != 0xFFFFFFFF && Red) {
                EXPECT_NE(Ent(C)[67], 0) << "red node with a red child";
            }
        // N is passed by address as the upper bound on the left and the lower bound on the right.
        // It lives in this call's frame, so it outlasts both recursive calls.
        int Bl = Check(L(I, 68), Lo, &N, Count);
        int Br = Check(L(I, 72), &N, Hi, Count);
        EXPECT_EQ(Bl, Br) << "unequal black height";
        return Bl + (Red ? 0 : 1);
    };
    // Entry 0 is the root storage, and its child field leads to the tree of its own children, n0
    // to n40, which makes 41 nodes.
    uint32_t RootChild = L(0, 76);
    int Count = 0;
    Check(RootChild, nullptr, nullptr, Count);
    EXPECT_EQ(Count, 41);
    // Goes through all directory slots after the root. Streams and unused slots have a type other
    // than 1 and are skipped, so only storages reach the tree check.
    for (uint32_t I = 1; I < Dir.size() / 128; ++I) {
        if (Ent(I)[66] != 1) continue;
        uint32_t C = L(I, 76);
        // n0 has no children and so no tree root whose colour could be read.
        if (C != 0xFFFFFFFF) {
            EXPECT_EQ(Ent(C)[67], 1) << "red tree root";
        }
        int N = 0;
        Check(C, nullptr, nullptr, N);
        auto W = Name(I);
        // Compares the number of nodes reached with the number in the name. A stream that was
        // written but not linked into the tree would show here: n7 with six reachable streams
        // would give "n6". Narrowing the name to char is enough because the names are plain ASCII.
        EXPECT_EQ("n" + std::to_string(N), std::string(W.begin(), W.end()));
        ++Checked;
    }
    EXPECT_EQ(Checked, 41);
}

TEST(CompoundFile, DeleteRenameMoveAndCopy) {
    auto R = CfStorage::CreateTemporary();
    auto A = R->CreateStorage("A");
    auto B = A->CreateStorage("B");
    PutStream(*B, "x", Pattern(1, 5000));
    PutStream(*A, "y", Pattern(2, 10));
    // Stays open through the move, the copy and the delete below, to show which of them an open
    // handle outlives.
    auto Open = B->OpenStream("x", CfAccess::Read);

    R->MoveElementTo("A", *R, "A2");
    EXPECT_EQ(CodeOf([&] { R->OpenStorage("A"); }), STG_E_FILENOTFOUND);
    auto A2 = R->OpenStorage("A2");
    EXPECT_EQ(ReadAll(*Open), Pattern(1, 5000)) << "an open stream survives its parent's move";
    // B now lies inside A2, so the move would hang A2 beneath its own descendant and cut both off
    // from the root.
    EXPECT_EQ(CodeOf([&] { R->MoveElementTo("A2", *B, "A3"); }), STG_E_ACCESSDENIED) << "into itself";
    A2->RenameElement("y", "z");
    // "B" is a storage and "z" a stream; names are unique within a storage whatever the kind of
    // element.
    EXPECT_EQ(CodeOf([&] { A2->RenameElement("z", "B"); }), STG_E_FILEALREADYEXISTS);

    // Copies share bytes until one side writes.
    auto C = R->CreateStorage("C");
    A2->CopyTo(*C);
    // The handle for C's "B" is a temporary that is gone after this line, yet the stream opened
    // through it stays usable.
    auto Cx = C->OpenStorage("B")->OpenStream("x", CfAccess::ReadWrite);
    Cx->Write("ABC", 3);
    // Both sides are checked: the source must still read as it was, and the copy must show the
    // write.
    EXPECT_EQ(ReadAll(*Open), Pattern(1, 5000));
    EXPECT_EQ(ReadAll(*Cx)[0], 'A');
    EXPECT_EQ(CodeOf([&] { A2->CopyTo(*B); }), STG_E_ACCESSDENIED);

    // Destroying a storage takes its contents with it. Handles already open on B and on the stream
    // inside it then fail with STG_E_REVERTED, while looking the name up again gives
    // STG_E_FILENOTFOUND.
    A2->DestroyElement("B");
    EXPECT_EQ(CodeOf([&] { Open->Size(); }), STG_E_REVERTED);
    EXPECT_EQ(CodeOf([&] { B->Elements(); }), STG_E_REVERTED);
    EXPECT_EQ(CodeOf([&] { A2->DestroyElement("B"); }), STG_E_FILENOTFOUND);
}

TEST(CompoundFile, StreamsGrowShrinkAndFillGapsWithZeros) {
    auto R = CfStorage::CreateTemporary();
    auto S = R->CreateStream("s");
    auto Big = Pattern(5, 300000);
    S->Write(Big.data(), int64_t(Big.size()));
    S->SetSize(1000);                  // frees chunks
    auto Other = R->CreateStream("t"); // may reuse the freed chunks
    Other->Write(Big.data(), 200000);
    S->SetSize(150000); // grown again: must read zeros, not the other stream's bytes
    auto B = ReadAll(*S);
    EXPECT_TRUE(std::equal(B.begin(), B.begin() + 1000, Big.begin()));
    EXPECT_TRUE(std::all_of(B.begin() + 1000, B.end(), [](uint8_t C) { return C == 0; }));
    // The size is 150000 here, so the write lands 100000 bytes past the end. The stream grows to
    // 250001, and the gap must read as zeros like the range added by SetSize.
    S->Seek(250000, CfOrigin::Beginning);
    S->Write("z", 1);
    B = ReadAll(*S);
    ASSERT_EQ(B.size(), 250001u);
    // Checks from 1000, where the kept data ends, up to but not including the final "z".
    EXPECT_TRUE(std::all_of(B.begin() + 1000, B.end() - 1, [](uint8_t C) { return C == 0; }));
    EXPECT_EQ(CodeOf([&] { S->Seek(-1, CfOrigin::Beginning); }), STG_E_INVALIDFUNCTION);
    // One byte above the largest size allowed must be refused with an error, not cut down to the
    // limit.
    EXPECT_EQ(CodeOf([&] { S->SetSize(kCfMaxStreamSize + 1); }), STG_E_MEDIUMFULL);
}

TEST(CompoundFile, ReadOnlyRootsRefuseChanges) {
    std::string P = BuildSample(test::ScratchDir() + "/ro.cfb");
    auto R = CfStorage::OpenFile(P, CfAccess::Read);
    // Opening a stream for writing is refused at the open itself. The last case opens for reading,
    // which is allowed, so there the refusal has to come from Write.
    for (auto F : std::vector<std::function<void()>>{
             [&] { R->CreateStream("n"); }, [&] { R->CreateStorage("n"); }, [&] { R->DestroyElement("s1"); },
             [&] { R->OpenStream("s1", CfAccess::ReadWrite); }, [&] { R->RenameElement("s1", "q"); },
             [&] { R->OpenStream("s1", CfAccess::Read)->Write("x", 1); }})
        EXPECT_EQ(CodeOf(F), STG_E_ACCESSDENIED);
}

TEST(CompoundFile, ChangeCountGrowsWithEveryWrite) {
    auto R = CfStorage::CreateTemporary();
    auto S = R->CreateStream("s");
    // Taken after CreateStream, so the growth measured below comes from the writes alone.
    uint64_t C0 = R->ChangeCount();
    S->Write("a", 1);
    uint64_t C1 = R->ChangeCount();
    S->Write("b", 1);
    EXPECT_LT(C0, C1);
    EXPECT_LT(C1, R->ChangeCount());
    // A zero-length read may be given a null buffer. Listing the elements afterwards must leave
    // the count where it was.
    S->Read(nullptr, 0);
    uint64_t C2 = R->ChangeCount();
    R->Elements();
    EXPECT_EQ(C2, R->ChangeCount());
}

TEST(CompoundFile, FilesAreOpenedExclusively) {
    std::string P = BuildSample(test::ScratchDir() + "/ex.cfb");
    auto Bytes = FileBytes(P);
    {
        // With no share argument the file is held for this root alone. The attempts below come
        // from the same process, so the lock has to hold between two roots of one process, not
        // just between processes.
        auto R = CfStorage::OpenFile(P, CfAccess::ReadWrite);
        EXPECT_EQ(CodeOf([&] { CfStorage::OpenFile(P, CfAccess::Read); }), STG_E_SHAREVIOLATION);
        EXPECT_EQ(CodeOf([&] { CfStorage::CreateFile(P); }), STG_E_SHAREVIOLATION);
        // CreateFile must get the lock before it truncates or replaces anything; otherwise a
        // refused create would already have destroyed the document.
        EXPECT_EQ(FileBytes(P), Bytes) << "a refused create leaves the file alone";
        EXPECT_EQ(CodeOf([&] { CfStorage::OpenTemporaryCopy(P); }), STG_E_SHAREVIOLATION);
        // The lock moves to the new file when a commit replaces it.
        R->CreateStream("new");
        R->Commit();
        // The commit put a different file under this path. A lock kept only on the old one would
        // no longer stop this open.
        EXPECT_EQ(CodeOf([&] { CfStorage::OpenFile(P, CfAccess::Read); }), STG_E_SHAREVIOLATION);
    }
    // Readers that both ask for DenyWrite can share the file, but while they live a writer is
    // refused.
    auto A = CfStorage::OpenFile(P, CfAccess::Read, CfShare::DenyWrite);
    auto B = CfStorage::OpenFile(P, CfAccess::Read, CfShare::DenyWrite);
    EXPECT_EQ(CodeOf([&] { CfStorage::OpenFile(P, CfAccess::ReadWrite); }), STG_E_SHAREVIOLATION);
    EXPECT_EQ(CodeOf([&] { CfStorage::OpenFile(test::ScratchDir() + "/none.cfb", CfAccess::Read); }),
              STG_E_FILENOTFOUND);
}

TEST(CompoundFile, CommitWritesBesideAndRenamesOver) {
    std::string Dir = test::ScratchDir() + "/save";
    // The document gets a directory of its own, so the count at the end can show that nothing else
    // was left there.
    fs::create_directories(Dir);
    std::string P = BuildSample(Dir + "/doc.cfb");
    ::chmod(P.c_str(), 0640);
    ino_t Before;
    {
        struct stat St;
        ::stat(P.c_str(), &St);
        // The inode number tells a rewrite in place from a replacement. A new file is written
        // while the old one still exists, so the two can't have the same number.
        Before = St.st_ino;
    }
    {
        auto R = CfStorage::OpenFile(P, CfAccess::ReadWrite);
        R->Commit(); // unchanged: not rewritten
        struct stat St;
        ::stat(P.c_str(), &St);
        EXPECT_EQ(St.st_ino, Before);
        R->DestroyElement("s200000");
        PutStream(*R, "added", Pattern(7, 9000));
        R->Commit();
        ::stat(P.c_str(), &St);
        EXPECT_NE(St.st_ino, Before);
        // The replacement is a new file, so the 0640 set above survives only if the save carries
        // the old mode over.
        EXPECT_EQ(St.st_mode & 0777, 0640u);
        // After the commit the open root reads from the new file.
        EXPECT_EQ(ReadAll(*R->OpenStream("s65537", CfAccess::Read)), Pattern(12, 65537));
        // Not committed, so this change reaches the disk only if releasing the root saves it.
        PutStream(*R, "later", Pattern(8, 100));
    } // released: written
    // Opened after the block because the writer held the file exclusively until its release.
    auto R = CfStorage::OpenFile(P, CfAccess::Read);
    EXPECT_EQ(ReadAll(*R->OpenStream("added", CfAccess::Read)), Pattern(7, 9000));
    EXPECT_EQ(ReadAll(*R->OpenStream("later", CfAccess::Read)), Pattern(8, 100));
    EXPECT_EQ(CodeOf([&] { R->OpenStream("s200000", CfAccess::Read); }), STG_E_FILENOTFOUND);
    size_t Files = 0;
    for (auto& E : fs::directory_iterator(Dir)) ++Files, (void)E;
    EXPECT_EQ(Files, 1u) << "no temporary file is left beside the document";
}

namespace {

// A file-size limit for the test's scope: writes past it fail as on a full disk.
struct TFileSizeLimit {
    // Lowers the limit for the whole process, so it covers all regular files written while the
    // object lives. Contents should therefore be prepared before it is created.
    explicit TFileSizeLimit(rlim_t Bytes) {
        getrlimit(RLIMIT_FSIZE, &Saved);
        // Exceeding the limit raises SIGXFSZ, which by default ends the process. With the signal
        // ignored, the write returns an error that the engine can report.
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit Small = Saved;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without special rights.
        Small.rlim_cur = Bytes;
        setrlimit(RLIMIT_FSIZE, &Small);
    }
    ~TFileSizeLimit() {
        // The limit goes back before the handler, so there is no moment when a low limit meets the
        // default action of SIGXFSZ.
        setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, OldHandler);
    }
    struct rlimit Saved;
    void (*OldHandler)(int);
};

// Gives an empty string when F doesn't throw, so a check for a message prefix fails in that case
// too.
std::string MessageOf(const std::function<void()>& F) {
    try {
        F();
    } catch (const EOleSysError& E) {
        return E.Message();
    }
    return {};
}

// Counts the entries directly in Dir, without going into subdirectories.
size_t FileCount(const std::string& Dir) {
    size_t Files = 0;
    for (auto& E : fs::directory_iterator(Dir)) ++Files, (void)E;
    return Files;
}

// The temporary files that saves of the file leave beside it when they die before the rename.
std::vector<std::string> SaveTemps(const std::string& Dir, const std::string& Name) {
    std::vector<std::string> Out;
    for (auto& E : fs::directory_iterator(Dir)) {
        const std::string F = E.path().filename().string();
        // Matches names of the form .Name.something.tmp, so for "doc.cfb" both
        // ".doc.cfb.1234abcd.tmp" and ".doc.cfb.notmine.tmp" are listed, but
        // ".other.cfb.0badcafe.tmp" is not.
        if (F.rfind("." + Name + ".", 0) == 0 && F.size() > 4 && F.compare(F.size() - 4, 4, ".tmp") == 0)
            Out.push_back(F);
    }
    // Directory iteration has no defined order; sorting lets callers compare with a fixed list.
    std::sort(Out.begin(), Out.end());
    return Out;
}

} // namespace

TEST(CompoundFile, FailedSaveLeavesThePreviousFile) {
    std::string Dir = test::ScratchDir() + "/full";
    fs::create_directories(Dir);
    std::string P = BuildSample(Dir + "/doc.cfb");
    auto Old = FileBytes(P);
    {
        auto R = CfStorage::OpenFile(P, CfAccess::ReadWrite);
        // Written before the limit starts, so the failure comes from the save and not from filling
        // the stream. At 2 MiB the stream is well over the 600 KiB limit, while the sample's own
        // streams, about 350,000 bytes, would fit.
        PutStream(*R, "huge", Pattern(3, 2 << 20));
        {
            TFileSizeLimit Limit(600 * 1024);
            EXPECT_EQ(CodeOf([&] { R->Commit(); }), STG_E_MEDIUMFULL);
            // The full disk is named with the file, as every other save error is.
            EXPECT_EQ(MessageOf([&] { R->Commit(); }).rfind("cannot save " + P + " (", 0), 0u);
            EXPECT_EQ(FileBytes(P), Old);
        }
        // Counts as a change made after the failure, so the release saves again. In the release
        // test below nothing changes after the failed commit, and nothing is written.
        R->DestroyElement("huge");
    } // released after a change since the failure: saved
    // Neither the two failed commits nor the successful save may leave a temporary file behind.
    EXPECT_EQ(FileCount(Dir), 1u);
    auto R = CfStorage::OpenFile(P, CfAccess::Read);
    EXPECT_EQ(CodeOf([&] { R->OpenStream("huge", CfAccess::Read); }), STG_E_FILENOTFOUND);
    EXPECT_EQ(ReadAll(*R->OpenStream("s4096", CfAccess::Read)), Pattern(9, 4096));
}

TEST(CompoundFile, SavesAtReleaseReportFailuresAndDoNotRepeatAFailedCommit) {
    std::string Dir = test::ScratchDir() + "/release";
    fs::create_directories(Dir);
    std::vector<std::string> Reported;
    // A save during release has no caller to throw to, so the engine hands the exception to this
    // handler. It captures Reported by reference and must be removed before Reported goes out of
    // scope, which the last line of the test does.
    SetCfReleaseErrorHandler([&](std::exception_ptr E) {
        try {
            std::rethrow_exception(E);
        } catch (const EOleSysError& X) {
            Reported.push_back(X.Message());
        }
    });
    // Released without a commit, the save fails: the failure reaches the handler, naming the file.
    const std::string Lost = Dir + "/lost.cfb";
    {
        auto R = CfStorage::CreateFile(Lost);
        PutStream(*R, "big", Pattern(1, 1 << 20));
        TFileSizeLimit Limit(64 * 1024);
        // Limit was declared after R and would be destroyed first, lifting the limit before the
        // save. Releasing R by hand makes the save run while the limit is still in force.
        R.reset();
    }
    ASSERT_EQ(Reported.size(), 1u);
    EXPECT_EQ(Reported[0].rfind("cannot save " + Lost, 0), 0u) << Reported[0];
    // The file had not been saved before, so a failed first save must leave nothing at the path,
    // not even an empty file.
    EXPECT_FALSE(fs::exists(Lost));

    // A commit that failed, its caller told, is not tried again when the file is released, even
    // where it would now succeed.
    Reported.clear();
    const std::string Kept = BuildSample(Dir + "/kept.cfb");
    const auto Old = FileBytes(Kept);
    {
        // The limit's scope closes before R's, so a save at release would succeed. The file must
        // stay as it was all the same: the caller has already been told that the commit failed,
        // and the handler must not hear of it a second time.
        auto R = CfStorage::OpenFile(Kept, CfAccess::ReadWrite);
        PutStream(*R, "big", Pattern(2, 1 << 20));
        {
            TFileSizeLimit Limit(300 * 1024);
            EXPECT_EQ(CodeOf([&] { R->Commit(); }), STG_E_MEDIUMFULL);
        }
    }
    EXPECT_EQ(FileBytes(Kept), Old);
    EXPECT_TRUE(Reported.empty());
    // A release that saves without trouble reports nothing.
    {
        auto R = CfStorage::OpenFile(Kept, CfAccess::ReadWrite);
        PutStream(*R, "small", Pattern(3, 100));
    }
    EXPECT_TRUE(Reported.empty());
    EXPECT_EQ(ReadAll(*CfStorage::OpenFile(Kept, CfAccess::Read)->OpenStream("small", CfAccess::Read)),
              Pattern(3, 100));
    // Only kept.cfb remains, which also shows that the failed saves of both files removed their
    // temporary files.
    EXPECT_EQ(FileCount(Dir), 1u);
    SetCfReleaseErrorHandler(nullptr);
}

TEST(CompoundFile, SavesKilledBeforeTheRenameLeaveNothingAfterTheNextSave) {
    std::string Dir = test::ScratchDir() + "/killed";
    fs::create_directories(Dir);
    const std::string P = BuildSample(Dir + "/doc.cfb");
    // 48 MiB makes the write last long enough for the parent to see the temporary file and kill
    // the child before the rename.
    const auto Big = Pattern(4, 48 << 20);
    // Saves in child processes, killed while their temporary file is being written.
    int Left = 0;
    // The race can't be won every time, so up to 40 tries are made for three leftovers. The count
    // can climb only if a save that dies before its rename hasn't yet removed those of earlier
    // ones.
    for (int Try = 0; Try < 40 && Left < 3; ++Try) {
        const size_t Before = SaveTemps(Dir, "doc.cfb").size();
        pid_t Child = ::fork();
        ASSERT_GE(Child, 0);
        // The child leaves through _exit, so it runs none of the parent's test clean-up and
        // doesn't continue with the tests that follow.
        if (Child == 0) {
            auto R = CfStorage::OpenFile(P, CfAccess::ReadWrite);
            PutStream(*R, "big", Big);
            R->Commit();
            ::_exit(0);
        }
        bool Seen = false;
        // Polls every 100 microseconds, up to 20000 times, so a child that shows no temporary file
        // costs about two seconds. Killing one that has already finished does no harm, since its
        // id stays reserved until waitpid collects it.
        for (int Wait = 0; Wait < 20000 && !Seen; ++Wait) {
            Seen = SaveTemps(Dir, "doc.cfb").size() > Before;
            if (!Seen) ::usleep(100);
        }
        ::kill(Child, SIGKILL);
        ::waitpid(Child, nullptr, 0);
        // Counted afresh instead of incremented, because a kill that comes after the rename leaves
        // no temporary file.
        Left = int(SaveTemps(Dir, "doc.cfb").size());
    }
    ASSERT_GE(Left, 3) << "no save was caught before its rename";
    // Temporary files that are not of this file, or that a live save holds, stay.
    WriteBytes(Dir + "/.other.cfb.0badcafe.tmp", {1});
    // Has the prefix and ending of this document's temporary files, but a middle part that is not
    // hex digits like "1234abcd". A save must leave such a file alone, locked or not.
    WriteBytes(Dir + "/.doc.cfb.notmine.tmp", {2});
    const std::string Live = Dir + "/.doc.cfb.1234abcd.tmp";
    WriteBytes(Live, {3});
    // Stands in for a save still running in another process. An flock lock belongs to the open
    // file description, so it also conflicts with the engine's own descriptors in this process,
    // and a read-only descriptor is enough to take it.
    int LiveFd = ::open(Live.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(LiveFd, LOCK_EX), 0);
    {
        auto R = CfStorage::OpenFile(P, CfAccess::ReadWrite);
        PutStream(*R, "small", Pattern(5, 10));
        R->Commit();
    }
    // The leftovers of the killed children are gone. The locked file and the one with the foreign
    // name remain, in sorted order with the digit before the letter.
    EXPECT_EQ(SaveTemps(Dir, "doc.cfb"),
              (std::vector<std::string>{".doc.cfb.1234abcd.tmp", ".doc.cfb.notmine.tmp"}));
    EXPECT_TRUE(fs::exists(Dir + "/.other.cfb.0badcafe.tmp"));
    ::close(LiveFd);
    // Once its writer is gone, the next save removes it too.
    {
        // The lock ended with the close above. This save happens at release, without a Commit, and
        // must clean up just the same.
        auto R = CfStorage::OpenFile(P, CfAccess::ReadWrite);
        PutStream(*R, "small", Pattern(6, 10));
    }
    EXPECT_EQ(SaveTemps(Dir, "doc.cfb"), std::vector<std::string>{".doc.cfb.notmine.tmp"});
    auto R = CfStorage::OpenFile(P, CfAccess::Read);
    EXPECT_EQ(ReadAll(*R->OpenStream("small", CfAccess::Read)), Pattern(6, 10));
}

TEST(CompoundFile, WorkingCopiesLiveInAnUnlinkedPrivateFile) {
    std::string P = BuildSample(test::ScratchDir() + "/wc.cfb");
    auto Before = FileBytes(P);
    auto T = CfStorage::OpenTemporaryCopy(P);
    std::string Name = T->FileName();
    // rfind with position 0 finds "qzt" only at the very start of the file name.
    EXPECT_NE(fs::path(Name).filename().string().rfind("qzt", 0), std::string::npos);
    EXPECT_FALSE(fs::exists(Name)) << "unlinked at once";
    // Find the open descriptor of the deleted file and check who may read it.
    bool Found = false;
    // The name is gone from its directory, but Linux still lists the open descriptor here. The
    // link of a deleted file has " (deleted)" after the path, so the name is compared as a prefix
    // and not for equality.
    for (auto& E : fs::directory_iterator("/proc/self/fd")) {
        std::error_code Ec;
        auto Target = fs::read_symlink(E.path(), Ec).string();
        if (Ec || Target.find(Name) != 0) continue;
        struct stat St;
        // stat on the /proc entry reaches the open file itself, which still has its mode although
        // its path no longer exists.
        ASSERT_EQ(::stat(E.path().c_str(), &St), 0);
        EXPECT_EQ(St.st_mode & 0777, 0600u);
        Found = true;
    }
    EXPECT_TRUE(Found);
    // The source is not held: it can be opened exclusively while the working copy lives.
    EXPECT_EQ(CodeOf([&] { CfStorage::OpenFile(P, CfAccess::ReadWrite); }), 0);
    T->DestroyElement("s1");
    PutStream(*T, "s1", Pattern(1000, 100));
    // Edits to the working copy must not reach the source until it is saved over it explicitly
    // below.
    EXPECT_EQ(FileBytes(P), Before);
    EXPECT_EQ(ReadAll(*T->OpenStream("s4097", CfAccess::Read)), Pattern(10, 4097));
    // Saving the working copy over its source.
    {
        // CreateFile may start over on the same path because T has its own bytes and doesn't read
        // from P. CopyTo moves the whole tree across, and Commit puts it in place.
        auto F = CfStorage::CreateFile(P);
        T->CopyTo(*F);
        F->Commit();
    }
    auto R = CfStorage::OpenFile(P, CfAccess::Read);
    EXPECT_EQ(ReadAll(*R->OpenStream("s1", CfAccess::Read)), Pattern(1000, 100));
    EXPECT_EQ(
        ReadAll(*R->OpenStorage("Sheets")->OpenStorage("第1シート")->OpenStream("Objects", CfAccess::Read)),
        Pattern(99, 7000));
}

// ---- damaged files ----

namespace {

// One kind of damage: What names it in a failure message, and Apply edits the bytes of a good
// file, possibly changing their number.
struct Patch {
    const char* What;
    std::function<void(std::vector<uint8_t>&)> Apply;
};

uint32_t Get32(const std::vector<uint8_t>& F, size_t O) {
    return uint32_t(F[O]) | F[O + 1] << 8 | F[O + 2] << 16 | uint32_t(F[O + 3]) << 24;
}
void Set32(std::vector<uint8_t>& F, size_t O, uint32_t V) {
    for (int I = 0; I < 4; ++I) F[O + I] = uint8_t(V >> (8 * I));
}
size_t DirEntry(const std::vector<uint8_t>& F, uint32_t I) {
    return 512 + size_t(Get32(F, 48)) * 512 + I * 128;
}
// Gives the file offset of the FAT entry for sector S. It looks only in the first FAT sector, so S
// must be below 128; the file damaged here is small enough for that.
size_t FatPos(const std::vector<uint8_t>& F, uint32_t S) {
    return 512 + Get32(F, 76) * 512 + 4 * S;
}

// Opens the file and reads everything in it; damaged input must raise EOleSysError only.
int32_t OpenAndReadAll(const std::string& P) {
    return CodeOf([&] {
        // Opening alone isn't enough, since a broken stream chain may show only when the stream is
        // read. Listing goes through all storages and reads all streams.
        auto R = CfStorage::OpenFile(P, CfAccess::Read);
        Listing(*R);
    });
}

} // namespace

TEST(CompoundFile, DamagedFilesRaiseStorageErrors) {
    std::string Dir = test::ScratchDir();
    std::string P = Dir + "/good.cfb";
    {
        auto R = CfStorage::CreateFile(P);
        PutStream(*R, "big", Pattern(1, 20000));
        PutStream(*R, "small", Pattern(2, 300));
        auto S = R->CreateStorage("sub");
        PutStream(*S, "x", Pattern(3, 10));
        R->Commit();
    }
    auto Good = FileBytes(P);
    // Makes sure the undamaged file reads without error, so the failures below come from the
    // patches.
    ASSERT_EQ(OpenAndReadAll(P), 0);
    // Entries in our layout: root 0, then the root's children in order (big, sub, small), then x.
    Patch Patches[] = {
        {"empty file", [](auto& F) { F.clear(); }},
        {"truncated header", [](auto& F) { F.resize(300); }},
        {"truncated data", [](auto& F) { F.resize(F.size() / 2); }},
        {"wrong signature", [](auto& F) { F[0] = 0; }},
        {"version 4 with 512-byte sectors", [](auto& F) { F[26] = 4; }},
        {"sector shift 30", [](auto& F) { F[30] = 30; }},
        {"mini sector shift 12", [](auto& F) { F[32] = 12; }},
        {"FAT count larger than the file", [](auto& F) { Set32(F, 44, 0x7FFFFFFF); }},
        {"DIFAT count larger than the file", [](auto& F) { Set32(F, 72, 0x10000000), Set32(F, 44, 200); }},
        {"FAT sector outside the file", [](auto& F) { Set32(F, 76, 0x00FFFFFF); }},
        {"directory start outside the file", [](auto& F) { Set32(F, 48, 0x00FFFFFF); }},
        {"directory chain loops", [](auto& F) { Set32(F, FatPos(F, Get32(F, 48)), Get32(F, 48)); }},
        {"stream chain loops",
         [](auto& F) {
             // Entry 1 is "big", and offset 116 holds its first sector. The stream lies in
             // consecutive sectors, so pointing the third one, S + 2, back to S makes the chain go
             // round without end.
             uint32_t S = Get32(F, DirEntry(F, 1) + 116);
             Set32(F, FatPos(F, S + 2), S);
         }},
        {"stream chain leaves the file",
         [](auto& F) {
             // The first sector's successor is far outside the file, so the chain breaks after one
             // sector of a stream that needs 40.
             uint32_t S = Get32(F, DirEntry(F, 1) + 116);
             Set32(F, FatPos(F, S), 0x00FFFFF0);
         }},
        {"stream larger than the file", [](auto& F) { Set32(F, DirEntry(F, 1) + 120, 0x40000000); }},
        {"small stream larger than the mini stream", [](auto& F) { Set32(F, DirEntry(F, 3) + 120, 4000); }},
        {"mini stream chain leaves the mini FAT", [](auto& F) { Set32(F, DirEntry(F, 3) + 116, 100000); }},
        {"root child points to itself", [](auto& F) { Set32(F, DirEntry(F, 0) + 76, 0); }},
        {"storage child points to its parent", [](auto& F) { Set32(F, DirEntry(F, 2) + 76, 2); }},
        {"sibling cycle", [](auto& F) { Set32(F, DirEntry(F, 1) + 68, 2); }},
        {"link outside the directory", [](auto& F) { Set32(F, DirEntry(F, 2) + 72, 5000); }},
        {"link to an unused entry", [](auto& F) { Set32(F, DirEntry(F, 4) + 72, 6); }},
        {"name length 200", [](auto& F) { F[DirEntry(F, 1) + 64] = 200; }},
        {"name with a backslash", [](auto& F) { F[DirEntry(F, 1)] = '\\'; }},
        {"first entry not the root", [](auto& F) { F[DirEntry(F, 0) + 66] = 1; }},
        {"duplicate names", [](auto& F) { std::memcpy(&F[DirEntry(F, 3)], &F[DirEntry(F, 1)], 66); }},
    };
    for (auto& Pt : Patches) {
        // Starts from the good bytes again, so the patches don't add up and a failure points to
        // one kind of damage.
        auto F = Good;
        Pt.Apply(F);
        std::string Q = Dir + "/bad.cfb";
        WriteBytes(Q, F);
        int32_t Code = OpenAndReadAll(Q);
        // Which of the three errors appears depends on where the damage is met. Code 0 would mean
        // that it went unnoticed, and that fails as well.
        EXPECT_TRUE(Code == STG_E_DOCFILECORRUPT || Code == STG_E_INVALIDHEADER || Code == STG_E_READFAULT)
            << Pt.What << ": " << std::hex << Code;
    }
}

TEST(CompoundFile, DeeplyNestedStoragesAreRefusedNotRecursed) {
    // A hand-made file whose directory nests storages 3000 deep, each the only child of the last.
    const uint32_t N = 3000;
    // Rounds up at four entries per sector: 3001 entries take (3001 + 3) / 4 = 751 sectors.
    uint32_t DirSecs = (N + 1 + 3) / 4;
    // One FAT sector describes 128 sectors, and the FAT must cover itself too, hence the spare
    // one: (751 + 1 + 127) / 128 + 1 = 7. The file then has 758 sectors, within the 7 * 128 = 896
    // the FAT can describe.
    uint32_t FatSecs = (DirSecs + 1 + 127) / 128 + 1;
    std::vector<uint8_t> F(512 + (FatSecs + DirSecs) * 512, 0);
    const uint8_t Sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(F.data(), Sig, 8);
    // Version 3 with 512-byte sectors (shift 9) and 64-byte mini sectors (shift 6). These fields
    // must be right, or the file would be refused for its header before its nesting is looked at.
    F[24] = 0x3E, F[26] = 3, F[28] = 0xFE, F[29] = 0xFF, F[30] = 9, F[32] = 6;
    // The directory starts at sector FatSecs, right after the FAT. 0xFFFFFFFE at 60 and 68 says
    // that there is no mini FAT and no further list of FAT sectors.
    Set32(F, 44, FatSecs), Set32(F, 48, FatSecs), Set32(F, 56, 4096), Set32(F, 60, 0xFFFFFFFE),
        Set32(F, 68, 0xFFFFFFFE);
    for (uint32_t I = 0; I < 109; ++I) Set32(F, 76 + 4 * I, I < FatSecs ? I : 0xFFFFFFFF);
    for (uint32_t S = 0; S < FatSecs * 128; ++S) {
        // Sectors 0 to 6 are marked as FAT sectors, 7 to 756 each point to the next, 757 ends the
        // directory chain, and the remaining entries are free.
        uint32_t V = S < FatSecs                  ? 0xFFFFFFFD
                     : S < FatSecs + DirSecs - 1  ? S + 1
                     : S == FatSecs + DirSecs - 1 ? 0xFFFFFFFE
                                                  : 0xFFFFFFFF;
        Set32(F, 512 + 4 * S, V);
    }
    for (uint32_t I = 0; I <= N; ++I) {
        size_t O = 512 + FatSecs * 512 + I * 128;
        F[O] = I == 0 ? 'R' : 'd';
        // The name length is in bytes and includes the terminator, so a one-letter name has 2 + 2
        // = 4.
        F[O + 64] = 4;
        F[O + 66] = I == 0 ? 5 : 1;
        Set32(F, O + 68, 0xFFFFFFFF), Set32(F, O + 72, 0xFFFFFFFF);
        // Each storage's child is the next entry, and entry 3000 has none. The links form a plain
        // chain without a cycle, so only the depth is out of the ordinary.
        Set32(F, O + 76, I < N ? I + 1 : 0xFFFFFFFF);
    }
    std::string P = test::ScratchDir() + "/deep.cfb";
    WriteBytes(P, F);
    // A reader that called itself once per level could run out of stack here; the engine must
    // instead answer with an ordinary storage error.
    EXPECT_EQ(OpenAndReadAll(P), STG_E_DOCFILECORRUPT);
}

// A version-4 file (4,096-byte sectors) made by hand: a FAT sector, a directory sector, a mini FAT
// sector, the mini stream and a 5,000-byte stream in two sectors.
TEST(CompoundFile, ReadsVersion4Files) {
    const uint32_t Ss = 4096;
    // The header takes up a whole 4096-byte sector in this version, followed by sectors 0 to 5.
    std::vector<uint8_t> F(Ss * 7, 0);
    const uint8_t Sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(F.data(), Sig, 8);
    F[24] = 0x3E, F[26] = 4, F[28] = 0xFE, F[29] = 0xFF, F[30] = 12, F[32] = 6;
    // Offset 40, the number of directory sectors, is filled in for version 4. The directory starts
    // at sector 1, and the mini FAT is the single sector 2.
    Set32(F, 40, 1), Set32(F, 44, 1), Set32(F, 48, 1), Set32(F, 56, 4096), Set32(F, 60, 2), Set32(F, 64, 1),
        Set32(F, 68, 0xFFFFFFFE);
    Set32(F, 76, 0);
    for (int I = 1; I < 109; ++I) Set32(F, 76 + 4 * I, 0xFFFFFFFF);
    auto Sec = [&](uint32_t S) { return size_t(S + 1) * Ss; };
    // Indexed by sector: the FAT itself, then the directory, mini FAT and mini stream with one
    // sector each, then the large stream going from 4 to 5, where it ends.
    uint32_t Fat[6] = {0xFFFFFFFD, 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE, 5, 0xFFFFFFFE};
    for (uint32_t I = 0; I < 1024; ++I) Set32(F, Sec(0) + 4 * I, I < 6 ? Fat[I] : 0xFFFFFFFF);
    // The 100-byte stream needs two 64-byte mini sectors: mini sector 0 points to 1, and 1 ends
    // the chain.
    for (uint32_t I = 0; I < 1024; ++I)
        Set32(F, Sec(2) + 4 * I, I == 0 ? 1 : I == 1 ? 0xFFFFFFFE : 0xFFFFFFFF);
    auto Small = Pattern(41, 100), Big = Pattern(42, 5000);
    std::memcpy(&F[Sec(3)], Small.data(), 100);
    // A single copy is enough because sectors 4 and 5 are neighbours: 4096 bytes fall in the first
    // and 904 in the second.
    std::memcpy(&F[Sec(4)], Big.data(), 5000);
    // Fills one directory entry. The name is widened to UTF-16 by writing every second byte, which
    // works for ASCII only, and its length counts the terminator: "Big" gives 2 * 3 + 2 = 8.
    auto Dirent = [&](uint32_t I, const char* Name, uint8_t Type, uint32_t L, uint32_t R, uint32_t C,
                      uint32_t Start, uint64_t Size) {
        size_t O = Sec(1) + I * 128;
        size_t K = 0;
        for (; Name[K]; ++K) F[O + 2 * K] = uint8_t(Name[K]);
        F[O + 64] = uint8_t(2 * K + 2);
        F[O + 66] = Type, F[O + 67] = 1;
        Set32(F, O + 68, L), Set32(F, O + 72, R), Set32(F, O + 76, C), Set32(F, O + 116, Start);
        Set32(F, O + 120, uint32_t(Size)), Set32(F, O + 124, uint32_t(Size >> 32));
    };
    // Sets the three links of all 32 slots to "none", as a zero would point to entry 0. The used
    // entries are overwritten just below.
    for (uint32_t I = 0; I < 32; ++I)
        Set32(F, Sec(1) + I * 128 + 68, 0xFFFFFFFF), Set32(F, Sec(1) + I * 128 + 72, 0xFFFFFFFF),
            Set32(F, Sec(1) + I * 128 + 76, 0xFFFFFFFF);
    // In the root entry, start and size describe the mini stream: it begins at sector 3 and is 128
    // bytes long, the two mini sectors the small stream occupies.
    Dirent(0, "Root Entry", 5, 0xFFFFFFFF, 0xFFFFFFFF, 1, 3, 128);
    Dirent(1, "Big", 2, 2, 0xFFFFFFFF, 0xFFFFFFFF, 4, 5000);
    Dirent(2, "tiny", 2, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 100);
    std::string P = test::ScratchDir() + "/v4.cfb";
    WriteBytes(P, F);
    auto R = CfStorage::OpenFile(P, CfAccess::ReadWrite);
    EXPECT_EQ(ReadAll(*R->OpenStream("Big", CfAccess::Read)), Big);
    EXPECT_EQ(ReadAll(*R->OpenStream("tiny", CfAccess::Read)), Small);
    // Saved again, as version 3.
    R->CreateStream("new");
    R->Commit();
    // Byte 26 is the low byte of the major version, 4 in the file as it was made above.
    EXPECT_EQ(FileBytes(P)[26], 3);
}

// ---- outside checks ----

namespace {

// Runs a command and returns its output. A nonzero exit status fails the test and prints the
// output, so an error in an outside tool shows its own message.
std::string Shell(const std::string& Cmd) {
    int Status = 0;
    std::string Out = test::CommandOutput(Cmd, &Status);
    EXPECT_EQ(Status, 0) << Cmd << "\n" << Out;
    return Out;
}

} // namespace

// python3-olefile reads what we write: same tree, same bytes (a stream large enough for the DIFAT).
TEST(CompoundFile, OlefileReadsOurFiles) {
    std::string P = test::ScratchDir() + "/ole.cfb";
    std::vector<std::string> Want;
    {
        auto R = CfStorage::CreateFile(P);
        // 8 MiB is 16384 sectors, and at 128 entries per FAT sector that takes 128 FAT sectors,
        // more than the 109 the header can list.
        PutStream(*R, "huge", Pattern(1, 8 << 20)); // more than 109 FAT sectors
        for (size_t Sz : kSizes) PutStream(*R, "s" + std::to_string(Sz), Pattern(uint32_t(Sz), Sz));
        auto A = R->CreateStorage("Sheets");
        auto B = A->CreateStorage("Sheet0");
        PutStream(*B, "Data", Pattern(7, 3000));
        // A storage without children must also show up in the other reader's listing.
        B->CreateStorage("empty");
        R->Commit();
        // Taken from the root that is still open, in the engine's order, and compared below with
        // what the script prints.
        Want = Listing(*R);
    }
    std::string Script = test::ScratchDir() + "/dump.py";
    {
        std::ofstream S(Script);
        // Sorts by length and then upper-case name and prints the same line format as List, so the
        // two listings can be compared directly. raise_defects makes olefile raise an error on
        // incorrect structures instead of reading past them, and Shell then sees the failed exit
        // status.
        S << "import olefile, sys\n"
             "f = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)\n"
             "out = []\n"
             "def walk(e, prefix):\n"
             "    for k in sorted(e.kids, key=lambda k: (len(k.name), k.name.upper())):\n"
             "        p = prefix + k.name\n"
             "        if k.entry_type == olefile.STGTY_STORAGE:\n"
             "            out.append(p + '/')\n"
             "            walk(k, p + '/')\n"
             "        else:\n"
             "            b = f.openstream(p.split('/')).read()\n"
             "            h = 1469598103934665603\n"
             "            for c in b: h = ((h ^ c) * 1099511628211) & 0xFFFFFFFFFFFFFFFF\n"
             "            out.append('%s=%d:%d' % (p, len(b), h))\n"
             "walk(f.root, '')\n"
             "print('\\n'.join(out))\n";
    }
    std::string Out = Shell("/usr/bin/python3 " + Script + " " + P);
    std::vector<std::string> Got;
    std::istringstream In(Out);
    for (std::string L; std::getline(In, L);) Got.push_back(L);
    EXPECT_EQ(Got, Want);
}

// gsf writes compound files that we read: small files in the mini stream, and one large enough to
// need the DIFAT.
TEST(CompoundFile, ReadsFilesWrittenByGsf) {
    std::string Dir = test::ScratchDir() + "/gsfsrc";
    fs::create_directories(Dir + "/top/inner");
    // The keys serve both as paths on disk and as paths in the compound file. c.bin has exactly
    // 4096 bytes, the cutoff at which a stream is no longer kept in the mini stream, and z.bin is
    // empty.
    std::map<std::string, std::vector<uint8_t>> Files = {
        {"top/a.txt", Pattern(1, 10)},         {"top/inner/b.bin", Pattern(2, 3000)},
        {"top/inner/c.bin", Pattern(3, 4096)}, {"top/big.bin", Pattern(4, 9 << 20)},
        {"top/z.bin", Pattern(5, 0)},
    };
    for (auto& [N, B] : Files) WriteBytes(Dir + "/" + N, B);
    std::string P = test::ScratchDir() + "/gsf.ole";
    // Changes directory first and passes the relative name, so that "top" becomes the storage
    // directly below the root.
    Shell("cd " + Dir + " && gsf createole " + P + " top 2>&1");
    auto R = CfStorage::OpenFile(P, CfAccess::Read);
    auto Top = R->OpenStorage("top");
    for (auto& [N, B] : Files) {
        std::shared_ptr<CfStorage> S = Top;
        // Drops "top/" because Top is already open. At most one more folder level is split off,
        // which is enough for "inner/b.bin"; deeper paths would need a loop.
        std::string Rest = N.substr(4);
        auto Slash = Rest.find('/');
        if (Slash != std::string::npos)
            S = Top->OpenStorage(Rest.substr(0, Slash)), Rest = Rest.substr(Slash + 1);
        EXPECT_EQ(ReadAll(*S->OpenStream(Rest, CfAccess::Read)), B) << N;
    }
    // And what we make of it reads back in gsf.
    std::string Q = test::ScratchDir() + "/gsf2.ole";
    {
        auto F = CfStorage::CreateFile(Q);
        // The source root is open for reading only, which is enough for copying out of it.
        R->CopyTo(*F);
        F->Commit();
    }
    std::string Cat = Shell("gsf cat " + Q + " top/inner/b.bin | od -An -tx1 | head -1");
    char Hex[8];
    // od prints a space and two hex digits for each byte, so the first three characters of its
    // output are the first byte of b.bin.
    std::snprintf(Hex, sizeof Hex, " %02x", Files["top/inner/b.bin"][0]);
    EXPECT_EQ(Cat.substr(0, 3), std::string(Hex));
}

TEST(CompoundFile, LayoutCountGivesTheSizeACommitWrites) {
    // Stream sizes around the mini-stream cut-off and sector edges, and enough entries to need a
    // second FAT sector; the count is kept as elements come and go.
    const std::string P = test::ScratchDir() + "/layout.cfb";
    auto R = CfStorage::CreateFile(P);
    CfLayoutCount Count;
    // Commits and compares the size on disk with the count. Changes must be added to Count before
    // this is called, since the two are kept up separately.
    auto Check = [&](const char* When) {
        R->Commit();
        EXPECT_EQ(Count.FileSize(), uint64_t(fs::file_size(P))) << When;
    };
    Check("empty");
    const std::vector<uint64_t> Sizes = {0, 1, 63, 64, 65, 4095, 4096, 4097, 511, 512, 513, 70000};
    auto Sub = R->CreateStorage("sub");
    // Count knows only what it is told, so each element created or destroyed below has its
    // matching Add; a storage holds no bytes and counts with size 0.
    Count.Add(CfType::Storage, 0);
    for (size_t I = 0; I < Sizes.size(); ++I) {
        auto S = Sub->CreateStream("s" + std::to_string(I));
        std::string Bytes(Sizes[I], char('a' + I));
        S->Write(Bytes.data(), int64_t(Bytes.size()));
        Count.Add(CfType::Stream, Sizes[I]);
    }
    Check("streams of every size class");
    for (int I = 0; I < 300; ++I) {
        auto S = R->CreateStream("many" + std::to_string(I));
        S->Write("xyz", 3);
        Count.Add(CfType::Stream, 3);
    }
    // 9 MiB needs 144 FAT sectors, more than the 109 listed in the header, so the predicted size
    // must also include the sectors that list the rest.
    std::string Big(size_t(9) << 20, 'b');
    R->CreateStream("big")->Write(Big.data(), int64_t(Big.size()));
    Count.Add(CfType::Stream, Big.size());
    Check("a second FAT sector");
    Sub->DestroyElement("s6");
    // The third argument, -1, takes an element out again and needs the size it was added with: s6
    // is Sizes[6], 4096 bytes.
    Count.Add(CfType::Stream, Sizes[6], -1);
    R->DestroyElement("big");
    Count.Add(CfType::Stream, Big.size(), -1);
    // The committed file must shrink to match, so space freed by the deleted streams may not be
    // written out.
    Check("after deletions");
}
