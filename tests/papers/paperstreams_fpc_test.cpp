// The outside check of the paper stream form: Free Pascal's component streaming with the same
// published classes (fpc/paperstreams.pas, built with fpc when the test runs). Its streams of a
// matrix paper (landscape, with purposes, defaults and an empty set) and of a free paper must equal
// ours byte for byte, and it must read ours back to the same values.
#include "papers/UPaperInfo.h"
#include "tests/cupsfixture.h"
#include "tests/papers/PaperTestSupport.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

// Binary mode keeps newline translation out of the comparison. A file that cannot be opened yields
// an empty string, which then shows up as a size mismatch.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void AddPurpose(TPaperInfo* p, const char* id, const char* name, TFaceShapes mask) {
    auto* item = static_cast<TPurposeInfo*>(p->PurposeList()->Add());
    item->SetID(id);
    item->SetDisplayName(name);
    item->SetShapeMask(mask);
}

// Every value here is repeated in the "matrix" dump of the test below, so change both together.
// CutCenter is left unset and appears there as its default, 410, just before the RoundSize of 80.
std::unique_ptr<TPaperInfo> OurMatrix() {
    auto m = MatrixPaper("Label10", 0, 0, {45, 120, 980, 550, 30, 0, 2, 5});
    m->SetLandscape(true);
    m->SetWidth(2970);
    m->SetHeight(2100);
    m->SetGroupName("Labels");
    m->SetReadOnly(true);
    m->FaceShape = fsRoundRect;
    m->FacePurpose = "CDCover";
    m->FaceMargin = 15;
    m->RoundSize = 80;
    // The test copies this switch to the paper it reads back, since both must stream with the same
    // setting to compare equal.
    m->StorePurposeList = true;
    AddPurpose(m.get(), "CD", "CD", {fsDoughnut, fsEllipse});
    // The empty shape set must survive as well; the dump shows it as [].
    AddPurpose(m.get(), "Card", "Name card", {});
    return m;
}

// The dump gives a face as left, top, width and height: {100, 1500, 1000, 2000} becomes 100 1500
// 900 500. The first face keeps the defaults 410 and 100, while the second sets both values, so
// default and explicit ones are both covered.
std::unique_ptr<TPaperInfo> OurFree() {
    auto f = FreePaper(
        "Free", 2100, 2970,
        {{{100, 100, 1300, 1300}, fsDoughnut, 0, "CD"}, {{100, 1500, 1000, 2000}, fsRoundRect, 20, ""}});
    f->Faces()->GetItem(1)->CutCenter = 50;
    f->Faces()->GetItem(1)->RoundSize = 300;
    return f;
}

} // namespace

TEST(PaperStreamsFreePascal, BytesEqualTheReferenceClasses) {
    RegisterPaperClasses();
    std::string why;
    const std::string program = PaperStreamsProgram(&why);
    ASSERT_FALSE(program.empty()) << why;
    const std::string dir = ScratchDir();
    // The kind is both the argument that picks the paper in the Pascal program and a part of the
    // file names.
    struct Case {
        const char* kind;
        std::unique_ptr<TPaperInfo> ours;
        const char* dump;
    } cases[] = {{"matrix", OurMatrix(),
                  "TMatrixPaperInfo Label10 Labels True 2970x2100 True\n"
                  "purpose CD|CD|[fsDoughnut,fsEllipse]\n"
                  "purpose Card|Name card|[]\n"
                  "grid 45 120 980 550 30 0 2 5 fsRoundRect CDCover 15 410 80\n"},
                 {"free", OurFree(),
                  "TFreePaperInfo Free  False 2100x2970 False\n"
                  "face 100 100 1200 1200 0 fsDoughnut CD 410 100\n"
                  "face 100 1500 900 500 20 fsRoundRect  50 300\n"}};
    for (Case& c : cases) {
        const std::string pascalFile = dir + "/pascal-" + c.kind + ".bin";
        int rc = -1;
        std::string out = RunProgram({program, "write", pascalFile, c.kind}, &rc);
        ASSERT_EQ(rc, 0) << out;
        const std::string theirs = FileBytes(pascalFile);
        const std::string ours = StreamBytes(c.ours.get());
        EXPECT_EQ(ours.size(), theirs.size()) << c.kind;
        // Identical streams give the full length as the offset.
        EXPECT_EQ(FirstDifference(ours, theirs), ours.size()) << c.kind << ": streams differ at this offset";

        // Pascal reads ours, we read theirs.
        const std::string ourFile = dir + "/ours-" + c.kind + ".bin";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the Pascal program opens it.
        std::ofstream(ourFile, std::ios::binary) << ours;
        out = RunProgram({program, "dump", ourFile}, &rc);
        EXPECT_EQ(rc, 0) << out;
        EXPECT_EQ(out, c.dump) << c.kind;
        // Writing the paper read from Pascal's bytes again must reproduce our stream, which checks
        // the reader without comparing field by field.
        auto read = ReadPaperBytes(theirs);
        read->StorePurposeList = c.ours->StorePurposeList;
        EXPECT_EQ(StreamBytes(read.get()), ours) << c.kind;
    }
}
