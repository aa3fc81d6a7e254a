// The message form, the open dialog with the folder chooser, and what the controls' property
// tables keep in component streams.
#include "framework/UAppFrame.h"
#include "framework/controls/Exspined.h"
#include "framework/controls/FMessage.h"
#include "framework/controls/UCustomOpen.h"
#include "framework/controls/UPanels.h"
#include "platform/streaming/ComponentStream.h"
#include "tests/testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace pemtrix {
namespace {

// Runs fn on the next modal window once it is up.
void OnNextModal(std::function<void(QWidget*)> fn) {
    QTimer::singleShot(0, [fn] {
        if (QWidget* w = QApplication::activeModalWidget()) fn(w);
    });
}

struct MessageCase {
    std::vector<TBitBtnKind> kinds;
    int def, cancel;
};

TEST(MessageForm, ButtonsCaptionsAndPlaces) {
    struct Case {
        std::vector<TBitBtnKind> kinds;
        std::vector<int> lefts;
        std::vector<std::string> captions;
    } cases[] = {{{bkOK}, {163}, {"はい"}},
                 {{bkOK, bkCancel}, {115, 211}, {"はい", "いいえ"}},
                 {{bkYes, bkNo, bkCancel}, {16, 112, 305}, {"はい", "いいえ", "キャンセル"}},
                 {{bkAbort, bkRetry, bkIgnore}, {16, 112, 305}, {"中止", "再試行", "無視"}}};
    for (const Case& c : cases) {
        TfrmMessage form;
        form.SetupButtons(c.kinds, int(c.kinds.size()) - 1, 0, 1);
        form.FormShow();
        for (size_t i = 0; i < 3; ++i) {
            TBitBtn* b = form.Button(int(i));
            ASSERT_EQ(b->Visible(), i < c.kinds.size()) << i;
            if (i >= c.kinds.size()) continue;
            EXPECT_EQ(b->Left(), c.lefts[i]) << i;
            EXPECT_EQ(b->Caption(), c.captions[i]) << i;
            const bool glyph = c.kinds[i] == bkOK || c.kinds[i] == bkYes;
            EXPECT_EQ(!b->Glyph().isNull(), glyph) << i;
        }
        EXPECT_TRUE(form.Button(0)->Default());
        EXPECT_TRUE(form.Button(1)->Cancel());
    }
}

TEST(MessageForm, ResultsOfKeysButtonsAndTheCloseBox) {
    struct Case {
        std::vector<TBitBtnKind> kinds;
        int def, cancel;
        std::function<void(QWidget*)> act;
        TModalResult want;
    } cases[] = {
        {{bkOK, bkCancel}, 0, 1, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, mrCancel},
        {{bkOK, bkCancel}, 0, 1, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }, mrOk},
        // The missing-disc box: Yes, No ("環境設定..."), Cancel with cancel index 1: Esc and the
        // close box both give No, never the settings' 2.
        {{bkYes, bkNo, bkCancel}, 0, 1, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, mrNo},
        {{bkYes, bkNo, bkCancel}, 0, 1, [](QWidget* w) { w->close(); }, mrNo},
        {{bkOK}, 0, -1, [](QWidget* w) { w->close(); }, mrCancel},
        {{bkClose},
         0,
         0,
         [](QWidget* w) { QTest::mouseClick(static_cast<TfrmMessage*>(w)->BitBtn1(), Qt::LeftButton); },
         mrCancel},
        {{bkYes, bkNo, bkAll},
         0,
         1,
         [](QWidget* w) { QTest::mouseClick(static_cast<TfrmMessage*>(w)->BitBtn3(), Qt::LeftButton); },
         mrAll},
    };
    for (const Case& c : cases) {
        OnNextModal(c.act);
        EXPECT_EQ(MessageFormBox("text", c.kinds, c.def, c.cancel), c.want) << c.kinds.size();
    }
}

TEST(MessageForm, HelpStaysOpenAndSaysHelpIsUnavailable) {
    TAppFrame frame;
    std::vector<std::string> told;
    frame.OnMessageBox = [&](const std::string& m, const std::vector<TBitBtnKind>& b, int d, int c) {
        told.push_back(m);
        return MessageFormBox(m, b, d, c);
    };
    OnNextModal([](QWidget* w) {
        auto* form = static_cast<TfrmMessage*>(w);
        // The help button opens a box of its own; that one is closed, then the first with OK.
        OnNextModal([form](QWidget* inner) {
            EXPECT_NE(inner, form);
            inner->close();
            QTimer::singleShot(0, [form] { QTest::mouseClick(form->BitBtn1(), Qt::LeftButton); });
        });
        QTest::mouseClick(form->BitBtn2(), Qt::LeftButton);
    });
    EXPECT_EQ(frame.DoMessageBox("m", {bkOK, bkHelp}, 0, -1), mrOk);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1], kHelpUnavailableText);
}

