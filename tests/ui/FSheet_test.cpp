// The sheet window offscreen: the size name and the overwrite question as tables, the clipboard
// block of a face (its size name, no decoration of the paper in it, malformed blocks refused
// quietly), pasting into faces of other sizes, dragging one face onto another with and without
// Shift (the hatch on the surface and the result), a sheet without separate design, the sheet
// commands' limits, the zoom remembered across windows, the fitted page inside its view, and
// repaints from the photos the canvases keep scaled, which show what scaling afresh shows.
#include "ui/FSheet.h"

#include "document/UDOList.h"
#include "document/UGhost.h"
#include "document/ULabelData.h"
#include "document/objects/ULOImage.h"
#include "document/objects/ULORect.h"
#include "imaging/UColorSpec.h"
#include "imaging/UImageData.h"
#include "imaging/UPictureEX.h"
#include "papers/UExtraPaperInfo.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ScaledSources.h"
#include "tests/papers/PaperTestSupport.h"
#include "ui/FMain.h"
#include "ui/USheetRules.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

TEST(SheetRules, SizeNames) {
    EXPECT_EQ(TSheetRules::SizeName(1000, 500), "Size000003E8000001F4");
    EXPECT_EQ(TSheetRules::SizeName(0xABCDEF, 1), "Size00ABCDEF00000001");
    struct Case {
        const char* Name;
        bool Ok;
        int W, H;
    } cases[] = {
        {"Size000003E8000001F4", true, 1000, 500},
        {"Size000003e8000001f4", true, 1000, 500},
        {"Size000003E8000001F", false, 0, 0},
        {"Size000003E8000001F40", false, 0, 0},
        {"size000003E8000001F4", false, 0, 0},
        {"Size000003E8-00001F4", false, 0, 0},
        {"Size0x0003E8000001F4", false, 0, 0},
        {"Rect1", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        int W = 0, H = 0;
        EXPECT_EQ(TSheetRules::ParseSizeName(c.Name, W, H), c.Ok) << c.Name;
        EXPECT_EQ(W, c.W) << c.Name;
        EXPECT_EQ(H, c.H) << c.Name;
    }
}

TEST(SheetRules, OverwriteKinds) {
    struct Case {
        int W, H;
        bool Data;
        int Kind;
    } cases[] = {
        {1000, 500, false, 0}, {1000, 500, true, 1},  {1015, 510, false, 0}, {1020, 480, false, 0},
        {1021, 500, false, 2}, {1025, 500, false, 2}, {1000, 479, true, 3},  {979, 500, true, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSheetRules::OverwriteKind(1000, 500, c.W, c.H, c.Data), c.Kind) << c.W << " x " << c.H;
    EXPECT_EQ(TSheetRules::OverwriteQuestion(0), "");
    EXPECT_NE(TSheetRules::OverwriteQuestion(1).find("削除してから複写"), std::string::npos);
    EXPECT_EQ(TSheetRules::OverwriteQuestion(2), TSheetRules::OverwriteQuestion(3));
    EXPECT_EQ(TSheetRules::DefaultTitle("/usr/bin/PEMTRIX.bin.x"), "Pemtrix");
    EXPECT_EQ(TSheetRules::ClipboardType("Pemtrix"), "Pemtrix.SheetLabel");
}

// A red rectangle at (X, Y) of 300 x 200 in face coordinates.
TLORect* Rect(int X, int Y) {
    auto* R = new TLORect(nullptr);
    R->SetLeft(X);
    R->SetTop(Y);
    R->SetWidth(300);
    R->SetHeight(200);
    TColorSpec Fill;
    Fill.SetColor(0x0000FF);
    R->SetFillColor(&Fill);
    R->SetFillInside(true);
    return R;
}

class SheetWindow : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPaperClasses();
        Frame = std::make_unique<TAppFrame>();
        Frame->AssignStoredValues();
        Frame->Loaded();
        Frame->OnMessageBox = [this](const std::string& M, const std::vector<TBitBtnKind>&, int, int) {
            Boxes.push_back(M);
            if (Answers.empty()) return mrNo;
            const TModalResult R = Answers.front();
            Answers.erase(Answers.begin());
            return R;
        };
        Doc = std::make_unique<TLabelData>(nullptr);
        // Three faces of 1000 x 500, then 1015 x 510 and 1025 x 500.
        auto Paper = FreePaper("three", 3400, 800,
                               {{{100, 100, 1100, 600}, fsRect, 0, ""},
                                {{1150, 100, 2165, 610}, fsRect, 0, ""},
                                {{2250, 100, 3275, 600}, fsRect, 0, ""}});
        Doc->SetPaperInfo(Paper.get());
        Doc->SetSeparatelyDesign(true);
        Host.resize(900, 500);
        Host.show();
        SheetViewScale = 0;
        Sheet = new TfrmSheet(nullptr, &Host);
        Sheet->resize(900, 500);
        Sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Host));
    }
    void TearDown() override {
        delete Sheet;
        Doc.reset();
        Frame.reset();
    }
    void Put(int Face, std::initializer_list<std::pair<int, int>> At) {
        TDOList List;
        for (auto [X, Y] : At) List.Add(Rect(X, Y));
        Doc->SaveLabelObjects(Face, List);
        List.FreeAll();
    }
    int CountOf(int Face) {
        TDOList List;
        Doc->LoadLabelObjects(Face, List, false);
        const int N = List.Count();
        List.FreeAll();
        return N;
    }
    QPoint Centre(int Face) {
        const TRect B = GetFaceObject(Sheet->Site(), Face)->PixelBounds();
        return {(B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2};
    }
    void MoveTo(const QPoint& P, Qt::KeyboardModifiers Keys) {
        QMouseEvent E(QEvent::MouseMove, P, Sheet->Site()->mapToGlobal(P), Qt::NoButton, Qt::LeftButton,
                      Keys);
        QApplication::sendEvent(Sheet->Site(), &E);
    }
    // The longest horizontal run of hatch grey inside the middle of face N on the surface.
    int LongestGreyRun(int Face) {
        const QImage& S = Sheet->Site()->Surface();
        const qreal K = Sheet->Site()->SurfaceRatio();
        const TRect B = GetFaceObject(Sheet->Site(), Face)->PixelBounds();
        int Best = 0, Grey = 0;
        for (int y = int((B.Top + 8) * K); y < int((B.Bottom - 8) * K); ++y) {
            int Run = 0;
            for (int x = int((B.Left + 8) * K); x < int((B.Right - 8) * K); ++x) {
                if (QColor(S.pixel(x, y)) == QColor(0xC0, 0xC0, 0xC0)) {
                    ++Grey;
                    Best = std::max(Best, ++Run);
                } else {
                    Run = 0;
                }
            }
        }
        return Grey == 0 ? -1 : Best;
    }

    QWidget Host;
    std::unique_ptr<TAppFrame> Frame;
    std::unique_ptr<TLabelData> Doc;
    TfrmSheet* Sheet = nullptr;
    std::vector<std::string> Boxes;
    std::vector<TModalResult> Answers;
};

