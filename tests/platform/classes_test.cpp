/*
 * Drives the stream, string list and pointer list classes through their public calls and checks
 * results, error types and state left behind. Within a test the steps build on each other:
 * positions, counts and order left by one line are what the next line expects, so a step cannot be
 * moved or dropped alone. File contents are set up or checked with standard library streams where
 * the raw bytes matter, so a mistake in the classes cannot hide itself. String lists are flattened
 * to plain vectors before comparing, which makes a failure print the whole list.
 */
#include "platform/base/Codec.h"
#include "platform/base/SysUtils.h"
#include "platform/streaming/Classes.h"
#include "tests/testsupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pemtrix;

namespace {
// Binary mode keeps CR LF pairs intact. A file that cannot be opened also gives an empty string,
// so comparing with "" does not prove that the file exists.
std::string FileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
// Takes the strings only; attached objects have to be checked separately.
std::vector<std::string> Items(const TStrings& s) {
    std::vector<std::string> v;
    for (int i = 0; i < s.Count(); ++i) v.push_back(s[i]);
    return v;
}
using V = std::vector<std::string>;
} // namespace

// ---- Streams ------------------------------------------------------------------------------------

TEST(MemoryStream, ReadingPastTheEnd) {
    TMemoryStream m;
    m.WriteBuffer("abcdef", 6);
    EXPECT_EQ(m.Position(), 6);
    m.SetPosition(4);
    char buf[8] = {};
    // Two of the six bytes lie after position 4, so a request for eight is answered with a short
    // count, not an error.
    EXPECT_EQ(m.Read(buf, 8), 2);
    EXPECT_EQ(std::string(buf, 2), "ef");
    EXPECT_EQ(m.Read(buf, 8), 0);
    // The position may be set beyond the data; reading there is simply the end of the stream.
    m.SetPosition(100);
    EXPECT_EQ(m.Read(buf, 1), 0);
    m.SetPosition(3);
    // ReadBuffer is all or nothing: three bytes remain after position 3 and four are asked for.
    EXPECT_THROW(m.ReadBuffer(buf, 4), EReadError);
    // A negative position is accepted when set and only matters at the next transfer: Read gives
    // 0, while WriteBuffer has to throw because there is nowhere to put the byte.
    m.SetPosition(-5);
    EXPECT_EQ(m.Read(buf, 1), 0);
    EXPECT_THROW(m.WriteBuffer("x", 1), EWriteError);
}

TEST(MemoryStream, SizeChangesAndGaps) {
    TMemoryStream m;
    m.WriteBuffer("abcdef", 6);
    m.SetSize(3); // shrinking pulls the position back to the end
    EXPECT_EQ(m.Position(), 3);
    EXPECT_EQ(m.Size(), 3);
    m.SetPosition(1);
    m.SetSize(2); // a position inside stays
    EXPECT_EQ(m.Position(), 1);
    m.SetPosition(5); // writing beyond the end fills the gap with zeros
    m.WriteBuffer("Z", 1);
    EXPECT_EQ(m.Size(), 6);
    // Offsets 2 to 4 held "cde" before the stream shrank, so this also shows that old bytes do not
    // come back in the gap. The explicit length 6 is needed because the literal contains NULs.
    EXPECT_EQ(std::string(static_cast<char*>(m.Memory()), 6), std::string("ab\0\0\0Z", 6));
    m.SetSize(10);
    EXPECT_EQ(std::string(static_cast<char*>(m.Memory()) + 6, 4), std::string(4, '\0'));
    EXPECT_THROW(m.SetSize(-1), EStreamError);
    // The shift is done in 64 bits, since 1 << 50 does not fit an int. Both refused sizes must
    // leave the stream at its 10 bytes.
    EXPECT_THROW(m.SetSize(int64_t(1) << 50), EOutOfMemory);
    EXPECT_EQ(m.Size(), 10);
    m.Clear();
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(m.Position(), 0);
}

