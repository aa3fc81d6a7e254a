// Acquisition through the scanner library's test backend (enabled by a dll.conf of the test's own),
// with scanimage of the same backend and options as the outside check of the pixels.
#include "imaging/FTwain.h"
#include "imaging/UTwain.h"
#include "platform/controls/Buttons.h"
#include "platform/formats/BmpFormat.h"
#include "platform/formats/Graphic.h"
#include "platform/graphics/Bitmap.h"
#include "platform/streaming/Classes.h"
#include "tests/imaging/sanetest.h"
#include "tests/testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pemtrix;

namespace {

// Records the manager's steps as a comma-separated trace and unloads the library after each test.
// The backend configuration is made once for the suite and handed to scanimage too, so both sides
// scan the same device.
class Twain : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sConfig = test::UseSaneTestBackend(); }
    void SetUp() override {
        TwainManager().OnTrace = [this](const std::string& name) { fTrace += name + ","; };
    }
    void TearDown() override {
        // The callback holds this fixture object, which gtest destroys after each test, so it is
        // removed before anything else runs.
        TwainManager().OnTrace = nullptr;
        Restart();
    }
    // The test backend keeps option values until the library ends: every case starts afresh.
    static void Restart() {
        TwainManager().UnloadDSM();
        // Objects released with deleteLater normally wait for an event loop. Delivering their
        // DeferredDelete events here destroys them before the next case begins.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void Set(const std::string& name, const std::string& value) { test::SetScanOption(name, value); }
    static QImage ScanImage(const std::string& options) { return test::ScanImage(sConfig, options); }
    static std::string sConfig;
    std::string fTrace;
};
std::string Twain::sConfig;

// Collects the images a component hands over.
struct TTaken {
    std::vector<QImage> Images;
    int Cancels = 0, Disables = 0;
    // Both callbacks keep a pointer to this object, so it must stay where it is while the
    // component can still call them.
    explicit TTaken(TTwain& twain) {
        twain.OnTransferFromStream = [this](TObject*, TStream* stream, bool canceled) {
            // A canceled transfer is counted and its stream left unread.
            if (canceled) {
                ++Cancels;
                return;
            }
            TBitmap bitmap;
            bitmap.LoadFromStream(stream);
            // One common pixel format, whatever the depth of the scan, so that the images can be
            // compared with those of scanimage.
            Images.push_back(bitmap.ToImage().convertToFormat(QImage::Format_RGB32));
        };
        twain.OnDisableSource = [this](TObject*) { ++Disables; };
    }
};

using test::MaxDifference;
using test::WaitUntil;
using test::WhenModal;
using test::WhenSourceDialog;

} // namespace

// Runs first: a product name can be set once per process, and the first use of the library sets it.
TEST_F(Twain, ProductNameIsCutToTheFieldsOnACharacterBoundary) {
    std::string kanji;
    for (int i = 0; i < 17; ++i) kanji += "漢";
    TwainManager().SetProductName("A" + kanji);
    const TTwIdentity& id = TwainManager().AppIdentity();
    // 1 + 2 x 16 bytes fit the 33 bytes; the 17th character would be cut in half.
    for (const char* field : {id.Version.Info, id.ProductFamily, id.ProductName}) {
        EXPECT_EQ(std::string(field), TruncateCp932("A" + kanji, 33));
        EXPECT_EQ(std::string(field).size(), 33u);
        EXPECT_EQ(field[33], '\0');
    }
    // Without the leading A the 17 characters need 34 bytes. A cut at 33 would split the last one,
    // so the result stops at 32.
    EXPECT_EQ(TruncateCp932(kanji, 33).size(), 32u);
    EXPECT_EQ(TruncateCp932(std::string(40, 'x'), 33), std::string(33, 'x'));
    EXPECT_EQ(std::string(id.Manufacturer), "Ostrovan");
    EXPECT_EQ(id.Version.Country, 81);
    // The name is fixed by the first call, and a later one throws instead of replacing it.
    try {
        TwainManager().SetProductName("again");
        FAIL() << "a second name was taken";
    } catch (const ETwain& e) {
        EXPECT_STREQ(e.what(), "Product Name is already setting.");
    }
}

