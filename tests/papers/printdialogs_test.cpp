// The print dialogs through the keyboard and the mouse: the print dialog's ranges, its remembered
// choices, the paper-size question and the one-job-per-sheet decision; the wait dialog's three
// answers and its polling; the busy popup, whose closing stops the print behind it.
#include "PrintTestSupport.h"
#include "imaging/UImagePack.h"
#include "imaging/UMiscPictureUtils.h"
#include "imaging/UPictureEX.h"
#include "papers/FPrintPaper.h"
#include "papers/FPrinting.h"
#include "papers/FWaitPrintJob.h"
#include "papers/UPrinterUtil.h"
#include "platform/base/ScopeExit.h"
#include "platform/graphics/Bitmap.h"
#include "tests/framework/scratchframe.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace pemtrix {
namespace {

using namespace test;

class PrintDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPaperClasses();
        frame = ScratchFrame();
        frame->OnMessageBox = [this](const std::string& Message, const std::vector<TBitBtnKind>& Buttons,
                                     int Default, int Cancel) {
            asked.push_back(Message);
            EXPECT_EQ(Buttons, (std::vector<TBitBtnKind>{bkYes, bkNo}));
            EXPECT_EQ(Default, 0);
            EXPECT_EQ(Cancel, 1);
            return answer;
        };
        PrintChoices() = TPrintChoices{};
        savedSetup = PrinterSetupAction();
    }
    void TearDown() override {
        PrintChoices() = TPrintChoices{};
        PrinterSetupAction() = savedSetup;
    }

    // The dialog over a document of Sheets A4 sheets (the last one landscape when Landscape), on
    // a printer of the paper Paper that spools.
    std::unique_ptr<TfrmPrintPaper> Dialog(TLabelData& Doc, TSize Paper = {2100, 2970}) {
        auto dialog = std::make_unique<TfrmPrintPaper>(&Doc);
        dialog->PrinterPaper = [Paper] { return Paper; };
        dialog->PrinterSpooled = [this] { return spooled; };
        return dialog;
    }

    static void Type(QAbstractSpinBox* Spin, const QString& Text) {
        Spin->setFocus();
        Spin->selectAll();
        QTest::keyClicks(Spin, Text);
        QTest::keyClick(Spin, Qt::Key_Tab);
    }

    // A click on the button's indicator (a click beyond its caption does nothing).
    static void Choose(QRadioButton* Button) {
        QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(8, Button->height() / 2));
    }

    std::unique_ptr<TAppFrame> frame;
    std::vector<std::string> asked;
    TModalResult answer = mrYes;
    bool spooled = true;
    std::function<void(QWidget*)> savedSetup;
};

struct TDoc {
    TLabelData Doc{nullptr};
    explicit TDoc(int Sheets, bool LastLandscape = false) {
        for (int i = 0; i < Sheets; ++i) {
            if (i > 0) Doc.AddNewSheet();
            std::unique_ptr<TPaperInfo> a4 = MakeDefaultPaper();
            a4->SetLandscape(LastLandscape && i == Sheets - 1);
            Doc.SetPaperInfo(a4.get());
        }
    }
};

const std::string SizeQuestion = "現在のプリンタ設定では、印刷するカレンダーと用紙のサイズが異なります。\n\r"
                                 "このまま印刷しますか?";

// What the user types is what is remembered, in 0.1 mm; out-of-range values stop at the ends.
TEST_F(PrintDialogsTest, CopiesAndOffsetsAsTypedWithinTheirRanges) {
    struct Case {
        QString count, top, left;
        int copies, topOffset, leftOffset;
    } cases[] = {
        {"3", "12.3", "-4.5", 3, 123, -45},
        {"99", "99.9", "-99.9", 99, 999, -999},
        {"1", "-0.1", "0", 1, -1, 0},
        {"150", "123", "-1000", 15, 120, -100}, // a digit that leaves the range is not taken
    };
    for (const Case& c : cases) {
        TDoc doc(1);
        auto dialog = Dialog(doc.Doc);
        dialog->show();
        Type(dialog->spnCount, c.count);
        Type(dialog->spnTopMargin, c.top);
        Type(dialog->spnLeftMargin, c.left);
        QTest::mouseClick(dialog->btnStart, Qt::LeftButton);
        EXPECT_EQ(dialog->result(), mrOk) << c.top.toStdString();
        EXPECT_EQ(PrintChoices().Copies, c.copies) << c.count.toStdString();
        EXPECT_EQ(PrintChoices().TopOffset, c.topOffset) << c.top.toStdString();
        EXPECT_EQ(PrintChoices().LeftOffset, c.leftOffset) << c.left.toStdString();
    }
    TDoc doc(1);
    auto dialog = Dialog(doc.Doc);
    for (QAbstractSpinBox* spin : {static_cast<QAbstractSpinBox*>(dialog->spnTopMargin),
                                   static_cast<QAbstractSpinBox*>(dialog->spnLeftMargin)}) {
        auto* d = static_cast<QDoubleSpinBox*>(spin);
        EXPECT_EQ(d->minimum(), -99.9);
        EXPECT_EQ(d->maximum(), 99.9);
        EXPECT_EQ(d->singleStep(), 1.0); // 10 tenths a step
    }
    EXPECT_EQ(dialog->spnCount->minimum(), 1);
    EXPECT_EQ(dialog->spnCount->maximum(), 99);
}

