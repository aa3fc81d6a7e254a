// Image packs: the most-recently-used cache, the error picture, file lists from masks and list
// files (and the entries that must not leave their folder), the extension filter and the
// notifications.
#include "ImagingFixtures.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UImagePack.h"
#include "imaging/UMaskedImage.h"
#include "platform/formats/Metafile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace pemtrix;
using namespace pemtrix::test;
namespace fs = std::filesystem;

namespace {

struct Registered {
    Registered() { RegisterImaging(); }
};
// Built during static initialisation, so RegisterImaging() has run before the first test body
// starts.
const Registered registered;

// A pack of Count images; image i is an (i + 1) x 1 bitmap, and every load is counted.
struct CountingPack {
    TCustomImagePack Pack{nullptr};
    std::vector<int> Loads;
    // The image handler captures this, so a CountingPack must stay where it was built: in a copy,
    // the handler would still append to the first object's Loads.
    explicit CountingPack(int count) {
        Pack.OnGetCount = [count](TObject*, int& n) { n = count; };
        Pack.OnGetImage = [this](TObject*, TPictureEx* picture, int no) {
            Loads.push_back(no);
            TBitmap b;
            // The width is index + 1, so even image 0 is not empty and a fetched picture's width
            // tells which index it came from.
            b.SetSize(no + 1, 1);
            picture->SetGraphic(&b);
        };
    }
};

// Tells the error picture by its type alone, a metafile, since the good pictures in these tests
// are bitmaps. A picture with no graphic gives false.
bool IsErrorPicture(TPicture& p) {
    return dynamic_cast<TMetafile*>(p.Graphic()) != nullptr;
}

// Writes BMP bytes whatever the extension in path, and creates missing parent folders first, so
// callers can name a new subfolder directly.
void WriteBmp(const std::string& path, int w, int h) {
    fs::create_directories(fs::path(path).parent_path());
    WriteFile(path, Bmp24(Pattern(w, h)));
}

std::vector<std::string> Entries(TFileImagePackBase& pack) {
    std::vector<std::string> out;
    for (int i = 0; i < pack.FileList()->Count(); ++i) out.push_back(pack.FileList()->Strings(i));
    return out;
}

} // namespace

TEST(ImagePack, CacheKeepsTheMostRecentlyUsedPictures) {
    struct Case {
        int Limit;
        std::vector<int> Fetches;
        std::vector<int> Loads;  // what had to be loaded
        std::vector<int> Cached; // least recently used first
    };
    // In the second row the repeated fetch of 1 is a hit that makes 1 the most recent, so loading
    // 3 drops 2 and leaves {1, 3}. In the last row the hit on 0 gives 1 2 0, loading 3 drops 1,
    // and asking for 1 again loads it anew and drops 2, leaving 0 3 1.
    const Case cases[] = {
        {1, {3, 4, 3}, {3, 4, 3}, {3}},
        {2, {1, 2, 1, 3}, {1, 2, 3}, {1, 3}},
        {2, {1, 2, 1, 3, 1}, {1, 2, 3}, {3, 1}},
        {0, {5, 5, 6}, {5, 6}, {6}}, // 0 keeps the picture just handed out, as 1 does
        {3, {0, 1, 2, 0, 3, 1}, {0, 1, 2, 3, 1}, {0, 3, 1}},
    };
    for (const Case& c : cases) {
        CountingPack p(10);
        p.Pack.SetCacheLimit(uint16_t(c.Limit));
        for (int i : c.Fetches) {
            TPicture pic;
            ASSERT_TRUE(p.Pack.GetImage(&pic, i));
            EXPECT_EQ(pic.Width(), i + 1);
        }
        EXPECT_EQ(p.Loads, c.Loads) << "limit " << c.Limit;
        EXPECT_EQ(p.Pack.CachedIndexes(), c.Cached) << "limit " << c.Limit;
    }

    CountingPack p(10);
    p.Pack.SetCacheLimit(4);
    // GetCachedPicture fills the cache just as GetImage does, so the four calls leave 1 2 3 4, and
    // the lower limit then has to drop 1 and 2 without a further fetch.
    for (int i : {1, 2, 3, 4}) p.Pack.GetCachedPicture(i);
    p.Pack.SetCacheLimit(2); // trims at once
    EXPECT_EQ(p.Pack.CachedIndexes(), (std::vector<int>{3, 4}));
}

