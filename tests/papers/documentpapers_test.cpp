// The document on the papers of this library: its default paper, sheets on matrix papers with
// landscape faces, extra and image-paper information through save and open, and files whose
// papers were written before the library was there.
#include "document/ULabelData.h"

#include "PaperTestSupport.h"
#include "document/UPaperHooks.h"
#include "document/objects/ULOBackImage.h"
#include "document/objects/ULORect.h"
#include "papers/UExtraPaperInfo.h"

#include <gtest/gtest.h>

namespace pemtrix {
namespace {

using namespace test;

TEST(DocumentPapers, SheetsKeepThePapersOfTheLibrary) {
    RegisterPaperClasses();
    std::unique_ptr<TComponent> standard = PaperHooks().CreateDefaultPaper();
    auto* a4 = dynamic_cast<TFreePaperInfo*>(standard.get());
    ASSERT_TRUE(a4);
    EXPECT_EQ(a4->PaperName(), "A4");

    TLabelData doc(nullptr);
    doc.SetPaperInfo(a4);
    doc.AddNewSheet();
    // A landscape matrix paper of 2 x 2 faces of 900 x 1300 with a margin of 20.
    TMatrixPaperInfo cards(nullptr);
    cards.SetWidth(2100);
    cards.SetHeight(2970);
    cards.FaceWidth = 900, cards.FaceHeight = 1300, cards.FaceCountX = 2, cards.FaceCountY = 2;
    cards.LeftOffset = 100, cards.TopOffset = 100, cards.RightMargin = 100, cards.BottomMargin = 100;
    cards.FaceMargin = 20;
    cards.SetLandscape(true);
    doc.SetPaperInfo(&cards);
    TExPaperInfo extra(nullptr);
    extra.Company = "紙の会社";
    doc.SetExPaperInfo(&extra);
    TImagePaperInfo image(nullptr);
    TDrawObjectPtrs predefined;
    predefined.push_back(std::make_unique<TLORect>(nullptr));
    image.SetLabelObjects(1, std::move(predefined));
    image.LabelCount = 4;
    doc.SetImagePaperInfo(&image);
    TLOBackImage back(nullptr);
    back.FillColor()->SetKind(cskSolid);
    back.FillColor()->SetColor(clRed);
    TDOList list;
    list.Add(&back);
    doc.SaveLabelObjects(3, list);
    const std::string file = ScratchDir() + "/papers.qvd";
    doc.SaveToFile(file);

    TLabelData opened(nullptr);
    opened.LoadFromFile(file);
    opened.SetCurrentSheet(1);
    auto* paper = dynamic_cast<TMatrixPaperInfo*>(opened.GetPaperInfo());
    ASSERT_TRUE(paper);
    EXPECT_TRUE(paper->Landscape());
    EXPECT_EQ(PaperHooks().GetFaceCount(paper), 4);
    auto* info = dynamic_cast<TExPaperInfo*>(opened.CurrentSheet()->ExPaperInfo());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Company, "紙の会社");
    auto* loadedImage = dynamic_cast<TImagePaperInfo*>(opened.GetImagePaperInfo());
    ASSERT_TRUE(loadedImage);
    EXPECT_FALSE(loadedImage->IsEmpty());
    TDOList objects;
    opened.LoadLabelObjects(3, objects, true);
    ASSERT_EQ(objects.Count(), 1);
    auto* background = dynamic_cast<TLOBackImage*>(objects.Items(0));
    ASSERT_TRUE(background);
    // Face 3 of the turned paper, as the paper library gives it.
    TFaceInfo face;
    GetFaceInfo(paper, 3, face);
    EXPECT_EQ(background->GetFaceInfo()->FaceRect, face.FaceRect);
    const TRect r = FaceRectOf(paper, 3);
    EXPECT_EQ(background->LogRect(), (TRect{0, 0, r.Right - r.Left, r.Bottom - r.Top}));
    objects.FreeAll();
    EXPECT_TRUE(opened.HasPreview(3));
}

// The one-face papers a converter makes from a page size, portrait and turned: the same name, size
// and face as the document's built-in stand-in gives them.
TEST(DocumentPapers, OneFacePapersAreMatrixPapersOfOneFace) {
    RegisterPaperClasses();
    struct Case {
        int W, H;
        bool Landscape;
        TRect Face; // as the document sees it
    } cases[] = {{2100, 2970, true, {0, 0, 2970, 2100}}, {1000, 1480, false, {0, 0, 1000, 1480}}};
    for (const Case& c : cases) {
        std::unique_ptr<TComponent> made =
            PaperHooks().CreateOneFacePaper(c.W, c.H, c.Landscape, "name", "group");
        auto* paper = dynamic_cast<TMatrixPaperInfo*>(made.get());
        ASSERT_TRUE(paper);
        EXPECT_EQ(paper->StoredWidth(), c.W);
        EXPECT_EQ(paper->StoredHeight(), c.H);
        EXPECT_EQ(paper->Landscape(), c.Landscape);
        EXPECT_EQ(paper->PaperName(), "name");
        EXPECT_EQ(paper->GroupName(), "group");
        ASSERT_EQ(PaperHooks().GetFaceCount(paper), 1);
        TFaceInfo face;
        PaperHooks().GetFaceInfo(paper, 0, face);
        EXPECT_EQ(face.FaceRect, c.Face);
    }
}

} // namespace
} // namespace pemtrix