TEST(MessageForm, PaintsPlainWithoutTheDialogPattern) {
    auto saved = DialogPatternHook();
    DialogPatternHook() = nullptr;
    {
        TfrmMessage form;
        EXPECT_TRUE(form.PlainLook());
        const QImage img = form.grab().toImage();
        EXPECT_EQ(img.pixelColor(3, 3), ControlColor(clBtnFace));
        EXPECT_EQ(img.pixelColor(50, 40), QColor(255, 255, 255)); // the white panel
    }
    DialogPatternHook() = [](TCanvas& c, const TRect& r) {
        c.Brush()->SetColor(0x00FF00);
        c.FillRect(r);
        return true;
    };
    {
        TfrmMessage form;
        EXPECT_FALSE(form.PlainLook());
        const QImage img = form.grab().toImage();
        EXPECT_EQ(img.pixelColor(3, 3), QColor(0, 255, 0));
        EXPECT_EQ(img.pixelColor(50, 40), QColor(0xE6, 0xE6, 0xE6));
    }
    DialogPatternHook() = saved;
}

std::string MakeFolders() {
    const std::string dir = test::ScratchDir() + "/open";
    std::filesystem::create_directories(dir + "/sub/inner");
    std::ofstream(dir + "/a.txt") << "a";
    std::ofstream(dir + "/sub/b.txt") << "b";
    return dir;
}

// A docked form that counts how often it is closed.
struct CountingForm : TForm {
    int Closes = 0;
    void closeEvent(QCloseEvent* e) override {
        ++Closes;
        TForm::closeEvent(e);
    }
};

TEST(FormPanel, DocksOneFormAtATimeAndTrapsHelp) {
    TForm host;
    host.resize(300, 200);
    auto* panel = new TFormPanel();
    panel->SetParent(&host);
    panel->SetBounds(10, 10, 200, 100);
    host.show();
    CountingForm first, second;
    int activated = 0;
    first.OnActivate = [&](TObject* s) {
        EXPECT_EQ(s, &first);
        ++activated;
    };
    panel->DockForm(&first);
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(first.parentWidget(), panel);
    EXPECT_FALSE(first.isWindow());
    EXPECT_TRUE(first.isVisible());
    EXPECT_EQ(first.geometry(), QRect(0, 0, 200, 100));
    panel->SetBounds(10, 10, 150, 80);
    EXPECT_EQ(first.geometry(), QRect(0, 0, 150, 80));

    // F1 on the host goes to the docked form's help only while the host has none of its own; the
    // default answer says that help is unavailable.
    TAppFrame frame;
    std::vector<std::string> told;
    frame.OnMessageBox = [&](const std::string& m, const std::vector<TBitBtnKind>&, int, int) {
        told.push_back(m);
        return mrOk;
    };
    TFormPanel::SetHelpContext(&first, 12);
    panel->SetTrapHelp(true);
    QTest::keyClick(&host, Qt::Key_F1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], kHelpUnavailableText);
    TFormPanel::SetHelpContext(&host, 3);
    QTest::keyClick(&host, Qt::Key_F1);
    EXPECT_EQ(told.size(), 1u);
    TFormPanel::SetHelpContext(&host, 0);
    panel->SetTrapHelp(false);
    QTest::keyClick(&host, Qt::Key_F1);
    EXPECT_EQ(told.size(), 1u);

    // A second form closes and releases the first; the panel going closes the second.
    panel->DockForm(&second);
    EXPECT_EQ(first.Closes, 1);
    EXPECT_EQ(first.parentWidget(), nullptr);
    EXPECT_FALSE(first.isVisible());
    EXPECT_EQ(second.parentWidget(), panel);
    EXPECT_EQ(activated, 1);
    delete panel;
    EXPECT_EQ(second.Closes, 1);
    EXPECT_EQ(second.parentWidget(), nullptr);
}

TEST(FolderChooser, PlaceHoldersAndTheChosenFolder) {
    const std::string dir = MakeFolders();
    TfrmSelectDir form;
    TCustomOpenDialog* dialog = form.CustomOpenDialog1();
    int inits = 0;
    dialog->OnInitDone = [&](TObject*) {
        ++inits;
        TOpenDialogWindow* w = dialog->Window();
        // The hidden place holders hide their controls; the others take their rectangles.
        EXPECT_FALSE(w->EditName->isVisibleTo(w));
        EXPECT_FALSE(w->ComboKind->isVisibleTo(w));
        EXPECT_FALSE(w->LabelName->isVisibleTo(w));
        EXPECT_EQ(w->ListFile->geometry(), QRect(7, 30, 485, 128));
        EXPECT_EQ(w->ButtonOK->geometry(), QRect(397, 165, 88, 21));
        EXPECT_EQ(w->size(), QSize(507, 247));
        EXPECT_FALSE(form.Holder(phListFile)->Visible()); // hidden for the run
        // Into the sub-folder by a typed name, then OK with the default name.
        QTimer::singleShot(0, [w] {
            w->EditName->setText("sub");
            w->Accept();
            w->EditName->setText("ttt");
            QTest::mouseClick(w->ButtonOK, Qt::LeftButton);
        });
    };
    const std::string chosen = form.Execute(dir);
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(chosen, QDir(QString::fromStdString(dir + "/sub")).absolutePath().toStdString());
    EXPECT_TRUE(form.Holder(phListFile)->Visible()); // shown again after the run
    EXPECT_FALSE(form.Holder(phEditName)->Visible());
}