// A second dialog of the run shows the choices of the first; showing a dialog again (as after
// the printer set-up) keeps what was typed into it.
TEST_F(PrintDialogsTest, RememberedChoicesOnTheFirstShowOnly) {
    TDoc doc(3);
    {
        auto first = Dialog(doc.Doc);
        first->show();
        EXPECT_EQ(first->spnCount->value(), 1);
        EXPECT_TRUE(first->rbCurrentSheet->isChecked());
        Type(first->spnCount, "4");
        Type(first->spnTopMargin, "2.5");
        Choose(first->rbAllSheet);
        QTest::mouseClick(first->btnStart, Qt::LeftButton);
        ASSERT_EQ(first->result(), mrOk);
    }
    auto second = Dialog(doc.Doc);
    PrinterSetupAction() = [](QWidget* Owner) { // a set-up that takes the activation away
        Owner->hide();
        Owner->show();
    };
    second->show();
    EXPECT_EQ(second->spnCount->value(), 4);
    EXPECT_EQ(second->spnTopMargin->value(), 2.5);
    EXPECT_TRUE(second->rbAllSheet->isChecked());
    Type(second->spnCount, "7");
    Type(second->spnLeftMargin, "-1.2");
    QTest::mouseClick(second->btnSetup, Qt::LeftButton);
    EXPECT_EQ(second->spnCount->value(), 7);
    EXPECT_EQ(second->spnLeftMargin->value(), -1.2);
    QTest::mouseClick(second->btnStart, Qt::LeftButton);
    EXPECT_EQ(PrintChoices().Copies, 7);
    EXPECT_EQ(PrintChoices().LeftOffset, -12);
    EXPECT_EQ(PrintChoices().TopOffset, 25);

    TPrintSpec spec;
    EXPECT_TRUE(FillPrintSpec(spec));
    EXPECT_EQ(spec.Copies, 7);
    EXPECT_EQ(spec.Offset, (TPoint{-12, 25}));
    EXPECT_TRUE(spec.AllFaces);
    EXPECT_TRUE(spec.AllSheets);
    EXPECT_TRUE(spec.SpoolEachSheet);
}

// Within 3 mm on both sides the print starts at once; otherwise the user is asked, and No keeps
// the dialog open with nothing remembered.
TEST_F(PrintDialogsTest, PaperSizeQuestion) {
    struct Case {
        TSize printer;
        bool landscape;
        TModalResult answer;
        bool asks, starts;
    } cases[] = {
        {{2100, 2997}, false, mrNo, false, true}, // 27 <= 30
        {{2130, 2940}, false, mrNo, false, true}, {{2100, 3001}, false, mrNo, true, false},
        {{2100, 3001}, false, mrYes, true, true}, {{2069, 2970}, false, mrNo, true, false},
        {{2100, 2970}, true, mrNo, true, false}, // a landscape sheet on portrait A4
        {{2970, 2100}, true, mrNo, false, true},
    };
    for (const Case& c : cases) {
        TDoc doc(1, c.landscape);
        auto dialog = Dialog(doc.Doc, c.printer);
        answer = c.answer;
        asked.clear();
        dialog->show();
        Type(dialog->spnCount, "2");
        QTest::mouseClick(dialog->btnStart, Qt::LeftButton);
        const std::string what = std::to_string(c.printer.cx) + "x" + std::to_string(c.printer.cy);
        EXPECT_EQ(asked, c.asks ? std::vector<std::string>{SizeQuestion} : std::vector<std::string>{})
            << what;
        EXPECT_EQ(dialog->isVisible(), !c.starts) << what;
        EXPECT_EQ(dialog->result(), c.starts ? mrOk : mrNone) << what;
        EXPECT_EQ(PrintChoices().Copies, c.starts ? 2 : 1) << what;
        EXPECT_EQ(dialog->spnCount->value(), 2) << what;
        PrintChoices() = TPrintChoices{};
    }
}