TEST(TwainBMPHeader, BitsOffsetCountsHeaderMasksAndColours) {
    struct Case {
        const char* what;
        uint32_t headerSize;
        int bits;
        uint32_t compression, used;
        uint32_t offset;
    };
    // Colour table entries take 4 bytes behind an info header and 3 behind a core header: 256 x 3
    // = 768. A used count replaces the full table size, 5 x 4 = 20. Masks add 12 bytes, or 16 with
    // alpha, but nothing for a V5 header, which already contains them.
    const Case cases[] = {
        {"1 bit, no used count", 40, 1, 0, 0, 14 + 40 + 8},
        {"4 bits", 40, 4, 0, 0, 14 + 40 + 64},
        {"8 bits", 40, 8, 0, 0, 14 + 40 + 1024},
        {"8 bits, 5 used", 40, 8, 0, 5, 14 + 40 + 20},
        {"24 bits", 40, 24, 0, 0, 54},
        {"16-bit bit fields behind an info header", 40, 16, 3, 0, 14 + 40 + 12},
        {"32-bit alpha bit fields", 40, 32, 6, 0, 14 + 40 + 16},
        {"bit fields inside a V5 header", 124, 16, 3, 0, 14 + 124},
        {"core header, 8 bits", 12, 8, 0, 0, 14 + 12 + 768},
        {"core header, 24 bits", 12, 24, 0, 0, 14 + 12},
    };
    for (const Case& c : cases) {
        // The 2048 spare bytes exceed the largest table, 1024, so none of these cases is refused
        // for a table past the end.
        std::vector<uint8_t> dib(c.headerSize + 2048, 0);
        auto put = [&dib](size_t at, uint32_t v, int n) {
            for (int k = 0; k < n; ++k) dib[at + size_t(k)] = uint8_t(v >> (8 * k));
        };
        put(0, c.headerSize, 4);
        // The 12-byte core header keeps its bit count at offset 10 and has no compression or
        // used-colours field; the longer headers keep these at 14, 16 and 32.
        if (c.headerSize == 12) {
            put(10, uint32_t(c.bits), 2);
        } else {
            put(14, uint32_t(c.bits), 2);
            put(16, c.compression, 4);
            put(32, c.used, 4);
        }
        const auto h = BMPFileHeaderForDIB(dib.data(), dib.size());
        EXPECT_EQ(h[0], 'B') << c.what;
        EXPECT_EQ(h[1], 'M') << c.what;
        EXPECT_EQ(uint32_t(h[2] | h[3] << 8 | h[4] << 16 | h[5] << 24), dib.size() + 14) << c.what;
        EXPECT_EQ(uint32_t(h[10] | h[11] << 8 | h[12] << 16 | h[13] << 24), c.offset) << c.what;
    }
    // A block too short for its header, or a colour table past its end, is refused.
    std::vector<uint8_t> shortBlock = {40, 0, 0, 0, 1, 0};
    // Six bytes that announce a 40-byte header.
    EXPECT_THROW(BMPFileHeaderForDIB(shortBlock.data(), shortBlock.size()), ETwain);
    // The used count becomes 0x7F0000FF. At 4 bytes per colour that is more than 32 bits can hold,
    // and the block ends right after its header.
    std::vector<uint8_t> hugeTable(40, 0);
    hugeTable[0] = 40;
    hugeTable[14] = 8;
    hugeTable[32] = 0xFF;
    hugeTable[35] = 0x7F;
    EXPECT_THROW(BMPFileHeaderForDIB(hugeTable.data(), hugeTable.size()), ETwain);
}