TEST(MemoryStream, SeekOriginsAndCopyFrom) {
    TStringStream src("0123456789");
    // Offsets from the end are negative to move backwards: 10 - 3 = 7, then one step on from there
    // gives 8, where only "89" is left for ReadString.
    EXPECT_EQ(src.Seek(-3, soEnd), 7);
    EXPECT_EQ(src.Seek(1, soCurrent), 8);
    EXPECT_EQ(src.ReadString(5), "89");
    TMemoryStream dst;
    src.SetPosition(2);
    // A count above zero copies from the source's current position and advances it: "234" is taken
    // from 2 and the source ends at 5.
    EXPECT_EQ(dst.CopyFrom(&src, 3), 3);
    EXPECT_EQ(src.Position(), 5);
    EXPECT_EQ(dst.CopyFrom(&src, 0), 10); // 0: the whole source from its start
    EXPECT_EQ(dst.Size(), 13);
    EXPECT_EQ(std::string(static_cast<char*>(dst.Memory()), 13), "2340123456789");
    // From position 8 only two bytes are left, so a copy of five cannot be completed and throws
    // instead of returning a short count.
    src.SetPosition(8);
    EXPECT_THROW(dst.CopyFrom(&src, 5), EReadError);
}

TEST(MemoryStream, ReadOnlyView) {
    const char data[] = "hello";
    TCustomMemoryStream v(data, 5);
    char buf[5];
    v.ReadBuffer(buf, 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    v.SetPosition(0);
    // Write reports the refusal as a count of 0; WriteBuffer turns the same short count into an
    // exception.
    EXPECT_EQ(v.Write("x", 1), 0);
    EXPECT_THROW(v.WriteBuffer("x", 1), EWriteError);
    EXPECT_THROW(v.SetSize(2), EStreamError);
    EXPECT_STREQ(data, "hello");
}

TEST(FileStream, CreateWriteReadAndErrors) {
    std::string dir = test::ScratchDir();
    std::string path = dir + "/a.bin";
    {
        TFileStream f(path, fmCreate);
        f.WriteBuffer("hello world", 11);
        // Cutting 11 bytes down to 5 also pulls the position back from 11 to 5. The block then
        // closes the stream before the file is read from outside.
        f.SetSize(5);
        EXPECT_EQ(f.Position(), 5);
        EXPECT_EQ(f.Size(), 5);
    }
    EXPECT_EQ(FileBytes(path), "hello");
    {
        TFileStream f(path, fmOpenReadWrite | fmShareDenyNone);
        f.Seek(0, soEnd);
        f.WriteBuffer("!", 1);
        f.SetPosition(0);
        char buf[16];
        EXPECT_EQ(f.Read(buf, 16), 6);
        // The read before this one took all six bytes, so even a single further byte is an error
        // for ReadBuffer.
        EXPECT_THROW(f.ReadBuffer(buf, 1), EReadError);
    }
    EXPECT_EQ(FileBytes(path), "hello!");
    {
        TFileStream f(path, fmCreate); // empties an existing file
    }
    EXPECT_EQ(FileBytes(path), "");
    // Caught by hand because the message matters too: it must name the path. FAIL() ends the test
    // if nothing was thrown.
    try {
        TFileStream f(dir + "/missing/x", fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("/missing/x"), std::string::npos);
    }
    EXPECT_THROW(TFileStream(dir + "/missing/x", fmCreate), EFCreateError);
    // A directory exists and may be readable, yet it must be refused as a file.
    EXPECT_THROW(TFileStream(dir, fmOpenRead | fmShareDenyNone), EFOpenError);
}

TEST(FileStream, ShareModes) {
    std::string path = test::ScratchDir() + "/shared.bin";
    { TFileStream f(path, fmCreate); }
    // Tries a second open while another stream holds the file. The stream made here is destroyed
    // on return, so a successful try leaves no claim behind for the next case. Only EFOpenError
    // counts as a refusal.
    auto opens = [&](unsigned mode) {
        try {
            TFileStream f(path, mode);
            return true;
        } catch (const EFOpenError&) {
            return false;
        }
    };
    // The check works both ways: the second open must ask only for access the first one allows,
    // and must not deny access the first one already has. A reader denying writes therefore
    // refuses a later writer, and an open writer refuses a later reader that denies writes.
    struct Case {
        unsigned first, second;
        bool secondOpens;
    } cases[] = {
        {fmOpenRead | fmShareDenyNone, fmOpenReadWrite | fmShareDenyNone, true},
        {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
        {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyNone, true},
        {fmOpenRead | fmShareDenyWrite, fmOpenWrite | fmShareDenyNone, false},
        {fmOpenRead | fmShareDenyWrite, fmOpenReadWrite | fmShareDenyNone, false},
        {fmOpenReadWrite | fmShareDenyNone, fmOpenRead | fmShareDenyWrite, false}, // a writer is open
        {fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
        {fmOpenRead | fmShareDenyNone, fmOpenRead | fmShareExclusive, false},
        {fmOpenRead | fmShareDenyRead, fmOpenWrite | fmShareDenyNone, true},
        {fmOpenRead | fmShareDenyRead, fmOpenRead | fmShareDenyNone, false},
        {fmOpenRead, fmOpenRead | fmShareDenyNone, false}, // compatibility mode is exclusive
    };
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so its claim is gone before the next pair is tried.
        TFileStream first(path, c.first);
        EXPECT_EQ(opens(c.second), c.secondOpens) << std::hex << c.first << " then " << c.second;
    }
    // fmCreate is exclusive, and a denied create leaves the file as it was.
    std::ofstream(path, std::ios::binary) << "keep";
    {
        TFileStream reader(path, fmOpenRead | fmShareDenyWrite);
        EXPECT_THROW(TFileStream(path, fmCreate), EFCreateError);
    }
    // Shows that the share check comes before the file is emptied.
    EXPECT_EQ(FileBytes(path), "keep");
    // Once closed the file opens again.
    EXPECT_TRUE(opens(fmOpenReadWrite | fmShareExclusive));
}

TEST(FileStream, ShareModesHoldAcrossProcesses) {
    std::string path = test::ScratchDir() + "/proc.bin";
    { TFileStream f(path, fmCreate); }
    // Opened before the fork, so the claim is already in place when the child makes its attempts.
    TFileStream holder(path, fmOpenRead | fmShareDenyWrite);
    pid_t pid = fork();
    if (pid == 0) {
        // 0 means the writer was refused and the reader let in, 1 that the writer got in, 2 that
        // the reader was refused. The parent sees nothing but this number.
        int code = 0;
        try {
            TFileStream w(path, fmOpenWrite | fmShareDenyNone);
            code = 1;
        } catch (const EFOpenError&) {
        }
        try {
            TFileStream r(path, fmOpenRead | fmShareDenyNone);
        } catch (const EFOpenError&) {
            code = 2;
        }
        // _exit skips destructors and exit handlers, so the child neither runs the rest of the
        // test program nor cleans up what it shares with the parent.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit status can only be read from a child that ended normally, not from one killed by a
    // signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- String lists -------------------------------------------------------------------------------

TEST(StringList, SortedWithDuplicates) {
    TStringList l;
    l.SetSorted(true);
    for (const char* s : {"pear", "Apple", "banana", "apple", "Cherry"}) l.Add(s);
    EXPECT_EQ(Items(l), (V{"Apple", "banana", "Cherry", "pear"})); // dupIgnore, case-insensitive
    // An ignored duplicate still answers an index, that of the item already there. The first
    // spelling, "Apple", is the one kept.
    EXPECT_EQ(l.Add("APPLE"), 0);
    EXPECT_EQ(l.Count(), 4);
    int i;
    EXPECT_TRUE(l.Find("CHERRY", i));
    EXPECT_EQ(i, 2);
    // On a miss the index is the place where the string would go: "blueberry" falls between
    // "banana" at 1 and "Cherry" at 2, hence 2.
    EXPECT_FALSE(l.Find("blueberry", i));
    EXPECT_EQ(i, 2);
    EXPECT_EQ(l.IndexOf("PEAR"), 3);
    // Placing or overwriting a string at a chosen index could break the order that Find relies on,
    // so a sorted list refuses both.
    EXPECT_THROW(l.Insert(0, "x"), EStringListError);
    EXPECT_THROW(l.SetStrings(0, "x"), EStringListError);

    l.SetDuplicates(dupError);
    EXPECT_THROW(l.Add("Banana"), EStringListError);
    EXPECT_EQ(l.Count(), 4);

    l.SetDuplicates(dupAccept);
    l.Add("apple");
    l.Add("apple");
    EXPECT_EQ(l.Count(), 6);
    EXPECT_TRUE(l.Find("apple", i));
    EXPECT_EQ(i, 0); // the first of equal items

    TStringList cs;
    cs.SetCaseSensitive(true);
    cs.SetSorted(true);
    for (const char* s : {"b", "B", "a", "A", "b"}) cs.Add(s);
    // Case-sensitive order follows the byte values, upper case before lower. The second "b" is an
    // exact duplicate and is dropped, while "B" and "b" now count as different.
    EXPECT_EQ(Items(cs), (V{"A", "B", "a", "b"}));
    EXPECT_EQ(cs.IndexOf("a"), 2);
    cs.SetCaseSensitive(false); // re-sorts; duplicates already present stay
    EXPECT_EQ(cs.Count(), 4);
    // "A" and "a" have become equal, so their order among themselves is left open; only the pairs
    // are checked.
    EXPECT_EQ(CompareText(cs[0], "a"), 0);
    EXPECT_EQ(CompareText(cs[3], "b"), 0);
}

TEST(StringList, SortOrderAndCustomSort) {
    TStringList l;
    for (const char* s : {"b10", "B2", "a", "\xEF\xBD\x81", "A1"}) l.Add(s); // full-width 'a' last
    l.Sort();
    // Digits compare as characters, not as numbers: "b10" comes before "B2" because '1' is below
    // '2'.
    EXPECT_EQ(Items(l), (V{"a", "A1", "b10", "B2", "\xEF\xBD\x81"}));
    // The callback gets the list and two indexes, not strings. Passing them swapped to CompareStr
    // gives descending order with case counted.
    l.CustomSort(
        [](TStringList* list, int a, int b) { return CompareStr(list->Strings(b), list->Strings(a)); });
    EXPECT_EQ(Items(l), (V{"\xEF\xBD\x81", "b10", "a", "B2", "A1"}));
    // A large list with many equal keys sorts completely.
    TStringList big;
    // 7919 leaves 19 modulo 100, which shares no factor with 100, so each of the 100 values turns
    // up exactly 50 times.
    for (int i = 0; i < 5000; ++i) big.Add(IntToStr((i * 7919) % 100));
    // Makes Sort use the same case-sensitive order that the loop below checks with CompareStr.
    big.SetCaseSensitive(true);
    big.Sort();
    for (int i = 1; i < big.Count(); ++i) ASSERT_LE(CompareStr(big[i - 1], big[i]), 0) << i;
}

TEST(StringList, NameValuePairs) {
    TStringList l;
    l.SetText("Width=10\r\nheight=20\r\nnovalue\r\n=orphan\r\nTitle=a=b\r\n");
    EXPECT_EQ(l.Names(0), "Width");
    // Only the first separator splits a line: "Title=a=b" has the value "a=b". A line without one
    // has no name, and "=orphan" has an empty name but still a value.
    EXPECT_EQ(l.Names(2), "");
    EXPECT_EQ(l.Values("WIDTH"), "10");
    EXPECT_EQ(l.Values("Title"), "a=b");
    EXPECT_EQ(l.Values("novalue"), "");
    EXPECT_EQ(l.IndexOfName("HEIGHT"), 1);
    // Values answers "" both for a missing name and for an empty value; IndexOfName is how to tell
    // whether the name is there.
    EXPECT_EQ(l.IndexOfName("novalue"), -1);
    EXPECT_EQ(l.ValueFromIndex(3), "orphan");
    // SetValues has three outcomes: a known name is changed in place, an unknown one is appended,
    // and an empty value removes the line.
    l.SetValues("height", "30");
    EXPECT_EQ(l[1], "height=30");
    l.SetValues("Depth", "5");
    EXPECT_EQ(l[l.Count() - 1], "Depth=5");
    l.SetValues("Width", "");
    EXPECT_EQ(l.IndexOfName("Width"), -1);
    l.SetNameValueSeparator(':');
    l.Add("key:v");
    EXPECT_EQ(l.Values("KEY"), "v");
    TStringList cs;
    cs.SetCaseSensitive(true);
    cs.Add("Key=1");
    EXPECT_EQ(cs.Values("key"), "");
}

TEST(StringList, CommaText) {
    // Each pair is checked in both directions. A quote inside an item is doubled, and a single
    // empty item is written as two quotes because bare empty text means an empty list.
    struct Case {
        V items;
        std::string text;
    } cases[] = {
        {{"a", "b", "c"}, "a,b,c"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"say \"hi\"", "x,y"}, "\"say \"\"hi\"\"\",\"x,y\""},
        {{""}, "\"\""},
        {{"a", "", "b"}, "a,,b"},
        {{"tab\there"}, "\"tab\there\""},
        {{"\xE6\xBC\xA2\xE5\xAD\x97", "x"}, "\xE6\xBC\xA2\xE5\xAD\x97,x"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        TStringList l;
        for (const auto& s : c.items) l.Add(s);
        EXPECT_EQ(l.CommaText(), c.text);
        TStringList back;
        back.SetCommaText(c.text);
        EXPECT_EQ(Items(back), c.items) << c.text;
    }
    // Reading: blanks separate and are skipped; a trailing comma adds an empty item; a quoted item
    // runs to its closing quote and what follows it starts a new item.
    struct Read {
        // In the first text the blank between a and b separates them, while the blanks around the
        // comma and at the ends add no empty items.
        std::string text;
        V items;
    } reads[] = {
        {"  a  b , c ", {"a", "b", "c"}},
        {"a,", {"a", ""}},
        {",a", {"", "a"}},
        {"\"a b\"c,d", {"a b", "c", "d"}},
        {"\"unterminated", {"unterminated"}},
        {"a,,b", {"a", "", "b"}},
    };
    for (const auto& r : reads) {
        TStringList l;
        l.SetCommaText(r.text);
        EXPECT_EQ(Items(l), r.items) << r.text;
    }
}

TEST(StringList, DelimitedTextWithStrictDelimiter) {
    TStringList l;
    l.SetDelimiter(';');
    l.SetQuoteChar('\'');
    // Without the strict setting a blank separates as well, so "a b" becomes two items; inside
    // quotes the delimiter is plain text and a doubled quote stands for one.
    l.SetDelimitedText("a b;'c;d';'it''s'");
    EXPECT_EQ(Items(l), (V{"a", "b", "c;d", "it's"}));
    EXPECT_EQ(l.DelimitedText(), "a;b;'c;d';'it''s'");
    // Now only ';' separates: blanks belong to the items, need no quoting when written, and the
    // final ';' adds an empty item.
    l.SetStrictDelimiter(true);
    l.SetDelimitedText(" a b ; c;");
    EXPECT_EQ(Items(l), (V{" a b ", " c", ""}));
    EXPECT_EQ(l.DelimitedText(), " a b ; c;");
    l.Clear();
    l.Add("x;y");
    l.Add("p q");
    EXPECT_EQ(l.DelimitedText(), "'x;y';p q");
    // CommaText keeps its own delimiter, quote and blank rule regardless of the settings.
    EXPECT_EQ(l.CommaText(), "x;y,\"p q\"");
}

TEST(StringList, TextLineBreaks) {
    // A break ends a line instead of starting a new one, so a final break adds no item: "\n" is
    // one empty line and "" is none.
    struct Case {
        std::string text;
        V items;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},     {"a\nb", {"a", "b"}}, {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}}, {"\n", {""}},         {"", {}},
        {"a\n\rb", {"a", "", "b"}}, // LF then CR: two breaks
    };
    for (const auto& c : cases) {
        TStringList l;
        l.SetText(c.text);
        EXPECT_EQ(Items(l), c.items);
    }
    TStringList l;
    l.Add("x");
    l.Add("");
    // Each item gets its own break, the last one too, which is what keeps a trailing empty string
    // when the text is read again.
    EXPECT_EQ(l.Text(), "x\r\n\r\n");
}

TEST(StringList, ChangeEventsAndUpdateCounting) {
    TStringList l;
    std::vector<std::string> log;
    l.OnChanging = [&](TObject* s) {
        EXPECT_EQ(s, &l);
        log.push_back("changing");
    };
    l.OnChange = [&](TObject*) { log.push_back("change"); };
    l.Add("a");
    EXPECT_EQ(log, (V{"changing", "change"}));
    log.clear();
    // Nested updates are counted: the inner EndUpdate stays silent, and the single "change" comes
    // only when the outer one brings the count back to zero.
    l.BeginUpdate();
    l.BeginUpdate();
    l.Add("b");
    l.Delete(0);
    l.EndUpdate();
    EXPECT_EQ(log, (V{"changing"}));
    l.EndUpdate();
    EXPECT_EQ(log, (V{"changing", "change"}));
    log.clear();
    l.SetText("x\r\ny\r\nz"); // one notification pair for the whole assignment
    EXPECT_EQ(log, (V{"changing", "change"}));
    EXPECT_THROW(l.Delete(3), EStringListError);
    try {
        l.Strings(-1);
        FAIL();
    } catch (const EStringListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (-1)");
    }
}

TEST(StringList, ObjectsMoveExchangeAndOwnership) {
    // Static because a local class cannot use an ordinary local variable of the enclosing
    // function.
    static int destroyed = 0;
    struct Tracked : TObject {
        ~Tracked() override { ++destroyed; }
    };
    auto* a = new Tracked;
    auto* b = new Tracked;
    auto* c = new Tracked;
    {
        // With true the list owns its objects and deletes them along with their items or with
        // itself.
        TStringList l(true);
        l.AddObject("a", a);
        l.AddObject("b", b);
        l.AddObject("c", c);
        l.Move(0, 2);
        EXPECT_EQ(Items(l), (V{"b", "c", "a"}));
        EXPECT_EQ(l.Objects(2), a);
        l.Exchange(0, 1);
        EXPECT_EQ(l.Objects(0), c);
        EXPECT_EQ(l.IndexOfObject(b), 1);
        TStringList copy;
        // Assign copies the object pointers but not the ownership. The final count of 3 relies on
        // that: each object is deleted once, by l alone.
        copy.Assign(&l);
        EXPECT_EQ(Items(copy), Items(l));
        EXPECT_EQ(copy.Objects(2), a);
        // After the move and the exchange the order is c, b, a, so this deletes c; the other two
        // go when the block ends.
        l.Delete(0);
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 3);
}

TEST(StringList, FilesThroughTheCodec) {
    std::string dir = test::ScratchDir();
    const std::string kanji = "\xE6\xBC\xA2"; // 漢 = 8A BF
    TStringList l;
    l.Add("a" + kanji);
    l.Add("\xC3\xA9"); // é: not in CP932
    l.SaveToFile(dir + "/cp.txt");
    // A new list saves as CP932. The kanji becomes two bytes, the character CP932 lacks becomes
    // '?' and is counted.
    EXPECT_EQ(FileBytes(dir + "/cp.txt"), "a\x8A\xBF\r\n?\r\n");
    EXPECT_EQ(l.ReplacedOnSave(), 1);

    TStringList r;
    r.LoadFromFile(dir + "/cp.txt");
    EXPECT_EQ(Items(r), (V{"a" + kanji, "?"}));
    EXPECT_EQ(r.Encoding(), TTextEncoding::Cp932);

    std::ofstream(dir + "/u8.txt", std::ios::binary) << "\xEF\xBB\xBF" << kanji << "\n\xC3\xA9\n";
    r.LoadFromFile(dir + "/u8.txt");
    EXPECT_EQ(Items(r), (V{kanji, "\xC3\xA9"}));
    EXPECT_EQ(r.Encoding(), TTextEncoding::Utf8);
    r.SaveToFile(dir + "/u8-out.txt"); // written back as it came: UTF-8 with its BOM
    EXPECT_EQ(FileBytes(dir + "/u8-out.txt"), "\xEF\xBB\xBF" + kanji + "\r\n\xC3\xA9\r\n");

    std::ofstream(dir + "/ascii.txt", std::ios::binary) << "plain\n";
    r.LoadFromFile(dir + "/ascii.txt");
    // Plain ASCII reads the same in both encodings; with no BOM and no other bytes to tell them
    // apart, the list reports CP932.
    EXPECT_EQ(r.Encoding(), TTextEncoding::Cp932);
    EXPECT_THROW(r.LoadFromFile(dir + "/none.txt"), EFOpenError);
}

// ---- Pointer lists ------------------------------------------------------------------------------

TEST(List, OperationsAndBounds) {
    // The values are never read; the elements only supply distinct addresses in a known order.
    int v[5];
    TList l;
    for (int i = 0; i < 3; ++i) l.Add(&v[i]);
    l.Insert(1, nullptr);
    // Inserting at the index equal to Count appends. The list is now v0, null, v1, v2, v3.
    l.Insert(4, &v[3]);
    EXPECT_EQ(l.Count(), 5);
    EXPECT_EQ(l.IndexOf(&v[1]), 2);
    EXPECT_EQ(l.Remove(&v[0]), 0);
    EXPECT_EQ(l.Remove(&v[4]), -1);
    EXPECT_EQ(l.Extract(&v[2]), &v[2]);
    EXPECT_EQ(l.Extract(&v[2]), nullptr);
    // Drops the null entry, leaving v1 and v3.
    l.Pack();
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l.First(), &v[1]);
    EXPECT_EQ(l.Last(), &v[3]);
    l.Exchange(0, 1);
    EXPECT_EQ(l[0], &v[3]);
    l.Add(&v[0]);
    l.Move(2, 0);
    EXPECT_EQ(l[0], &v[0]);
    l.Sort([](void* a, void* b) { return a < b ? -1 : a > b ? 1 : 0; });
    EXPECT_EQ(l[0], &v[0]);
    EXPECT_EQ(l[2], &v[3]);
    try {
        l.Items(3);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (3)");
    }
    EXPECT_THROW(l.Delete(-1), EListError);
    // With three items the last valid place to insert is 3, and the last valid target of a move is
    // 2.
    EXPECT_THROW(l.Insert(5, nullptr), EListError);
    EXPECT_THROW(l.Move(0, 3), EListError);
    l.SetCount(5);
    EXPECT_EQ(l[4], nullptr);
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
}

TEST(List, NotificationsReachSubclasses) {
    struct Logged : TList {
        std::vector<std::pair<void*, TListNotification>> log;
        // Clearing has to happen here: once the base destructor runs, virtual calls no longer
        // reach this Notify, and the log is gone as well.
        ~Logged() override { Clear(); }
        void Notify(void* p, TListNotification a) override { log.emplace_back(p, a); }
    };
    int x, y;
    Logged l;
    l.Add(&x);
    l.Add(&y);
    l.Extract(&x);
    l.Delete(0);
    // Two adds, one extraction and one deletion. Extracting x moves y to index 0, so Delete(0)
    // reports y.
    ASSERT_EQ(l.log.size(), 4u);
    EXPECT_EQ(l.log[2], std::make_pair(static_cast<void*>(&x), lnExtracted));
    EXPECT_EQ(l.log[3], std::make_pair(static_cast<void*>(&y), lnDeleted));
}