TEST_F(SheetWindow, ShowsEveryFaceWithItsObjectsAndTheDecorationBehind) {
    Put(0, {{10, 10}, {400, 100}});
    // A decoration of the paper for face 0: on the view, behind the face's objects, never copied.
    TImagePaperInfo Image(nullptr);
    Image.SetPaperName("three");
    TDrawObjectPtrs Decoration;
    Decoration.emplace_back(Rect(0, 0));
    Image.SetLabelObjects(0, std::move(Decoration));
    Doc->SetImagePaperInfo(&Image);
    Doc->AddNewSheet();
    Doc->SetSheetName("A&B");
    Doc->SetCurrentSheet(0);
    Sheet->ShowDocument(Doc.get());

    TDrawSite* Site = Sheet->Site();
    EXPECT_EQ(Site->LogWidth(), 3400);
    EXPECT_EQ(CountFaceObjects(Site), 3);
    ASSERT_EQ(Site->DrawObjectCount(), 3 + 3);
    int Paper = 0, Plain = 0;
    for (int i = 0; i < Site->DrawObjectCount(); ++i) {
        TDrawObject* O = Site->DrawObjects(i);
        if (dynamic_cast<TLOFace*>(O)) continue;
        EXPECT_FALSE(O->Selectable());
        (O->LayerGroup() == LayerGroupPaper ? Paper : Plain)++;
        // Objects are moved onto their face: (10, 10) of face 0 is (110, 110) on the sheet.
        if (O->LayerGroup() != LayerGroupPaper && i == 0) {
            EXPECT_EQ(dynamic_cast<TLORect*>(O)->Left(), 110);
        }
    }
    EXPECT_EQ(Paper, 1);
    EXPECT_EQ(Plain, 2);
    EXPECT_EQ(Sheet->Tabs()->count(), 2);
    EXPECT_EQ(Sheet->Tabs()->tabText(1), "A&&B");
    EXPECT_EQ(Sheet->Tabs()->currentIndex(), 0);

    Doc->SetCurrentLabelNo(0);
    Sheet->Copy();
    const QMimeData* Data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(Data->hasFormat(QString::fromStdString(TfrmSheet::ClipboardType())));
    TDOList Block;
    const std::string Bytes = Data->data(QString::fromStdString(TfrmSheet::ClipboardType())).toStdString();
    TMemoryStream M;
    M.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    M.SetPosition(0);
    Block.LoadFromStream(&M);
    ASSERT_EQ(Block.Count(), 2);
    // Top-most first, named after the face's size.
    EXPECT_EQ(Block.Items(0)->Name(), "Size000003E8000001F4");
    EXPECT_EQ(dynamic_cast<TLORect*>(Block.Items(0))->Left(), 10);
    EXPECT_EQ(dynamic_cast<TLORect*>(Block.Items(1))->Left(), 400);
    Block.FreeAll();

    // The tab of sheet 1 shows it.
    Sheet->Tabs()->setCurrentIndex(1);
    EXPECT_EQ(Doc->CurrentSheetNo(), 1);
    EXPECT_EQ(Site->DrawObjectCount(), 3 + 1);
}