// One job per sheet only for all sheets of more than one sheet on a spooling printer, and then
// as the setting says.
TEST_F(PrintDialogsTest, OneJobPerSheetDecision) {
    struct Case {
        int sheets;
        bool allSheets, spooledPrinter, setting, eachSheet;
    } cases[] = {
        {2, true, true, true, true},   {2, true, true, false, false}, {1, true, true, true, false},
        {2, false, true, true, false}, {2, true, false, true, false},
    };
    for (const Case& c : cases) {
        WriteSettingBool("SpoolEachSheet", c.setting);
        TDoc doc(c.sheets);
        auto dialog = Dialog(doc.Doc);
        spooled = c.spooledPrinter;
        dialog->show();
        Choose(c.allSheets ? dialog->rbAllSheet : dialog->rbCurrentSheet);
        QTest::mouseClick(dialog->btnStart, Qt::LeftButton);
        EXPECT_EQ(PrintChoices().AllSheets, c.allSheets);
        EXPECT_EQ(PrintChoices().SpoolEachSheet, c.eachSheet)
            << c.sheets << " sheets, all " << c.allSheets << ", spooled " << c.spooledPrinter;
        TPrintSpec spec;
        EXPECT_EQ(FillPrintSpec(spec), c.eachSheet);
    }
    WriteSettingBool("SpoolEachSheet", true);
}

// The wait dialog's answers: the job printed or gone (also a spooler that cannot be asked) goes
// on, its first button spools the rest without waiting, its second stops the print.
TEST_F(PrintDialogsTest, WaitDialogAnswers) {
    struct Case {
        const char* what;
        std::function<uint32_t(int)> status;
        const char* button; // clicked after 200 ms, or none
        uint8_t answer;
    } cases[] = {
        {"printed", [](int) { return JOB_STATUS_PRINTED; }, nullptr, 0},
        {"deleted", [](int) { return JOB_STATUS_DELETED | JOB_STATUS_ERROR; }, nullptr, 0},
        {"no spooler", [](int) -> uint32_t { throw EPrinter("no scheduler"); }, nullptr, 0},
        {"all", [](int) { return JOB_STATUS_PRINTING; }, "BitBtn1", 2},
        {"stop", [](int) { return JOB_STATUS_PRINTING; }, "BitBtn3", 1},
    };
    for (const Case& c : cases) {
        TfrmWaitPrintJob dialog(nullptr, 42);
        std::vector<int> ids;
        dialog.StatusQuery = [&](int ID) {
            ids.push_back(ID);
            return c.status(ID);
        };
        if (c.button)
            QTimer::singleShot(700, &dialog, [&] {
                QTest::mouseClick(dialog.findChild<QPushButton*>(c.button), Qt::LeftButton);
            });
        QTimer::singleShot(5000, &dialog, [&] { dialog.done(-1); }); // a hung wait fails below
        const int result = dialog.exec();
        EXPECT_NE(result, -1) << c.what;
        EXPECT_EQ(WaitJobAnswer(result), c.answer) << c.what;
        EXPECT_FALSE(ids.empty()) << c.what;
        EXPECT_EQ(ids.back(), 42) << c.what;
    }
}

// The wait dialog asks every half second and the event loop goes on meanwhile.
TEST_F(PrintDialogsTest, WaitDialogPollsWithoutBlocking) {
    TfrmWaitPrintJob dialog(nullptr, 7);
    std::vector<qint64> polls;
    QElapsedTimer clock;
    clock.start();
    dialog.StatusQuery = [&](int) {
        polls.push_back(clock.elapsed());
        return polls.size() < 4 ? JOB_STATUS_PRINTING : JOB_STATUS_PRINTED;
    };
    int ticks = 0;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&] { ++ticks; });
    other.start(50);
    EXPECT_EQ(dialog.exec(), mrOk);
    ASSERT_GE(polls.size(), 4u);
    for (size_t i = 1; i < polls.size(); ++i) EXPECT_GE(polls[i] - polls[i - 1], 400) << "poll " << i;
    EXPECT_GT(ticks, int(polls.size())); // other timers fire between the polls
}

