// Papers and faces: the grid of matrix papers, landscape views and turns, margins, the hole
// diameter that reaches face outlines, the inside and overlap rules, and the stream form (property
// order, omitted defaults, the legacy "FaceType", only paper classes created).
#include "papers/UPaperInfo.h"
#include "papers/UPapers.h"
#include "tests/papers/PaperTestSupport.h"

#include <gtest/gtest.h>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

// Shared setup for the tests below. A stream names its paper class as text, so the classes have to
// be registered before a test reads one back.
class PaperModel : public ::testing::Test {
protected:
    void SetUp() override { RegisterPaperClasses(); }
};

// A stream of a root component of ClassName with the integer properties given, written by hand as
// an earlier version would have.
std::string HandWritten(const std::string& ClassName,
                        std::initializer_list<std::pair<const char*, int>> Props,
                        const char* Collection = nullptr,
                        std::initializer_list<std::pair<const char*, int>> ItemProps = {}) {
    TMemoryStream m;
    {
        // The inner block ends the writer's life before the bytes are taken from m, so that
        // anything it still buffers has reached the stream by then.
        TWriter w(&m);
        w.WriteSignature();
        w.WritePrefix(0, 0);
        w.WriteStr(ClassName);
        // The empty string is the component's name, which follows the class name in the stream.
        w.WriteStr("");
        for (auto& [name, value] : Props) {
            w.WritePropName(name);
            w.WriteInteger(value);
        }
        if (Collection) {
            w.WritePropName(Collection);
            w.WriteValue(vaCollection);
            // Opens the single item of the collection. The first list end below closes that item
            // and the second closes the collection; leaving one out would shift the meaning of
            // what follows.
            w.WriteListBegin();
            for (auto& [name, value] : ItemProps) {
                w.WritePropName(name);
                w.WriteInteger(value);
            }
            w.WriteListEnd();
            w.WriteListEnd();
        }
        // The first end closes the property list of the root, the second its list of child
        // components, which is empty.
        w.WriteListEnd();
        w.WriteListEnd();
    }
    // The length is passed explicitly because the binary form contains zero bytes, at which a
    // plain C string would stop.
    return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

} // namespace

// The index runs along a row first. Index 3 with two columns is row 1, column 1: left 100 + 800 +
// 50 = 950, top 200 + 500 + 60 = 760.
TEST_F(PaperModel, MatrixFacesRunRowByRow) {
    auto paper = MatrixPaper("grid", 2100, 2970, {100, 200, 800, 500, 50, 60, 2, 3});
    ASSERT_EQ(paper->GetFaceCount(), 6);
    struct Case {
        int index;
        TRect rect;
    } cases[] = {{0, {100, 200, 900, 700}},
                 {1, {950, 200, 1750, 700}},
                 {3, {950, 760, 1750, 1260}},
                 {4, {100, 1320, 900, 1820}},
                 {5, {950, 1320, 1750, 1820}}};
    for (const Case& c : cases) EXPECT_EQ(paper->GetFaceRect(c.index), c.rect) << c.index;

    // Both kinds refuse an index outside their faces; a grid without columns has none.
    EXPECT_THROW(paper->GetFaceRect(6), EListError);
    EXPECT_THROW(paper->GetFaceShape(-1), EListError);
    auto free = FreePaper("free", 2100, 2970, {{{0, 0, 10, 10}}});
    EXPECT_THROW(free->GetFaceRect(1), EListError);
    paper->FaceCountX = 0;
    EXPECT_EQ(paper->GetFaceCount(), 0);
    EXPECT_THROW(paper->GetFaceRect(0), EListError);
}