TEST_F(SheetWindow, PastingAsksByTheSizesAndRefusesMalformedBlocks) {
    Put(0, {{10, 10}});
    Sheet->ShowDocument(Doc.get());
    Doc->SetCurrentLabelNo(0);
    Sheet->Copy();
    const std::string Good = QApplication::clipboard()
                                 ->mimeData()
                                 ->data(QString::fromStdString(TfrmSheet::ClipboardType()))
                                 .toStdString();
    struct Step {
        int Face;
        std::vector<TModalResult> Answers;
        const char* Asked; // a part of the question, or "" for none
        int Count;         // objects on the face afterwards
    } steps[] = {
        {1, {}, "", 1},                             // 1015 x 510, empty: no question
        {2, {mrNo}, "ﾗﾍﾞﾙｻｲｽﾞが異なっています", 0}, // 1025 x 500: the size question
        {2, {mrYes}, "ﾗﾍﾞﾙｻｲｽﾞが異なっています", 1},
        {0, {mrYes}, "削除してから複写します", 1}, // same size with data
    };
    for (const Step& s : steps) {
        Boxes.clear();
        Answers = s.Answers;
        Doc->SetCurrentLabelNo(s.Face);
        Sheet->Paste();
        if (*s.Asked) {
            ASSERT_EQ(Boxes.size(), 1u) << s.Face;
            EXPECT_NE(Boxes[0].find(s.Asked), std::string::npos) << Boxes[0];
        } else {
            EXPECT_TRUE(Boxes.empty()) << s.Face;
        }
        EXPECT_EQ(CountOf(s.Face), s.Count) << s.Face;
    }

    // Blocks from elsewhere: a wrong first name, bytes that do not read, no objects.
    std::string Renamed = Good;
    const size_t At = Renamed.find("Size000003E8");
    ASSERT_NE(At, std::string::npos);
    Renamed.replace(At, 4, "Sixe");
    const std::string Empty(4, '\0');
    for (const std::string& Bad :
         {Renamed, Good.substr(0, Good.size() / 2), std::string("\xff\xff\xff\x7f"), Empty}) {
        auto* D = new QMimeData;
        D->setData(QString::fromStdString(TfrmSheet::ClipboardType()), QByteArray::fromStdString(Bad));
        QApplication::clipboard()->setMimeData(D);
        Boxes.clear();
        Doc->SetCurrentLabelNo(1);
        Doc->DeleteLabelObjects(1);
        Sheet->Paste();
        EXPECT_TRUE(Boxes.empty());
        EXPECT_EQ(CountOf(1), 0);
    }
}

