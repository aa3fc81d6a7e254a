// Pages of the preceding version: text forms turned binary by Free Pascal's ObjectTextToBinary and
// ObjectTextToResource (tests/platform/fpc/objconv.pas), stored bare, as a component resource and
// as a compressed container, read by the page reader within its registration scope.
#include "document/UVer2Converter.h"
#include "document/objects/ULOCalObj.h"
#include "document/objects/ULORect.h"
#include "fpctext.h"
#include "framework/UDocFile.h"
#include "imaging/UColorSpec.h"
#include "imaging/UZLIB.h"
#include "objtest.h"
#include "platform/streaming/Classes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace pemtrix {
namespace {

// The order of the four children matters, because the test below takes them by index: r is 0, cut
// is 1, p is 2 and b is 3. Month = 4 goes with Color_4, so that the colour of the current month
// can be told from the neighbouring Color_5.
const char* const kPage =
    "object Page: TDrawSite\n  LogWidth = 2970\n  LogHeight = 2100\n  Scaler.Scale = 50\n"
    "  object r: TCOExRect\n    Left = 10\n    Top = 20\n    Right = 110\n    Bottom = 70\n"
    "    Pen.Width = 4\n  end\n"
    "  object cut: TCOCutImg\n    Right = 5\n    Bottom = 5\n  end\n"
    "  object p: TCOPhoto\n    Left = 1\n    Top = 2\n    Right = 41\n    Bottom = 32\n"
    "    Picture.ID = '12'\n    SeqNo = 3\n    UseLarge = True\n  end\n"
    "  object b: TCOBackGrnd\n    Right = 2970\n    Bottom = 2100\n    bgStyle = cobgsColor\n"
    "    Month = 4\n    Color_4 = clRed\n    Color_5 = clBlue\n    PictureID_2 = 7\n"
    "    Tiling = True\n  end\nend\n";

using Ver2 = test::FpcTextStreams;

using test::Compressed;

// Writing leaves the position at the end of the stream, so it has to go back to 0 before reading.
// The stream is destroyed on return while the page lives on.
std::unique_ptr<TDrawSiteVer2> Read(const std::string& Bytes) {
    TMemoryStream m;
    m.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    m.SetPosition(0);
    return ReadVer2Page(&m);
}

// The reader registers the old classes only while it reads. If a name stayed registered, other
// streams read later could create these classes, so each name has to be unknown again, the picture
// class included.
void ExpectNoPageRegistrations() {
    for (TClass c : Version2PageClasses()) EXPECT_EQ(GetClass(c->Name), nullptr) << c->Name;
    EXPECT_EQ(GetClass("TDrawObjectVer1"), nullptr);
    EXPECT_EQ(TPicture::FindGraphicClass("TDIBitmap"), nullptr);
}

TEST_F(Ver2, BarePageResourceAndContainerReadTheSameObjects) {
    const std::string bare = Binary(kPage), resource = Resource(kPage);
    // The resource form starts with 0xFF, unlike the bare form.
    ASSERT_EQ(uint8_t(resource[0]), 0xFF);
    // Each form takes the same checks, so unpacking and skipping the resource header must not
    // change what is read.
    for (const std::string& form : {bare, resource, Compressed(bare), Compressed(resource)}) {
        auto page = Read(form);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->LogWidth, 2970);
        EXPECT_EQ(page->LogHeight, 2100);
        const auto objects = page->Objects();
        ASSERT_EQ(objects.size(), 4u);
        // Objects keep their old class names until CreateCurrent builds an object of the current
        // class.
        EXPECT_STREQ(objects[0]->ClassType()->Name, "TCOExRect");
        EXPECT_TRUE(dynamic_cast<TCOCutImgVer2*>(objects[1]));

        auto rect = objects[0]->CreateCurrent();
        auto* r = dynamic_cast<TLORect*>(rect.get());
        ASSERT_TRUE(r);
        // Left, Top, Right and Bottom are taken over as edges, and Pen.Width = 4 arrives as the
        // frame width.
        EXPECT_EQ(r->LogRect(), (TRect{10, 20, 110, 70}));
        EXPECT_EQ(r->FrameWidth(), 4);

        auto* oldPhoto = dynamic_cast<TCOPhotoVer2*>(objects[2]);
        ASSERT_TRUE(oldPhoto);
        // The page holds only the ID of the picture, so the graphic is a reference and not an
        // image.
        auto* ref = dynamic_cast<TReferencedPicture*>(oldPhoto->Picture());
        ASSERT_TRUE(ref);
        EXPECT_EQ(ref->ID, "12");
        auto photo = oldPhoto->CreateCurrent();
        ASSERT_TRUE(dynamic_cast<TLOCalendarPhoto*>(photo.get()));
        EXPECT_EQ(static_cast<TLOCalendarPhoto*>(photo.get())->GetMonthOffset(), 0); // SeqNo is not passed on

        auto back = objects[3]->CreateCurrent();
        auto* b = dynamic_cast<TLOCalendarBackGrnd*>(back.get());
        ASSERT_TRUE(b);
        EXPECT_EQ(b->GetMonth(), 4);
        EXPECT_EQ(b->GetBgStyle(), cobgsColor);
        EXPECT_EQ(b->FillColor()->Kind(), cskSolid);
        // The fill colour is the entry for the object's month: Month is 4, so Color_4, red, is
        // chosen, while Color_5 stays in its own slot.
        EXPECT_EQ(b->FillColor()->Color(), clRed);
        EXPECT_EQ(b->GetColor(5), clBlue);
        EXPECT_EQ(b->GetPictureID(2), 7);
        EXPECT_TRUE(b->GetTiling());
        // Tiling has to reach both the object and its fill colour.
        EXPECT_TRUE(b->FillColor()->Tile());
        EXPECT_FALSE(b->Selectable());
    }
    ExpectNoPageRegistrations();
}