TEST(CustomOpenDialog, FileOKCanRefuseAndNamesNeverBreakIt) {
    const std::string dir = MakeFolders();
    TForm host;
    host.resize(300, 200);
    TCustomOpenDialog dialog(&host);
    dialog.SetInitialDir(dir);
    int offered = 0, mine = 0;
    dialog.OnFileOK = [&](TObject* sender, bool& accept) {
        ++offered;
        // Only our a.txt is taken, and only the second time: the first refusal keeps it open.
        accept = std::filesystem::path(static_cast<TCustomOpenDialog*>(sender)->FileName()).filename() ==
                     "a.txt" &&
                 ++mine > 1;
    };
    const std::string target = dir + "/a.txt";
    dialog.OnInitDone = [&](TObject*) {
        TOpenDialogWindow* w = dialog.Window();
        EXPECT_FALSE(dialog.Execute()); // one run at a time
        QTimer::singleShot(0, [w, target] {
            for (const std::string& name : {std::string("a\\b"), std::string(), std::string("\x01"),
                                            std::string("../../../../../../../.."), target}) {
                w->EditName->setText(QString::fromStdString(name));
                w->Accept();
            }
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(w->Folder(), "/"); // the dots led to the root, and no further
            w->EditName->setText(QString::fromStdString(target));
            w->Accept();
        });
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(offered, 4);
    EXPECT_EQ(dialog.FileName(), QDir::cleanPath(QString::fromStdString(target)).toStdString());
}

TEST(CustomOpenDialog, AGoneHolderLeavesItsSlot) {
    TForm host;
    TCustomOpenDialog dialog(&host);
    auto* holder = new TPaintBox(&host);
    dialog.PlaceHolders()->SetSlot(phListFile, holder);
    TPlaceHolders copy;
    copy.Assign(dialog.PlaceHolders());
    EXPECT_EQ(copy.Slot(phListFile), holder);
    delete holder;
    EXPECT_EQ(dialog.PlaceHolders()->Slot(phListFile), nullptr);
}

// A component stream written by hand: class, name, then the properties in the order given.
template <class F> std::unique_ptr<TMemoryStream> Stream(const char* cls, F props) {
    auto m = std::make_unique<TMemoryStream>();
    {
        TWriter w(m.get());
        w.WriteSignature();
        w.WriteStr(cls);
        w.WriteStr("C");
        props(w);
        w.WriteListEnd();
        w.WriteListEnd();
    }
    m->SetPosition(0);
    return m;
}

std::string WrittenText(TComponent* c) {
    TMemoryStream m;
    WriteComponent(&m, c);
    return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

TEST(ControlStreams, LoadOrderLegacyAndUnwrittenProperties) {
    // The spin edit applies Value while the ratio is still 1: 9990 clamped to 999.
    auto withBounds = Stream("TExSpinEdit", [](TWriter& w) {
        w.WritePropName("MaxValue");
        w.WriteInteger(999);
        w.WritePropName("MinValue");
        w.WriteInteger(1);
        w.WritePropName("Value");
        w.WriteInteger(9990);
        w.WritePropName("ValueRatio");
        w.WriteInteger(10);
    });
    TExSpinEdit spin;
    ReadComponent(withBounds.get(), &spin);
    EXPECT_EQ(spin.Text(), "999");
    EXPECT_EQ(spin.Value(), 9990);
    auto unbounded = Stream("TExSpinEdit", [](TWriter& w) {
        w.WritePropName("Value");
        w.WriteInteger(9990);
        w.WritePropName("ValueRatio");
        w.WriteInteger(10);
    });
    TExSpinEdit free;
    ReadComponent(unbounded.get(), &free);
    EXPECT_EQ(free.Text(), "9990");
    // "Transparent" of forms stored before is read and dropped.
    auto legacy = Stream("TShadowPanel", [](TWriter& w) {
        w.WritePropName("Transparent");
        w.WriteBoolean(true);
        w.WritePropName("ShadowWidth");
        w.WriteInteger(4);
    });
    TShadowPanel panel;
    ReadComponent(legacy.get(), &panel);
    EXPECT_EQ(panel.ShadowWidth(), 4);
    EXPECT_EQ(WrittenText(&panel).find("Transparent"), std::string::npos);
    // BackgroundColor is read and kept, never written.
    auto tabs = Stream("TTabbedPanel", [](TWriter& w) {
        w.WritePropName("BackgroundColor");
        w.WriteInteger(0x123456);
    });
    TTabbedPanel tabbed;
    ReadComponent(tabs.get(), &tabbed);
    EXPECT_EQ(tabbed.BackgroundColor(), 0x123456);
    EXPECT_EQ(WrittenText(&tabbed).find("BackgroundColor"), std::string::npos);
    // The brush of the controls is always written, colour and style.
    const std::string text = WrittenText(&panel);
    EXPECT_NE(text.find("Brush.Color"), std::string::npos);
    EXPECT_NE(text.find("Brush.Style"), std::string::npos);
}

} // namespace
} // namespace pemtrix