TEST_F(SheetWindow, DraggingAFaceCopiesOrWithShiftMovesIt) {
    for (bool Shift : {false, true}) {
        Doc->DeleteLabelObjects(2);
        Put(0, {{10, 10}});
        Sheet->ShowDocument(Doc.get());
        TDrawSite* Site = Sheet->Site();
        QCoreApplication::processEvents();
        const Qt::KeyboardModifiers Keys = Shift ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::mousePress(Site, Qt::LeftButton, {}, Centre(0));
        EXPECT_EQ(Sheet->DragSource(), 0);
        EXPECT_EQ(Doc->CurrentLabelNo(), 0);
        MoveTo(Centre(0) + QPoint(3, 3), Keys);
        ASSERT_TRUE(GhostList().Dragging());
        MoveTo(Centre(2), Keys);
        EXPECT_EQ(Sheet->DropTarget(), 2);
        auto* Target = dynamic_cast<TLOFaceForSheet*>(GetFaceObject(Site, 2));
        EXPECT_EQ(Target->DropState, Shift ? TLOFaceForSheet::dsMove : TLOFaceForSheet::dsCopy);
        // The cross hatch has long horizontal runs of grey; the diagonal one none.
        const int Run = LongestGreyRun(2);
        ASSERT_GT(Run, 0) << "no hatch on the target";
        if (Shift)
            EXPECT_GT(Run, 20);
        else
            EXPECT_LT(Run, 6);
        EXPECT_EQ(LongestGreyRun(1), -1);
        // Face 2 is 1025 wide: the size question, answered Yes.
        Answers = {mrYes};
        Boxes.clear();
        QTest::mouseRelease(Site, Qt::LeftButton, Keys, Centre(2));
        EXPECT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(CountOf(2), 1);
        EXPECT_EQ(CountOf(0), Shift ? 0 : 1) << (Shift ? "moved" : "copied");
        EXPECT_EQ(Sheet->DragSource(), -1);
        EXPECT_EQ(Sheet->DropTarget(), -1);
    }
}

TEST_F(SheetWindow, ASheetWithoutSeparateDesignCannotBeDragged) {
    Put(0, {{10, 10}});
    Doc->SetSeparatelyDesign(false);
    Sheet->ShowDocument(Doc.get());
    TDrawSite* Site = Sheet->Site();
    EXPECT_EQ(CountFaceObjects(Site), 3);
    EXPECT_FALSE(Site->isEnabled());
    EXPECT_EQ(GetSelectedFaceObject(Site), nullptr);
    QTest::mousePress(Site, Qt::LeftButton, {}, Centre(0));
    MoveTo(Centre(2), Qt::NoModifier);
    QTest::mouseRelease(Site, Qt::LeftButton, {}, Centre(2));
    EXPECT_EQ(GhostList().Count(), 0);
    EXPECT_EQ(GetSelectedFaceObject(Site), nullptr);
    EXPECT_EQ(Sheet->DropTarget(), -1);
}

TEST_F(SheetWindow, SheetCommandsKeepTheirLimits) {
    Sheet->ShowDocument(Doc.get());
    Sheet->UpdateActions();
    EXPECT_FALSE(Sheet->Action("actDeleteSheet")->isEnabled());
    EXPECT_FALSE(Sheet->Action("actMoveSheet")->isEnabled());
    EXPECT_FALSE(Sheet->Action("actCut")->isEnabled());
    Sheet->DeleteSheet();
    EXPECT_EQ(Doc->GetSheetCount(), 1);
    for (int i = 0; i < 14; ++i) Sheet->AddSheet();
    EXPECT_EQ(Doc->GetSheetCount(), TLabelData::MaxSheetCount);
    EXPECT_EQ(Sheet->Tabs()->count(), 12);
    EXPECT_FALSE(Sheet->Action("actAddSheet")->isEnabled());
    EXPECT_FALSE(Doc->CopySheet());
    // Deleting asks with the sheet's name; Cancel keeps it.
    const std::string Name = Doc->SheetName();
    Answers = {mrCancel, mrOk};
    Sheet->DeleteSheet();
    EXPECT_EQ(Doc->GetSheetCount(), 12);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "「" + Name + "」を削除しますか？");
    Sheet->DeleteSheet();
    EXPECT_EQ(Doc->GetSheetCount(), 11);
    EXPECT_EQ(Sheet->Tabs()->count(), 11);

    // Moving through the position dialog: the current sheet goes to the chosen place.
    SheetPageDialogs().ChoosePosition = [](QWidget*, TLabelData*, const std::string& Caption, bool Adding,
                                           int& Position) {
        EXPECT_EQ(Caption, Adding ? "ﾗﾍﾞﾙｼｰﾄの複写" : "ﾗﾍﾞﾙｼｰﾄの移動");
        Position = 0;
        return true;
    };
    Doc->SetCurrentSheet(5);
    const std::string Moved = Doc->SheetName();
    Sheet->MoveSheet();
    Doc->SetCurrentSheet(0);
    EXPECT_EQ(Doc->SheetName(), Moved);
    EXPECT_EQ(Sheet->Tabs()->tabText(0).toStdString(), Moved);
    SheetPageDialogs().ChoosePosition = nullptr;
}