TEST(ImagePack, InvalidIndexGivesAnEmptyPictureAndFailuresTheErrorPicture) {
    CountingPack p(3);
    // With three images the valid indices are 0 to 2, so these are the nearest invalid ones on
    // either side.
    for (int i : {-1, 3}) {
        EXPECT_TRUE(p.Pack.IsInvalidIndex(i));
        TPicture pic;
        pic.Assign(ImagePackErrorPicture()); // emptied, not left as it was
        // An invalid index does not count as a failure: the answer is true, with an empty picture.
        EXPECT_TRUE(p.Pack.GetImage(&pic, i));
        EXPECT_EQ(pic.Graphic(), nullptr);
        // Starts non-zero so that the reset to an empty rectangle can be seen.
        TRect r{1, 1, 1, 1};
        p.Pack.GetImageRect(i, r);
        EXPECT_EQ(r, (TRect{0, 0, 0, 0}));
    }
    EXPECT_TRUE(p.Loads.empty());

    // A loader that raises leaves the error picture in the cache: it is not asked again.
    int calls = 0;
    // Replaces the counting handler. Index 1 has not been fetched yet, so the first round must
    // call this one; the second is served from the cache, which keeps calls at 1. GetImage answers
    // true both times, because the exception is absorbed while the cache is being filled.
    p.Pack.OnGetImage = [&](TObject*, TPictureEx*, int) {
        ++calls;
        throw EInvalidGraphic("broken");
    };
    for (int k = 0; k < 2; ++k) {
        TPicture pic;
        EXPECT_TRUE(p.Pack.GetImage(&pic, 1));
        EXPECT_TRUE(IsErrorPicture(pic));
    }
    EXPECT_EQ(calls, 1);
    TRect r;
    // The failed image now reports the error picture's size, not the 2 x 1 its index would have
    // given.
    p.Pack.GetImageRect(1, r);
    EXPECT_EQ(r, (TRect{0, 0, ImagePackErrorPicture()->Width(), ImagePackErrorPicture()->Height()}));

    // A pack whose own DoGetImage raises: GetImage answers false with the error picture.
    struct Raising : TImagePack {
        Raising() : TImagePack(nullptr) {}
        int GetCount() override { return 1; }
        void GetImageRect(int, TRect& R) override { R = TRect{0, 0, 1, 1}; }
        void DoGetImage(TPicture*, int) override { throw Exception("no"); }
    } raising;
    TPicture pic;
    EXPECT_FALSE(raising.GetImage(&pic, 0));
    EXPECT_TRUE(IsErrorPicture(pic));
}

TEST(ImagePack, ErrorPictureIsRedTextOnWhite) {
    TPicture* e = ImagePackErrorPicture();
    ASSERT_NE(e, nullptr);
    // Each call hands out the same shared object, so a change made to it through one pointer would
    // show everywhere it is used.
    EXPECT_EQ(e, ImagePackErrorPicture());
    ASSERT_GT(e->Width(), 20);
    ASSERT_GT(e->Height(), 20); // two lines
    // In this format pixel() reports full alpha, which the comparison with qRgb(255, 255, 255)
    // needs in order to match white.
    const QImage img = e->Graphic()->ToImage().convertToFormat(QImage::Format_RGB32);
    int white = 0, red = 0, other = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // A blended edge such as (255, 128, 128) is counted nowhere: its red is high and its
            // green equals its blue. A grey such as (100, 100, 100), or an edge whose green and
            // blue differ, lands in other.
            const QRgb c = img.pixel(x, y);
            if (c == qRgb(255, 255, 255))
                ++white;
            else if (qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60)
                ++red;
            else if (qRed(c) < 200 || qGreen(c) != qBlue(c))
                ++other;
        }
    EXPECT_GT(white, img.width() * img.height() / 2);
    EXPECT_GT(red, 20);
    EXPECT_EQ(other, 0); // only white, red and the red-to-white edges of the glyphs
}

TEST(ImagePack, CountsAndRectanglesAreReadOnly) {
    CountingPack p(2);
    // Checks both the type and the exact text. An exception of another type is not caught here and
    // fails the test by leaving it.
    const auto expectRaise = [](const std::function<void()>& f, const std::string& message) {
        try {
            f();
            ADD_FAILURE() << "no exception";
        } catch (const EImagePack& e) {
            EXPECT_EQ(e.Message(), message);
        }
    };
    expectRaise([&] { p.Pack.SetCount(5); }, "Cannot set count of ImagePack");
    expectRaise([&] { p.Pack.SetImageRect(0, TRect{0, 0, 1, 1}); }, "Cannot set ImageRect of ImagePack");
    // Setting a single edge or size is refused with the same message as setting the whole
    // rectangle.
    expectRaise([&] { p.Pack.SetImageWidth(1, 7); }, "Cannot set ImageRect of ImagePack");
    expectRaise([&] { p.Pack.SetImageTop(1, 7); }, "Cannot set ImageRect of ImagePack");
    // The size still comes from the image itself, 1 + 1 wide and 1 high, so the refused width of 7
    // left no trace.
    EXPECT_EQ(p.Pack.GetImageWidth(1), 2);
    EXPECT_EQ(p.Pack.GetImageHeight(1), 1);
}