// A rectangle (L, T, R, B) turns into (T, W - R, B, W - L), W being the stored width. With W =
// 2100, (100, 200, 600, 500) becomes (200, 1500, 500, 2000). For the print extent the margin is
// added as well: 30 units give (170, 1470, 530, 2030).
TEST_F(PaperModel, LandscapeSwapsTheViewsAndTurnsTheFaces) {
    auto paper = FreePaper(
        "A4", 2100, 2970, {{{100, 200, 600, 500}}, {{100, 200, 600, 500}, fsRect, 30}, {{0, 0, 2100, 2970}}});
    paper->SetLandscape(true);
    EXPECT_EQ(paper->Width(), 2970);
    EXPECT_EQ(paper->Height(), 2100);
    struct Case {
        int index;
        TRect printExtent;
    } cases[] = {{0, {200, 1500, 500, 2000}}, {1, {170, 1470, 530, 2030}}, {2, {0, 0, 2970, 2100}}};
    for (const Case& c : cases) EXPECT_EQ(FaceRectOf(paper.get(), c.index), c.printExtent) << c.index;
    EXPECT_EQ(RotateRectToLandscape(paper.get(), {100, 200, 600, 500}), (TRect{200, 1500, 500, 2000}));

    TFaceInfo info;
    GetFaceInfo(paper.get(), 1, info);
    EXPECT_EQ(info.FaceRect, (TRect{200, 1500, 500, 2000})); // without the margin, turned
    EXPECT_EQ(info.FaceMargin, 30);
    EXPECT_EQ(info.GetPrintRect(), FaceRectOf(paper.get(), 1));

    // Writing the width while landscape writes the stored height.
    paper->SetWidth(3000);
    EXPECT_EQ(paper->StoredHeight(), 3000);
    EXPECT_EQ(paper->StoredWidth(), 2100);
    // Turning back gives the portrait extent again, including the margin, because the stored face
    // rectangles are not changed by the landscape flag. The stored width is still 2100, as the
    // write above went to the height.
    paper->SetLandscape(false);
    EXPECT_EQ(FaceRectOf(paper.get(), 1), (TRect{70, 170, 630, 530}));
}

// A diameter from 100 to 1000, both ends included, reaches the outline as it is; any other value
// in the table is replaced there by 410. The stored value stays untouched, so the paper still
// reports 50 where the outline uses 410.
TEST_F(PaperModel, FaceOutlinesGetAHoleDiameterWithinRange) {
    auto paper = FreePaper("cd", 2100, 2970, {{{0, 0, 1200, 1200}, fsDoughnut, 0, "FD"}});
    TFaceItem* face = paper->Faces()->GetItem(0);
    face->RoundSize = 77;
    struct Case {
        int stored, used;
    } cases[] = {{410, 410}, {50, 410}, {99, 410}, {100, 100}, {1000, 1000}, {1001, 410}, {-5, 410}};
    for (const Case& c : cases) {
        face->CutCenter = c.stored;
        TFaceInfo info;
        GetFaceInfo(paper.get(), 0, info);
        EXPECT_EQ(info.CutCenter, c.used) << c.stored;
        EXPECT_EQ(paper->GetCutCenter(0), c.stored);
        EXPECT_EQ(info.FaceShape, fsDoughnut);
        // The purpose is translated on the way to the outline: the face was made with "FD". The
        // round size of 77 passes through although the shape is a doughnut.
        EXPECT_EQ(info.FacePurpose, "MOSquare");
        EXPECT_EQ(info.RoundSize, 77);
    }
}

