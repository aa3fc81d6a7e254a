// The frame dialog on a draw site: a frame chosen on a photo's clip page through the designer list,
// with Cancel, an unchanged OK and a confirmed choice, and the undo of that choice.
#include "document/UAction.h"
#include "document/UDODesigner.h"
#include "document/UDrawSite.h"
#include "document/objects/ULOCalObj.h"
#include "imaging/UImageData.h"
#include "imaging/UMaskedImage.h"
#include "imaging/UPictureEX.h"
#include "tests/document/doshapes.h"
#include "tests/document/objtest.h"
#include "tests/ui/datafolder.h"
#include "ui/FFrameGallery.h"
#include "ui/FImageBrowser.h"
#include "ui/RegisterPropertyDialogs.h"
#include "ui/UPropertyEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

using namespace pemtrix;
namespace fs = std::filesystem;

namespace {

class FrameSite : public test::TDataFolderTest {
protected:
    static void SetUpTestSuite() {
        test::RegisterObjectsOnce();
        RegisterImageBrowser();
        RegisterPropertyDialogs();
    }
    void SetUp() override {
        TDataFolderTest::SetUp();
        TfrmFrameBrowser::ResetSharedState();
        UndoList().Clear();
    }
    void TearDown() override {
        FrameDialogRunner() = nullptr;
        UndoList().Clear();
        TDataFolderTest::TearDown();
    }
    static std::string Data(const std::string& Rel) {
        return fs::weakly_canonical(test::BinaryDir() + "/app/Data/" + Rel).string();
    }
};

// Runs the designer list on Obj with Script acting on the running dialog, which then ends by OK
// or by Esc.
void EditOnSite(TLabelObject* Obj, const std::function<void(QDialog*)>& Script, bool Confirm) {
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        if (Script) Script(d);
        if (Confirm) {
            QWidget* ok = d->findChild<QWidget*>("btnOK");
            QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
        } else {
            QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Escape);
        }
    });
    DesignerList().Edit(Obj);
}

} // namespace

TEST_F(FrameSite, AFrameChosenOnAPhotoIsOneRecordThatUndoesToTheSameStream) {
    TDrawSite site(nullptr);
    test::MakePixelPage(site, 2000, 2000);
    UndoList().Clear();
    auto* photo = new TLOCalendarPhoto(&site);
    photo->SetLogBounds(TRect{0, 0, 320, 240});
    site.AddDrawObject(photo);
    QImage img(320, 240, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    TSafetyBitmap b;
    b.AssignImage(img);
    photo->ImageData()->Picture()->SetGraphic(&b);
    const std::string before = ObjectStreamBytes(photo);
    // The real frame dialog, answered by its own controls.
    FrameDialogRunner() = [](QDialog& dialog) {
        auto& d = static_cast<TfrmSelectFrame&>(dialog);
        d.SelectFile(Data("Illust/Frame/Cute/Heart.bmp"));
        d.Browser()->cbShade()->setChecked(true);
        d.btnOK()->click();
        return d.result();
    };
    const auto chooseFrame = [](QDialog* d) {
        d->findChild<QTabBar*>("TabbedPanel1")->setCurrentIndex(1);
        d->findChild<QPushButton*>("brnSelectFrame")->click();
    };
    // Cancel after choosing, and an unchanged OK, record nothing and change nothing.
    EditOnSite(photo, chooseFrame, false);
    EditOnSite(photo, nullptr, true);
    EXPECT_EQ(UndoList().Count(), 0);
    EXPECT_EQ(ObjectStreamBytes(photo), before);
    // OK after choosing: one record; the blurred-edge heart is the photo's alpha frame.
    EditOnSite(photo, chooseFrame, true);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList().UndoCaption(), "設定変更");
    EXPECT_TRUE(photo->AlphaFrame());
    EXPECT_EQ(photo->FramePicture()->ImageID(), Data("Illust/Frame/Cute/HeartS.bmp"));
    EXPECT_EQ(photo->FramePicture()->Width(), 320);
    UndoList().Undo();
    EXPECT_EQ(ObjectStreamBytes(photo), before);
    EXPECT_TRUE(Messages.empty());
    UndoList().Clear();
}