TEST(ImagePack, FilterKeepsListedExtensionsAndFilesWithoutOne) {
    TFileImagePack pack(nullptr);
    // "/d.x/g" has its dot in the folder name and so counts as a file without an extension.
    // "/d/f.jp" and "/d/e.jpeg" show that the whole extension must match, not just its beginning,
    // while a.BMP shows that case is ignored.
    for (const char* f : {"/d/a.BMP", "/d/b.jpg", "/d/c", "/d/d.txt", "/d/e.jpeg", "/d/f.jp", "/d.x/g"})
        pack.FileList()->Add(f);
    // The handler is set after the entries were added, so only the filter is counted: three
    // entries go, yet one change is reported.
    int changes = 0;
    pack.OnChange = [&](TObject*) { ++changes; };
    pack.FilterByExtensions(".bmp;.jpg");
    EXPECT_EQ(Entries(pack), (std::vector<std::string>{"/d/a.BMP", "/d/b.jpg", "/d/c", "/d.x/g"}));
    EXPECT_EQ(changes, 1); // one update
}

TEST(ImagePack, WildcardMaskListsFilesOnlySorted) {
    const std::string dir = ScratchDir() + "/mask/";
    WriteBmp(dir + "b.bmp", 2, 2);
    WriteBmp(dir + "A.BMP", 2, 2);
    WriteBmp(dir + "noext", 2, 2);
    WriteBmp(dir + ".hidden.bmp", 2, 2);
    // A folder whose name fits both masks must still be left out of the lists; it is also
    // read-only while they are built.
    fs::create_directories(dir + "folder.bmp");
    fs::permissions(dir + "folder.bmp", fs::perms::owner_write, fs::perm_options::remove);

    TFolderImagePack pack(nullptr);
    pack.SetFileMask(dir + "*.bmp");
    EXPECT_EQ(Entries(pack), (std::vector<std::string>{dir + "A.BMP", dir + "b.bmp"}));
    // "*.*" also takes names without a dot, such as noext, but the name starting with a dot stays
    // out under either mask.
    pack.SetFileMask(dir + "*.*");
    EXPECT_EQ(Entries(pack), (std::vector<std::string>{dir + "A.BMP", dir + "b.bmp", dir + "noext"}));
    fs::permissions(dir + "folder.bmp", fs::perms::owner_write, fs::perm_options::add);

    // "?" stands for exactly one character, so "a" does not fit "a?". Brackets are plain
    // characters: read as a set, "[1]*" would want a name starting with 1 and would miss
    // "[1].bmp".
    const struct {
        const char* Name;
        const char* Mask;
        bool Match;
    } masks[] = {
        {"a.bmp", "*.BMP", true},   {"a", "*.*", true},        {"a.b.c", "*.c", true},
        {"ab", "a?", true},         {"a", "a?", false},        {"abc.bmp", "a*c*", true},
        {"x.bmpx", "*.bmp", false}, {"[1].bmp", "[1]*", true}, {"漢字.BMP", "漢*.bmp", true},
    };
    for (const auto& m : masks)
        EXPECT_EQ(MatchesFileMask(m.Name, m.Mask), m.Match) << m.Name << " " << m.Mask;
}