// The result is the index of the first face that does not fit, or -1. A margin counts: left 10
// with a margin of 20 starts at -10 and is outside. Reaching the paper's edge exactly, as 2100
// does, is still inside. In landscape the turned face is tested against the swapped size: (0,
// 2900, 100, 3000) becomes (2900, 2000, 3000, 2100), past the width of 2970.
TEST_F(PaperModel, AFaceIsInsideOnlyWhenItsPrintExtentIs) {
    struct Case {
        std::vector<TFreeFace> faces;
        bool landscape;
        int outside;
    } cases[] = {
        {{{{0, 0, 1000, 1000}}, {{1000, 0, 2000, 1000}}}, false, -1},
        {{{{0, 0, 1000, 1000}}, {{10, 1100, 500, 1500}, fsRect, 20}}, false, 1},
        {{{{0, 0, 1000, 1000}}, {{1500, 500, 2100, 800}}}, false, -1},
        {{{{1500, 500, 2100, 800}}}, true, -1},
        {{{{0, 2900, 100, 3000}}}, true, 0},  // turned, it lies past the landscape width
        {{{{500, 500, 500, 900}}}, false, 0}, // empty
        {{{{-1, 0, 100, 100}}}, false, 0},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        auto paper = FreePaper("p", 2100, 2970, {});
        for (const TFreeFace& f : cases[k].faces) {
            TFaceItem* item = paper->Faces()->AddFace();
            item->SetRect(f.Rect);
            item->FaceMargin = f.Margin;
        }
        paper->SetLandscape(cases[k].landscape);
        EXPECT_EQ(FirstFaceOutsidePaper(paper.get()), cases[k].outside) << "case " << k;
    }
}

// The result is the later face of the first overlapping pair, or -1. A margin of 1 moves the left
// edge from 100 to 99 and is enough to overlap. Curves count as curves: circles of radius 500
// whose centres are 800 apart both ways are about 1131 apart, more than 1000, while the square's
// corner (1000, 1000) lies about 424 from the circle's centre at (1300, 1300) and so inside it.
TEST_F(PaperModel, TouchingFacesDoNotOverlap) {
    struct Case {
        std::vector<TFreeFace> faces;
        int overlapping;
    } cases[] = {
        {{{{0, 0, 100, 100}}, {{100, 0, 200, 100}}, {{0, 100, 100, 200}}}, -1},
        {{{{0, 0, 100, 100}}, {{99, 0, 200, 100}}}, 1},
        {{{{0, 0, 100, 100}}, {{100, 0, 200, 100}, fsRect, 1}}, 1},
        // Ellipses whose boxes overlap in their corners only.
        {{{{0, 0, 1000, 1000}, fsEllipse}, {{900, 900, 1900, 1900}, fsEllipse}}, -1},
        {{{{0, 0, 1000, 1000}, fsRect}, {{800, 800, 1800, 1800}, fsEllipse}}, 1},
        {{{{0, 0, 1000, 1000}, fsEllipse}, {{800, 800, 1800, 1800}, fsEllipse}}, -1},
        {{{{0, 0, 500, 500}}, {{600, 0, 900, 500}}, {{450, 100, 650, 200}}}, 2},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        auto paper = FreePaper("p", 2100, 2970, {});
        for (const TFreeFace& f : cases[k].faces) {
            TFaceItem* item = paper->Faces()->AddFace();
            item->SetRect(f.Rect);
            item->FaceShape = f.Shape;
            item->FaceMargin = f.Margin;
        }
        EXPECT_EQ(FirstOverlappingFace(paper.get()), cases[k].overlapping) << "case " << k;
    }
}