TEST_F(SheetWindow, CutAndClearAskFirst) {
    Put(1, {{10, 10}});
    Sheet->ShowDocument(Doc.get());
    Doc->SetCurrentLabelNo(1);
    Answers = {mrNo};
    Sheet->Clear();
    EXPECT_EQ(CountOf(1), 1);
    EXPECT_EQ(Boxes.back(), TSheetRules::DeleteQuestion);
    QApplication::clipboard()->clear();
    Answers = {mrYes};
    Sheet->Cut();
    EXPECT_EQ(CountOf(1), 0);
    EXPECT_TRUE(
        QApplication::clipboard()->mimeData()->hasFormat(QString::fromStdString(TfrmSheet::ClipboardType())));
    Sheet->UpdateActions();
    EXPECT_FALSE(Sheet->Action("actCut")->isEnabled());
    EXPECT_TRUE(Sheet->Action("actPaste")->isEnabled());
}

TEST_F(SheetWindow, TheZoomOfTheLastWindowComesBack) {
    Sheet->ShowDocument(Doc.get());
    EXPECT_TRUE(Sheet->AutoZoom());
    const int Fitted = Sheet->Scale();
    EXPECT_GT(Fitted, 1);
    EXPECT_LE(Sheet->Site()->width(), 900);
    Sheet->Action("actZoom150")->trigger();
    EXPECT_EQ(Sheet->Scale(), 150);
    delete Sheet;
    EXPECT_EQ(SheetViewScale, 150);
    Sheet = new TfrmSheet(nullptr, &Host);
    Sheet->ShowDocument(Doc.get());
    EXPECT_EQ(Sheet->Scale(), 150);
    EXPECT_TRUE(Sheet->Action("actZoom150")->isChecked());
    Sheet->Action("actZoomAuto")->trigger();
    delete Sheet;
    EXPECT_EQ(SheetViewScale, 0);
    // A remembered scale that is not a menu step checks no item.
    SheetViewScale = 120;
    Sheet = new TfrmSheet(nullptr, &Host);
    EXPECT_EQ(Sheet->Scale(), 120);
    EXPECT_EQ(Sheet->Action("actZoomAuto")->isChecked(), false);
    EXPECT_EQ(Sheet->Action("actZoom100")->isChecked(), false);
}

// The fitted page lies wholly inside the view's scroll area, also when the window is laid out
// after the view was built (the sheet tabs take their height later) and when the view is built
// before its window first shows.
TEST_F(SheetWindow, TheFittedPageLiesInsideItsView) {
    delete Sheet;
    Sheet = nullptr;
    // An upright paper, so that the height limits the fit.
    auto Tall = MatrixPaper("tall", 2100, 2970, {100, 100, 900, 500, 100, 50, 2, 5});
    Doc->SetPaperInfo(Tall.get());
    for (const bool ShownFirst : {true, false}) {
        SCOPED_TRACE(ShownFirst ? "built while its window shows" : "built before its window shows");
        QWidget Window;
        auto* Layout = new QVBoxLayout(&Window);
        Window.resize(700, 420);
        if (ShownFirst) {
            Window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
        }
        auto* View = new TfrmSheet(nullptr, &Window);
        Layout->addWidget(View);
        View->ShowDocument(Doc.get());
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
        QTest::qWait(50);
        auto* Scroll = View->findChild<QScrollArea*>();
        ASSERT_NE(Scroll, nullptr);
        const QRect Page(View->Site()->mapTo(Scroll->viewport(), QPoint(0, 0)), View->Site()->size());
        EXPECT_TRUE(Scroll->viewport()->rect().contains(Page))
            << "page " << Page.x() << "," << Page.y() << " " << Page.width() << "x" << Page.height() << " in "
            << Scroll->viewport()->width() << "x" << Scroll->viewport()->height();
        // The page fills the room it has in one direction.
        EXPECT_TRUE(Page.width() > Scroll->viewport()->width() - 40 ||
                    Page.height() > Scroll->viewport()->height() - 40);
    }
}