TEST(ImagePack, ListFileEntriesStayInsideTheirFolder) {
    const std::string root = ScratchDir() + "/list/";
    const std::string base = root + "pack/";
    WriteBmp(base + "a.bmp", 3, 2);
    WriteBmp(base + "Sub/c.bmp", 5, 4);
    WriteBmp(base + "Sub/folder_cat.bmp", 6, 1);
    WriteBmp(root + "outside.bmp", 7, 7);
    // Comments, blank lines and "Folder =" lines give no entry, which leaves nine. A folder line
    // applies to the entries below it, with keyword and folder name matched in any case: "sub"
    // finds Sub. folder_cat.bmp has no "=" and so is an ordinary entry.
    std::string list = "; a comment\r\n"
                       "\r\n"
                       "  a.bmp  \r\n"
                       "[Group]\r\n"
                       "Folder = sub\r\n"
                       "c.bmp\r\n"
                       "C.BMP\r\n"
                       "folder_cat.bmp\r\n"
                       "..\\..\\outside.bmp\r\n"
                       "/" +
                       root.substr(1) +
                       "outside.bmp\r\n"
                       "missing.bmp\r\n"
                       "FOLDER=..\\..\r\n"
                       "outside.bmp\r\n";
    WriteFile(base + "pack.lst", Bytes(list.begin(), list.end()));

    TFolderImagePack pack(nullptr);
    std::vector<std::string> asked;
    // The handler only notes the name and leaves the picture untouched, so the pack goes on to
    // load the file itself.
    pack.OnFileLoad = [&](TObject*, const std::string& name, TPicture*) { asked.push_back(name); };
    pack.SetFileMask(base + "pack.lst");
    ASSERT_EQ(pack.GetCount(), 9);
    EXPECT_EQ(pack.FileList()->Strings(1), "[Group]");
    // Sorting would tear entries away from the group they are listed under.
    EXPECT_FALSE(pack.FileList()->Sorted());

    // c.bmp and C.BMP both open Sub/c.bmp, 5 wide. The group name and missing.bmp have no file to
    // load, and the other three point outside the folder.
    const int widths[] = {3, -1, 5, 5, 6, -1, -1, -1, -1}; // -1: the error picture
    for (int i = 0; i < pack.GetCount(); ++i) {
        TPicture pic;
        pack.GetImage(&pic, i);
        if (widths[i] < 0)
            EXPECT_TRUE(IsErrorPicture(pic)) << i << " " << pack.FileList()->Strings(i);
        else
            EXPECT_EQ(pic.Width(), widths[i]) << i << " " << pack.FileList()->Strings(i);
    }
    // The handler hears of entries inside the folder and of group names, never of the others.
    for (const std::string& name : asked) EXPECT_TRUE(name == "[Group]" || name.rfind(base, 0) == 0) << name;
    // Indices 0 to 4 and 7: missing.bmp lies inside the folder, so it is asked for although no
    // such file exists. Entries 5, 6 and 8 are refused before the handler is called.
    EXPECT_EQ(asked.size(), 6u);

    // A list file that cannot be opened raises an exception instead of giving an empty pack.
    TFolderImagePack missing(nullptr);
    EXPECT_THROW(missing.SetFileMask(base + "none.lst"), EStreamError);
}

TEST(ImagePack, FileListChangesNotifyAndLoadsApplyTransparency) {
    const std::string dir = ScratchDir() + "/notify/";
    WriteBmp(dir + "a.bmp", 4, 4);
    TFileImagePack pack(nullptr);
    std::vector<std::string> heard;
    TListener listener([&](TObject* sender, const TGUID& id) {
        EXPECT_EQ(sender, &pack);
        heard.push_back(id == NID_ImagePackChanging  ? "changing"
                        : id == NID_ImagePackChanged ? "changed"
                                                     : "?");
    });
    listener.Connect(&pack);
    // The listener is already connected here, so the exact pair expected below also shows that
    // this call sends neither notification.
    pack.SetTransparent(true);
    pack.FileList()->Add(dir + "a.bmp");
    EXPECT_EQ(heard, (std::vector<std::string>{"changing", "changed"}));

    TPicture pic;
    ASSERT_TRUE(pack.GetImage(&pic, 0));
    ASSERT_NE(dynamic_cast<TBitmap*>(pic.Graphic()), nullptr);
    EXPECT_TRUE(pic.Graphic()->Transparent());
    EXPECT_EQ(static_cast<TBitmap*>(pic.Graphic())->TransparentColor() & 0xFFFFFF, TColor(0xF0F0F0));
    // Looks at the pack's own cached picture, not the copy in pic, because the mask has to be
    // ready there before anyone draws it.
    auto* cached = dynamic_cast<TSafetyBitmap*>(pack.GetCachedPicture(0)->Graphic());
    ASSERT_NE(cached, nullptr);
    EXPECT_FALSE(cached->MaskedImage()->MaskDirty()); // prepared at load time
    EXPECT_EQ(pack.CachedIndexes(), (std::vector<int>{0}));

    // b.bmp is not on disk, which does not matter: the change to the list alone clears the cache,
    // and nothing loads the new entry.
    pack.FileList()->Add(dir + "b.bmp"); // a change clears the cache
    EXPECT_TRUE(pack.CachedIndexes().empty());
    listener.Disconnect(&pack);
}
