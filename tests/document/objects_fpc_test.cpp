// The outside check of the object streams with the keys of older versions: Free Pascal's
// ObjectTextToBinary turns text forms of such objects into binary streams that our reader must
// read into the current properties, and its ObjectBinaryToText must read back what we write, with
// the current keys in their order and none of the older ones (tests/platform/fpc/objconv.pas).
#include "document/objects/ULOBackImage.h"
#include "document/objects/ULOCalObj.h"
#include "document/objects/ULORect.h"
#include "objtest.h"
#include "tests/cupsfixture.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace pemtrix {
namespace {

// Compiles a Pascal converter once per test and sends object streams through it by way of files in
// a scratch directory. SetUp has to succeed before Convert can run the program. One test turns
// text into binary, reads it with ReadBytes and checks the getters; the other writes a live object
// with StreamBytes and searches the converted text for keys.
struct FreePascal : ::testing::Test {
    std::string conv, dir;
    void SetUp() override {
        test::RegisterObjectsOnce();
        std::string why;
        conv = test::PascalProgram("tests/platform/fpc/objconv.pas", &why);
        ASSERT_FALSE(conv.empty()) << why;
        dir = test::ScratchDir();
    }
    std::string Convert(const std::string& Mode, const std::string& In) {
        const std::string in = dir + "/in", out = dir + "/out";
        // The temporary stream closes at the end of this statement, so the whole input is on disk
        // before the converter starts.
        std::ofstream(in, std::ios::binary) << In;
        int rc = -1;
        const std::string log = test::RunProgram({conv, Mode, in, out}, &rc);
        // A fatal assertion cannot stand in a function that returns a value, so a failed run is
        // recorded and the caller still gets whatever out holds.
        EXPECT_EQ(rc, 0) << log;
        std::ifstream f(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
};

TEST_F(FreePascal, OlderKeysReadIntoTheCurrentProperties) {
    auto rect = test::ReadBytes<TLORect>(Convert("t2b", "object TLORect\n  Left = 10\n  Width = 300\n"
                                                        "  Round = True\nend\n"));
    ASSERT_TRUE(rect);
    EXPECT_TRUE(rect->RoundRect());
    // Right is Left plus Width, 10 + 300 = 310. Top and Height are not in the text, so both
    // vertical edges stay 0.
    EXPECT_EQ(rect->LogRect(), (TRect{10, 0, 310, 0}));

    auto photo =
        test::ReadBytes<TLOCalendarPhoto>(Convert("t2b", "object TLOCalendarPhoto\n  SeqNo = 3\nend\n"));
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->MonthOffset(), 3);

    auto back = test::ReadBytes<TLOBackImage>(
        Convert("t2b", "object TLOBackImage\n  EllipseClip = True\n  CenterClip = True\n  CenterRadius = 12\n"
                       "  FrameWidth = 7\nend\n"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->EllipseClip());
    EXPECT_TRUE(back->CenterClip());
    EXPECT_EQ(back->CenterRadius(), 12);
    EXPECT_EQ(back->FrameWidth(), 7);

    // The callback as a method name, as a stream of the other platform names one.
    auto cal = test::ReadBytes<TLOCalendarBackGrnd>(
        Convert("t2b", "object TLOCalendarBackGrnd\n  Month = 4\n  FuncGetBGPic = frmWizard.GetPicture\n"
                       "  Color_12 = clRed\n  PictureID_2 = 20\nend\n"));
    ASSERT_TRUE(cal);
    EXPECT_EQ(cal->GetMonth(), 4);
    EXPECT_EQ(cal->GetColor(12), clRed);
    EXPECT_EQ(cal->GetPictureID(2), 20);
    // The method name binds to nothing here, so the callback stays null. The colour and picture
    // keys follow it in the stream, so their checks also cover reading on past the name.
    EXPECT_EQ(cal->GetFuncGetBGPic().Code, nullptr);
}

TEST_F(FreePascal, WrittenStreamsCarryTheCurrentKeysInOrder) {
    TLOCalendarBackGrnd cal(nullptr);
    cal.SetColor(3, clRed);
    cal.SetFrameWidth(5);
    cal.SetBlendRatio(40);
    // A callback that is set gives its absence from the text below a meaning.
    cal.SetFuncGetBGPic(TGetBGPicFunc{[](void*, int, TPictureEx*) {}, nullptr});
    const std::string text = Convert("b2t", test::StreamBytes(&cal));
    std::vector<std::string> keys = {
        "LayerGroup = -100",    "BlendRatio = 40", "FrameWidth = 5",     "Tiling",
        "BgStyle = cobgsColor", "Month = 1",       "Color_1 = clYellow", "Color_3 = clRed",
        "Color_12 = clYellow",  "PictureID_1 = 1", "PictureID_12 = 12"};
    size_t at = 0;
    for (const std::string& k : keys) {
        // Each search starts where the previous key was found, so a key that comes too early fails
        // as missing.
        const size_t p = text.find(k, at);
        ASSERT_NE(p, std::string::npos) << k << " in\n" << text;
        at = p;
    }
    // These are bare substrings, so even a longer key containing one would fail. The photo below
    // does write ImageSource, so its check looks for Picture.Data instead.
    for (const char* old : {"FuncGetBGPic", "EllipseClip", "CenterClip", "CenterRadius", "Image"})
        EXPECT_EQ(text.find(old), std::string::npos) << old << " in\n" << text;

    TLOCalendarPhoto photo(nullptr);
    photo.SetMonthOffset(5);
    const std::string p = Convert("b2t", test::StreamBytes(&photo));
    EXPECT_NE(p.find("MonthOffset = 5"), std::string::npos) << p;
    EXPECT_NE(p.find("ImageSource = isFile"), std::string::npos) << p;
    EXPECT_EQ(p.find("SeqNo"), std::string::npos) << p;
    EXPECT_EQ(p.find("Picture.Data"), std::string::npos) << p;
}

} // namespace
} // namespace pemtrix