// A 480 x 360 photo whose pattern depends on Seed, as a JPEG: larger than any face shows it.
std::unique_ptr<TSafetyJPEGImage> Photo(int Seed) {
    TBitmap B;
    B.NewImage(pf24bit, 480, 360);
    for (int y = 0; y < 360; ++y) {
        uint8_t* Row = B.ScanLine(y);
        for (int x = 0; x < 480; ++x) {
            Row[3 * x] = uint8_t(x / 2 + Seed * 60);
            Row[3 * x + 1] = uint8_t(y / 2 + ((x ^ y) & 31));
            Row[3 * x + 2] = uint8_t((x + y) / 4 + Seed * 40);
        }
    }
    auto J = std::make_unique<TSafetyJPEGImage>();
    J->Assign(&B);
    J->Compress();
    return J;
}

// 2 x 2 faces with a photo on each, on a 2100 x 1300 sheet; the photos are larger than the faces
// show them, so a paint keeps them scaled.
class SheetPhotos : public SheetWindow {
protected:
    void SetUp() override {
        SheetWindow::SetUp();
        SetPaper(900, 540);
        for (int Face = 0; Face < 4; ++Face) PutPhoto(Face, Face, 860, 500);
        Sheet->ShowDocument(Doc.get());
    }
    void SetPaper(int Width, int Height) {
        Doc->SetPaperInfo(MatrixPaper("2x2", 2100, 1300, {100, 100, Width, Height, 50, 50, 2, 2}).get());
    }
    void PutPhoto(int Face, int Seed, int Width, int Height) {
        auto Jpeg = Photo(Seed);
        TDOList List;
        auto* Image = new TLOImage(nullptr);
        Image->SetLogBounds(TRect{20, 20, 20 + Width, 20 + Height});
        Image->ImageData()->Picture()->SetGraphic(Jpeg.get());
        List.Add(Image);
        Doc->SaveLabelObjects(Face, List);
        List.FreeAll();
    }
    // The whole site painted again, from what the canvases keep.
    QImage Painted() {
        Sheet->Site()->Invalidate();
        Sheet->Site()->repaint();
        return Sheet->Site()->Surface().copy();
    }
    // The same with every photo scaled afresh.
    QImage Fresh() {
        canvas_internal::ForgetScaledSources();
        return Painted();
    }
};

TEST_F(SheetPhotos, ChangesAfterAPaintFromKeptPhotosShowWhatAFreshDrawShows) {
    const struct {
        const char* Name;
        std::function<void()> Change;
    } Cases[] = {
        {"another photo on face 1",
         [&] {
             PutPhoto(1, 7, 860, 500);
             Sheet->ShowDocument(Doc.get());
         }},
        {"smaller faces with their photos fitted",
         [&] {
             SetPaper(760, 460);
             for (int Face = 0; Face < 4; ++Face) PutPhoto(Face, Face, 720, 420);
             Sheet->ShowDocument(Doc.get());
         }},
        {"zoom 50 %", [&] { Sheet->SetZoom(50); }},
        {"zoom 100 %", [&] { Sheet->SetZoom(100); }},
        {"face 2 selected", [&] { SelectFaceObject(Sheet->Site(), 2); }},
        {"fitted to the window again", [&] { Sheet->SetZoom(0); }},
    };
    QImage Before = Fresh();
    // The photos are on the surface: not the white of an empty face.
    const TRect Face0 = GetFaceObject(Sheet->Site(), 0)->PixelBounds();
    const qreal K = Sheet->Site()->SurfaceRatio();
    ASSERT_NE(QColor(Before.pixel(int((Face0.Left + Face0.Right) / 2 * K),
                                  int((Face0.Top + Face0.Bottom) / 2 * K))),
              QColor(Qt::white));
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Painted(); // every photo kept at the size it is shown now
        C.Change();
        const QImage Kept = Painted();
        EXPECT_NE(Kept, Before) << "the change shows";
        const QImage Again = Fresh();
        ASSERT_EQ(Kept.size(), Again.size());
        EXPECT_TRUE(Kept == Again) << "a repaint from the kept photos differs from a fresh draw";
        EXPECT_TRUE(Painted() == Again) << "a second paint from the photos kept afresh differs";
        Before = Again;
    }
}

} // namespace