TEST_F(Twain, AMissingLibraryIsReportedAsAMissingDriver) {
    // Unloaded first, so that LoadDSM really has to open the file named below.
    TwainManager().UnloadDSM();
    const std::string name = TScanLibrary::Instance().FileName();
    TScanLibrary::Instance().SetFileName("libsane-not-there.so.9");
    try {
        TwainManager().LoadDSM();
        FAIL() << "loaded a missing library";
    } catch (const ETwain& e) {
        EXPECT_STREQ(e.what(), "TWAINドライバが見つかりません");
    }
    // The library object is shared by the whole process, so its name is put back. The checks after
    // it show that a failed load leaves the manager closed and does not prevent a later load.
    TScanLibrary::Instance().SetFileName(name);
    EXPECT_FALSE(TwainManager().ManagerOpen());
    TwainManager().LoadDSM();
    EXPECT_TRUE(TwainManager().ManagerOpen());
}

TEST_F(Twain, TheSelectionBoxListsTheDevicesAndACancelReturnsFalse) {
    QStringList listed;
    // The handler has to be in place before Execute, which does not return until the box is
    // closed.
    WhenModal<TfrmScanSelect>([&listed](TfrmScanSelect* box) {
        for (int i = 0; i < box->lstSources->count(); ++i) listed << box->lstSources->item(i)->text();
        box->btnCancel->click();
    });
    EXPECT_FALSE(TTWainSelectDialog().Execute());
    EXPECT_TRUE(listed.size() >= 2 && listed[0].contains("(test:0)") && listed[1].contains("(test:1)"))
        << listed.join("|").toStdString();

    WhenModal<TfrmScanSelect>([](TfrmScanSelect* box) {
        box->lstSources->setCurrentRow(1);
        box->btnOK->click();
    });
    EXPECT_TRUE(TTWainSelectDialog().Execute());
    EXPECT_EQ(TwainManager().SourceName(), "test:1");
    // Accepting the box updates the identity as well as the source name.
    EXPECT_STREQ(TwainManager().SourceIdentity().ProductName, "frontend-tester");

    WhenModal<TfrmScanSelect>([](TfrmScanSelect* box) {
        EXPECT_EQ(box->ItemIndex(), 1); // the current source comes preselected
        box->lstSources->setCurrentRow(0);
        box->btnOK->click();
    });
    EXPECT_TRUE(TTWainSelectDialog().Execute());
    EXPECT_EQ(TwainManager().SourceName(), "test:0");
}

// The scan of each mode against scanimage with the same options.
TEST_F(Twain, ScansMatchScanimage) {
    // Each case holds the same settings twice, as options for the open source and as a scanimage
    // command line. Change both together, or the two images will differ.
    struct Case {
        std::vector<std::pair<std::string, std::string>> options;
        std::string scanimage;
    };
    const Case cases[] = {
        {{{"mode", "Color"}, {"test-picture", "Color pattern"}, {"resolution", "25"}},
         "--mode Color --test-picture 'Color pattern' --resolution 25"},
        {{{"mode", "Gray"}, {"test-picture", "Color pattern"}, {"resolution", "25"}},
         "--mode Gray --test-picture 'Color pattern' --resolution 25"},
        {{{"mode", "Gray"}, {"depth", "1"}, {"test-picture", "Grid"}, {"resolution", "30"}},
         "--mode Gray --depth 1 --test-picture Grid --resolution 30"},
        {{{"mode", "Color"}, {"depth", "16"}, {"test-picture", "Color pattern"}, {"resolution", "20"}},
         "--mode Color --depth 16 --test-picture 'Color pattern' --resolution 20"},
        {{{"mode", "Color"}, {"three-pass", "yes"}, {"test-picture", "Color pattern"}, {"resolution", "25"}},
         "--mode Color --three-pass=yes --test-picture 'Color pattern' --resolution 25"},
        {{{"hand-scanner", "yes"}, {"test-picture", "Grid"}, {"resolution", "20"}},
         "--hand-scanner=yes --test-picture Grid --resolution 20"},
    };
    for (const Case& c : cases) {
        Restart();
        TTwain twain;
        TTaken taken(twain);
        // Acquire opens the source and its dialog but does not scan yet. Options can be set from
        // here until MSG_XFERREADY, which runs the transfer and closes the source before it
        // returns.
        twain.Acquire();
        ASSERT_TRUE(TwainManager().SourceDialog());
        for (const auto& [name, value] : c.options) Set(name, value);
        twain.ProcessMessage(MSG_XFERREADY);
        EXPECT_FALSE(TwainManager().SourceOpen()) << "AutoClose";
        ASSERT_EQ(taken.Images.size(), 1u) << c.scanimage;
        EXPECT_EQ(taken.Disables, 1);
        const QImage expected = ScanImage(c.scanimage);
        // Guards the comparison: a scanimage run that produced nothing must not count as a match.
        EXPECT_GT(expected.width(), 10);
        EXPECT_EQ(MaxDifference(taken.Images[0], expected), 0)
            << c.scanimage << " " << taken.Images[0].width() << "x" << taken.Images[0].height() << " vs "
            << expected.width() << "x" << expected.height();
    }
}