// Roots and objects of other classes, current ones included, are refused before anything is
// created; damaged pages end in errors; the registrations are gone on every path.
TEST_F(Ver2, HostilePagesEndInErrorsAndCreateNothingElse) {
    // In order: a current class as root, a current class as child, a page inside a page, a child
    // of another class, and an object nested in an otherwise valid one.
    struct Case {
        const char* Text;
    } refused[] = {
        {"object TLORect\n  Left = 1\nend\n"},
        {"object TDrawSite\n  object x: TLORect\n    Left = 1\n  end\nend\n"},
        {"object TDrawSite\n  object x: TDrawSite\n  end\nend\n"},
        {"object TDrawSite\n  object x: TDOExRectVer1\n  end\nend\n"},
        {"object TDrawSite\n  object x: TCOExRect\n    object y: TDataInfo\n    end\n  end\nend\n"},
    };
    for (const Case& c : refused) {
        EXPECT_THROW(Read(Binary(c.Text)), Exception) << c.Text;
        ExpectNoPageRegistrations();
    }
    const std::string good = Compressed(Resource(kPage));
    const std::string plain = Binary(kPage);
    for (const std::string* bytes : {&good, &plain}) {
        // Cuts the page at every fifth length, starting with an empty stream. Either outcome is
        // accepted, a page or an Exception; an exception of another type escapes the catch and
        // fails the test.
        for (size_t n = 0; n < bytes->size(); n += 5) {
            try {
                Read(bytes->substr(0, n));
            } catch (const Exception&) {
            }
        }
        // XOR with a non-zero mask changes the byte for certain. Some damaged pages still read, so
        // their objects are converted too: a bad value may show up only there.
        for (size_t at = 0; at < bytes->size(); at += 3) {
            std::string bad = *bytes;
            bad[at] = char(uint8_t(bad[at]) ^ 0x5A);
            try {
                auto page = Read(bad);
                for (TDrawObjectVer1* o : page->Objects()) o->CreateCurrent();
            } catch (const Exception&) {
            }
        }
    }
    ExpectNoPageRegistrations();
}

TEST(Ver2Names, PageOrderPictureIdsAndRecognition) {
    std::vector<std::string> pages = {"page10", "Page2", "b", "A", "page1", "PAGE3"};
    SortVer2PageNames(pages);
    // Case is ignored and digits compare as numbers. Plain byte order would put PAGE3 before b and
    // page10 before Page2.
    EXPECT_EQ(pages, (std::vector<std::string>{"A", "b", "page1", "Page2", "PAGE3", "page10"}));

    struct IdCase {
        const char* ID;
        // An ID may be used as part of a path, so an empty one, either kind of slash and two dots
        // in a row are refused, even in a..b, which does not lead to a parent folder.
        bool Safe;
    } ids[] = {{"12", true},    {"a1b", true},        {"", false},    {"..", false},
               {"x\\y", false}, {"..\\Pages", false}, {"a/b", false}, {"a..b", false}};
    for (const IdCase& c : ids) EXPECT_EQ(IsSafePictureServerID(c.ID), c.Safe) << c.ID;

    const std::string dir = test::ScratchDir();
    std::ofstream(dir + "/old.QVT") << "anything";
    std::ofstream(dir + "/old.dat") << "anything";
    {
        // The block closes the stream and then the storage, in reverse order of declaration,
        // before the file is examined below.
        TFileStorage with(dir + "/with.cal", kModeCreate);
        TDocStream s(&with, "PemtrixData", kModeCreate);
        s.WriteBuffer("x", 1);
    }
    {
        TFileStorage without(dir + "/without.qvt", kModeCreate);
        TDocStream s(&without, "DataInfo", kModeCreate);
        s.WriteBuffer("x", 1);
    }
    struct FileCase {
        // A compound file is judged by its PemtrixData stream, whatever its extension: with.cal
        // counts and without.qvt does not. For old.QVT, which is plain text, the extension
        // decides, in either case of letters. A missing file gives false and no exception.
        const char* Name;
        bool Old;
    } files[] = {{"old.QVT", true},
                 {"old.dat", false},
                 {"with.cal", true},
                 {"without.qvt", false},
                 {"missing.dat", false}};
    for (const FileCase& c : files) EXPECT_EQ(IsVer2Document(dir + "/" + c.Name), c.Old) << c.Name;
}

} // namespace
} // namespace pemtrix