TEST_F(PaperModel, StreamsKeepThePortraitSizeAndOmitDefaults) {
    auto paper = MatrixPaper("M", 2100, 2970, {100, 200, 800, 500, 50, 60, 2, 3});
    paper->SetLandscape(true);
    paper->FaceShape = fsRoundRect;
    const std::string bytes = StreamBytes(paper.get());
    EXPECT_EQ(bytes.find("CutCenter"), std::string::npos);
    EXPECT_EQ(bytes.find("RoundSize"), std::string::npos);
    EXPECT_EQ(bytes.find("PurposeList"), std::string::npos);
    // Enumerated values are stored by their identifier, so renaming one changes the stream form.
    EXPECT_NE(bytes.find("fsRoundRect"), std::string::npos);
    // What a width means depends on the landscape flag, so the flag has to come first for a
    // reader. The search also finds names that merely contain "Width", such as FaceWidth, so the
    // flag must precede those too.
    EXPECT_LT(bytes.find("Landscape"), bytes.find("Width"));

    auto read = ReadPaperBytes(bytes);
    auto* m = dynamic_cast<TMatrixPaperInfo*>(read.get());
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->Landscape());
    EXPECT_EQ(m->StoredWidth(), 2100);
    EXPECT_EQ(m->StoredHeight(), 2970);
    // GetFaceRect gives the portrait rectangle even though the paper is landscape; turning is left
    // to the functions that work out extents and outlines.
    EXPECT_EQ(m->GetFaceRect(3), (TRect{950, 760, 1750, 1260}));
    EXPECT_EQ(m->FaceShape, fsRoundRect);
    EXPECT_EQ(m->CutCenter, 410);

    // Values away from their defaults are written, and the purposes while the library asks.
    auto free = FreePaper("F", 2100, 2970, {{{10, 20, 110, 220}, fsDoughnut, 5, "CD"}});
    // Outside the range an outline accepts, yet it must be saved and read back as 50. The
    // replacement by 410 happens when the outline is asked for, not in the stream.
    free->Faces()->GetItem(0)->CutCenter = 50;
    free->StorePurposeList = true;
    free->PurposeList()->SetDefaults();
    const std::string freeBytes = StreamBytes(free.get());
    EXPECT_NE(freeBytes.find("CutCenter"), std::string::npos);
    EXPECT_NE(freeBytes.find("PurposeList"), std::string::npos);
    auto freeRead = ReadPaperBytes(freeBytes);
    EXPECT_EQ(freeRead->GetCutCenter(0), 50);
    EXPECT_EQ(freeRead->GetFaceRect(0), (TRect{10, 20, 110, 220}));
    EXPECT_EQ(freeRead->GetFaceMargin(0), 5);
    EXPECT_EQ(freeRead->PurposeList()->Count(), 5);
    TFaceInfo info;
    GetFaceInfo(freeRead.get(), 0, info);
    EXPECT_EQ(info.CutCenter, 410);
}

// The old number splits into a shape and a purpose, for grid papers and for single faces alike: 1
// becomes a doughnut for "CD", while 4 and 5 share "MOSquare". Numbers outside the known ones,
// such as 8 and -1, read as a plain rectangle without a purpose instead of failing.
TEST_F(PaperModel, OldPapersReadTheirFaceType) {
    struct Case {
        int type;
        TFaceShape shape;
        const char* purpose;
    } cases[] = {{0, fsRect, ""},           {1, fsDoughnut, "CD"},   {2, fsRect, "CDCover"},
                 {3, fsRect, "CDCaseTray"}, {4, fsRect, "MOSquare"}, {5, fsRect, "MOSquare"},
                 {6, fsEllipse, ""},        {7, fsRoundRect, ""},    {8, fsRect, ""},
                 {-1, fsRect, ""}};
    for (const Case& c : cases) {
        auto m = ReadPaperBytes(
            HandWritten("TMatrixPaperInfo", {{"FaceCountX", 1}, {"FaceCountY", 1}, {"FaceType", c.type}}));
        EXPECT_EQ(m->GetFaceShape(0), c.shape) << c.type;
        EXPECT_EQ(static_cast<TMatrixPaperInfo*>(m.get())->FacePurpose, c.purpose) << c.type;
        auto f =
            ReadPaperBytes(HandWritten("TFreePaperInfo", {}, "Faces", {{"Width", 10}, {"FaceType", c.type}}));
        ASSERT_EQ(f->GetFaceCount(), 1);
        EXPECT_EQ(f->GetFaceShape(0), c.shape) << c.type;
        EXPECT_EQ(static_cast<TFreePaperInfo*>(f.get())->Faces()->GetItem(0)->FacePurpose, c.purpose);
    }
    // It is never written.
    auto m = ReadPaperBytes(HandWritten("TMatrixPaperInfo", {{"FaceType", 1}}));
    EXPECT_EQ(StreamBytes(m.get()).find("FaceType"), std::string::npos);
}