TEST_F(Twain, OnlyTheFirstImageOfAFeederUnlessMultipleTransfer) {
    for (bool multiple : {false, true}) {
        Restart();
        TTwain twain;
        twain.SetMultipleTransfer(multiple);
        TTaken taken(twain);
        twain.Acquire();
        Set("source", "Automatic Document Feeder");
        Set("resolution", "10");
        twain.ProcessMessage(MSG_XFERREADY);
        // The test backend's feeder holds ten sheets; an empty feeder ends the batch quietly.
        EXPECT_EQ(taken.Images.size(), multiple ? 10u : 1u);
        // Running out of sheets is the normal end of a batch and must not be reported as a cancel.
        EXPECT_EQ(taken.Cancels, 0);
        EXPECT_FALSE(TwainManager().SourceOpen());
    }
}

TEST_F(Twain, FailuresCloseTheSourceAndRaiseWithTheStatus) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> options;
        int64_t pixelLimit;
        const char* message;
    };
    // The number in the message is the SANE status: 9 for an I/O error, 6 for a jam. Exceeding the
    // pixel limit is reported as 10, the status for lack of memory.
    const Case cases[] = {
        {{{"read-return-value", "SANE_STATUS_IO_ERROR"}}, 0, "TWAIN ERROR : 9"},
        {{{"read-return-value", "SANE_STATUS_JAMMED"}}, 0, "TWAIN ERROR : 6"},
        // Bounded before the rows are allocated, also when the height is unknown.
        {{}, 1000, "TWAIN ERROR : 10"},
        {{{"hand-scanner", "yes"}}, 1000, "TWAIN ERROR : 10"},
    };
    for (const Case& c : cases) {
        Restart();
        TTwain twain;
        TTaken taken(twain);
        twain.Acquire();
        Set("resolution", "25");
        for (const auto& [name, value] : c.options) Set(name, value);
        // The limit is global. It is set after the source is open and reset right after the catch,
        // so that it does not reach the next case or the scanimage comparisons.
        SetImagePixelLimit(c.pixelLimit);
        try {
            twain.TransferReady();
            ADD_FAILURE() << "no failure for " << c.message;
        } catch (const ETwain& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        SetImagePixelLimit(0);
        // The exception must not leave the source open, hand over a partial image or skip the
        // disable notification, which comes exactly once.
        EXPECT_FALSE(TwainManager().SourceOpen()) << c.message;
        EXPECT_TRUE(taken.Images.empty());
        EXPECT_EQ(taken.Disables, 1);
    }
}