// The wait dialog's background is the first picture of the form-background pack, tiled from the
// corner: a 10 x 8 tile with a red corner pixel shows red at every multiple of (10, 8) that no
// control covers, green between.
TEST_F(PrintDialogsTest, WaitDialogTilesTheDialogPattern) {
    TCustomImagePack pack(nullptr);
    pack.OnGetCount = [](TObject*, int& Count) { Count = 1; };
    pack.OnGetImage = [](TObject*, TPictureEx* Picture, int) {
        QImage tile(10, 8, QImage::Format_RGB32);
        tile.fill(Qt::green);
        tile.setPixel(0, 0, qRgb(255, 0, 0));
        TBitmap bitmap;
        bitmap.AssignImage(tile);
        Picture->Assign(&bitmap);
    };
    SetFormBackgroundPack(&pack);
    ScopeExit noPack([] { SetFormBackgroundPack(nullptr); });
    TfrmWaitPrintJob dialog(nullptr, 1);
    dialog.StatusQuery = [](int) { return JOB_STATUS_PRINTING; };
    const QImage shot = dialog.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(332, 102));
    for (QPoint red : {QPoint(0, 0), QPoint(10, 0), QPoint(320, 0), QPoint(0, 56), QPoint(330, 96)})
        EXPECT_EQ(shot.pixel(red), qRgb(255, 0, 0)) << red.x() << "," << red.y();
    for (QPoint green : {QPoint(1, 0), QPoint(9, 7), QPoint(5, 57), QPoint(331, 97)})
        EXPECT_EQ(shot.pixel(green), qRgb(0, 255, 0)) << green.x() << "," << green.y();
}

// Closing the busy popup stops the job: the popup stays, nothing more is drawn, nothing reaches
// the spooler, and the popup goes when the print is over.
TEST_F(PrintDialogsTest, ClosingTheBusyPopupStopsThePrint) {
    TDoc doc(2);
    for (int sheet = 0; sheet < 2; ++sheet) {
        doc.Doc.SetCurrentSheet(sheet);
        std::vector<std::unique_ptr<TDrawObject>> objects;
        objects.push_back(SolidRect({100, 100, 900, 900}, clRed));
        objects.push_back(SolidRect({1000, 1000, 1900, 1900}, clBlue));
        SetFaceObjects(doc.Doc, 0, std::move(objects));
    }
    TRecordingPrintTarget printer;
    PrintChoices().AllSheets = true;
    PrintChoices().Copies = 2;
    QWidget owner;
    bool stillShown = false;
    int progress = -1;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* busy = qobject_cast<TfrmPrinting*>(w)) {
                EXPECT_EQ(busy->windowTitle(), QStringLiteral("印刷中です。少しお待ちください．．．"));
                EXPECT_TRUE(busy->isModal());
                progress = busy->ProgressBar1->value();
                EXPECT_FALSE(busy->close()); // the close is refused...
                stillShown = busy->isVisible();
                EXPECT_EQ(busy->ModalResult(), mrCancel);
            }
    });
    PrintWithBusyPopup(&doc.Doc, &owner, "暦 - PemtrixVer.3", {}, printer);
    EXPECT_TRUE(stillShown);
    EXPECT_GT(progress, 0); // the first object of the first sheet is drawn
    EXPECT_EQ(printer.Log,
              (std::vector<std::string>{"BeginDoc 暦 - PemtrixVer.3", "page 2100x2970", "Abort", "Discard"}));
    EXPECT_TRUE(printer.Jobs.empty());
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TfrmPrinting*>(w), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Without a stop the popup's bar follows the print to its end, and the print keeps the remembered
// offset and copies.
TEST_F(PrintDialogsTest, TheBusyPopupShowsTheProgressOfTheWholePrint) {
    TDoc doc(1);
    std::vector<std::unique_ptr<TDrawObject>> objects;
    objects.push_back(SolidRect({100, 100, 900, 900}, clRed));
    SetFaceObjects(doc.Doc, 0, std::move(objects));
    TRecordingPrintTarget printer;
    PrintChoices().Copies = 2;
    QWidget owner;
    std::vector<int> shown;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* busy = qobject_cast<TfrmPrinting*>(w))
                QObject::connect(
                    busy->ProgressBar1, &QProgressBar::valueChanged,
                    [&, bar = busy->ProgressBar1](int v) { shown.push_back(v * 100 / bar->maximum()); });
    });
    PrintWithBusyPopup(&doc.Doc, &owner, "暦", {}, printer);
    ASSERT_EQ(printer.Jobs.size(), 1u);
    EXPECT_EQ(printer.Jobs[0].Pages.size(), 2u);
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.back(), 100);
}

} // namespace
} // namespace pemtrix