TEST_F(PaperModel, OnlyPaperClassesAreCreatedFromStreams) {
    // It streams well as a component, so the refusal rests on its class and not on damaged bytes.
    TExPaperInfo notAPaper(nullptr);
    EXPECT_THROW(ReadPaperBytes(StreamBytes(&notAPaper)), EReadError);
    EXPECT_THROW(ReadPaperBytes(HandWritten("TNoSuchPaperInfo", {})), EReadError);
    EXPECT_THROW(ReadPaperBytes(HandWritten("TPaperInfo", {})), EReadError); // abstract
    // The product, 10000200001, does not fit into 32 bits, so such a grid is refused on reading,
    // before a face count is worked with.
    EXPECT_THROW(
        ReadPaperBytes(HandWritten("TMatrixPaperInfo", {{"FaceCountX", 100001}, {"FaceCountY", 100001}})),
        EReadError);
    const std::string good = StreamBytes(MatrixPaper("m", 10, 10, {0, 0, 1, 1, 0, 0, 1, 1}).get());
    // Without the last three bytes the closing list ends are missing, and the reader must report
    // that instead of accepting what it has so far.
    EXPECT_THROW(ReadPaperBytes(good.substr(0, good.size() - 3)), EReadError);
}

TEST_F(PaperModel, AssignCopiesThePaperAndItsKind) {
    auto source = MatrixPaper("M", 1000, 2000, {1, 2, 3, 4, 5, 6, 7, 8});
    source->SetGroupName("定型");
    source->SetReadOnly(true);
    source->SetLandscape(true);
    source->StorePurposeList = true;
    source->PurposeList()->SetDefaults();
    source->CutCenter = 500;
    source->RoundSize = 20;
    source->FacePurpose = "CD";
    auto copy = ClonePaper(source.get());
    auto* m = dynamic_cast<TMatrixPaperInfo*>(copy.get());
    ASSERT_NE(m, nullptr);
    // Whether to write the purposes is a choice of whoever saves, so it is not copied, although
    // the list itself is. It is switched on next because the source writes its list and the two
    // streams could not match otherwise.
    EXPECT_FALSE(m->StorePurposeList);
    m->StorePurposeList = true;
    EXPECT_EQ(StreamBytes(m), StreamBytes(source.get()));
    EXPECT_EQ(m->PurposeList()->Count(), 5);
    EXPECT_TRUE(m->Landscape());
    EXPECT_EQ(m->GetFaceRect(7), source->GetFaceRect(7));
    EXPECT_EQ(m->CutCenter, 500);

    auto free = FreePaper("F", 5, 6, {{{1, 2, 3, 4}, fsBarrelCD, 7, "X"}});
    auto freeCopy = ClonePaper(free.get());
    EXPECT_EQ(StreamBytes(freeCopy.get()), StreamBytes(free.get()));

    // Extra information is not a paper, so Assign raises an error instead of copying the few
    // attributes both might share.
    TExPaperInfo ex(nullptr);
    EXPECT_THROW(m->Assign(&ex), EConvertError);
}

TEST_F(PaperModel, TheDefaultPaperIsAFullPageA4) {
    auto a4 = MakeDefaultPaper();
    EXPECT_EQ(a4->ClassName(), "TFreePaperInfo");
    EXPECT_EQ(a4->PaperName(), "A4");
    EXPECT_EQ(a4->GroupName(), "定型");
    EXPECT_TRUE(a4->ReadOnly());
    EXPECT_FALSE(a4->Landscape());
    ASSERT_EQ(a4->GetFaceCount(), 1);
    // The single face covers the page from edge to edge without a margin, so its print extent
    // equals the stored paper size.
    EXPECT_EQ(FaceRectOf(a4.get(), 0), (TRect{0, 0, 2100, 2970}));
    EXPECT_EQ(a4->GetFaceShape(0), fsRect);
    EXPECT_EQ(a4->GetFacePurpose(0), "");
}