TEST_F(Twain, TheSourceDialogCancelsARunningScan) {
    TTwain twain;
    TTaken taken(twain);
    twain.Acquire();
    Set("read-delay", "yes");
    Set("read-delay-duration", "200000");
    // About 1 MB that the backend sends in 64 KiB pieces, one each 200 ms.
    Set("resolution", "300");
    TfrmScanSource* dialog = TwainManager().SourceDialog();
    ASSERT_TRUE(dialog);
    // Stays at -1 unless the timer callback runs, so the later check for at least 0 also proves
    // that the dialog was still handling events during the scan.
    int seenProgress = -1;
    // About 16 pieces at 200 ms make a scan of some 3 seconds, so 600 ms falls well inside it. The
    // timer is started before the click on the scan button, so it is already pending when the scan
    // begins.
    QTimer::singleShot(600, dialog, [dialog, &seenProgress] {
        EXPECT_FALSE(dialog->btnScan->isEnabled());
        // While a scan runs, the close button turns into the abort button, and clicking it cancels
        // the scan.
        EXPECT_EQ(dialog->btnClose->text(), QStringLiteral("中止"));
        seenProgress = dialog->prgScan->value();
        dialog->btnClose->click();
    });
    QElapsedTimer t;
    t.start();
    dialog->btnScan->click();
    WaitUntil([] { return !TwainManager().SourceOpen(); });
    // A generous bound that catches a hang; it does not measure speed.
    EXPECT_LT(t.elapsed(), 15000);
    EXPECT_EQ(taken.Cancels, 1);
    EXPECT_TRUE(taken.Images.empty());
    EXPECT_GE(seenProgress, 0);
    // A canceled scan goes straight from the transfer to disabling and closing, with no
    // PendingTransfer step in between.
    EXPECT_EQ(fTrace.substr(fTrace.find("NativeTransfer")), "NativeTransfer,DisableSource,CloseSource,");
}

TEST_F(Twain, TheWindowTakesTheScanAndClosesWithOK) {
    TfrmTwain form;
    // Registered before ShowModal, which blocks until the window closes; the handler then operates
    // the source dialog from inside that call.
    WhenSourceDialog([](TfrmScanSource* dialog) {
        auto* mode = dialog->findChild<QComboBox*>("mode");
        ASSERT_TRUE(mode);
        mode->setCurrentText("Color");
        // Qt emits textActivated for a choice made by the user, not for setCurrentText, so the
        // signal is sent by hand to make the dialog apply the mode.
        emit mode->textActivated("Color");
        // Lets events posted in answer to the mode change run before more options are set.
        QCoreApplication::processEvents();
        Set("test-picture", "Color pattern");
        Set("resolution", "25");
        dialog->btnScan->click();
    });
    fTrace.clear();
    EXPECT_EQ(form.ShowModal(), mrOk);
    ASSERT_TRUE(form.Picture()->Graphic());
    EXPECT_EQ(MaxDifference(form.Picture()->Graphic()->ToImage().convertToFormat(QImage::Format_RGB32),
                            ScanImage("--mode Color --test-picture 'Color pattern' --resolution 25")),
              0);
    // The comparison starts at OpenSource, so steps recorded before it do not matter. A completed
    // scan has the PendingTransfer step that a canceled one lacks.
    EXPECT_EQ(fTrace.substr(fTrace.find("OpenSource")),
              "OpenSource,EnableSource,NativeTransfer,PendingTransfer,DisableSource,CloseSource,");
}

TEST_F(Twain, ClosingTheSourceDialogCancelsTheWindow) {
    TfrmTwain form;
    // Closed without a scan; the window must then end by itself, with no click on its own buttons.
    WhenSourceDialog([](TfrmScanSource* dialog) { dialog->close(); });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_FALSE(form.Picture()->Graphic());
    EXPECT_FALSE(TwainManager().SourceOpen());
}

TEST_F(Twain, TheWindowsCancelButtonStopsAScanInProgress) {
    TfrmTwain form;
    WhenSourceDialog([&form](TfrmScanSource* dialog) {
        Set("read-delay", "yes");
        Set("read-delay-duration", "200000");
        Set("resolution", "300");
        // The form is the timer's context object, so the callback cannot run once the form is
        // gone.
        QTimer::singleShot(500, &form, [&form] {
            // Confirms that the button is pressed in the middle of a transfer; otherwise the test
            // would show no more than an ordinary cancel.
            EXPECT_TRUE(TwainManager().Transferring());
            form.btnCancel->Click();
        });
        dialog->btnScan->click();
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_FALSE(form.Picture()->Graphic());
    // By the time ShowModal returns, the transfer must have ended and the source be closed, not
    // merely be asked to stop.
    EXPECT_FALSE(TwainManager().SourceOpen());
    EXPECT_FALSE(TwainManager().Transferring());
}
