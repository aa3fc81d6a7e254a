// The fixture of the layout editor's offscreen tests: the editor in the main window on a
// calendar of three sheets (January to March 2026), settings in a scratch folder, and a message
// box that records what it was asked and answers from a list.
#pragma once
#include "calendar/RegisterCalendar.h"
#include "document/RegisterDocument.h"
#include "document/UDOList.h"
#include "document/UDrawSite.h"
#include "document/UDrawSiteAction.h"
#include "document/ULOCreator.h"
#include "document/ULabelData.h"
#include "document/objects/ULORect.h"
#include "framework/DMain.h"
#include "framework/UAppFrame.h"
#include "imaging/RegisterImaging.h"
#include "papers/PapersRegistration.h"
#include "papers/UPapersServices.h"
#include "tests/testsupport.h"
#include "ui/FLayout.h"
#include "ui/FMain.h"

#include <gtest/gtest.h>

#include <QAction>

#include <memory>
#include <string>
#include <vector>

namespace pemtrix::test {

class LayoutEditorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterImaging();
        RegisterDocument();
        RegisterCalendar();
        RegisterPapers();
        RegisterPapersServices();
    }
    void SetUp() override {
        Dir = test::ScratchDir();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Dir + "/config"));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(Dir + "/data"));
        Frame = std::make_unique<TAppFrame>();
        Frame->AssignStoredValues();
        Frame->Loaded();
        Frame->OnMessageBox = [this](const std::string& M, const std::vector<TBitBtnKind>& B, int, int) {
            Boxes.push_back(M);
            if (Answers.empty()) return B.size() == 1 ? mrOk : mrCancel;
            TModalResult R = Answers.front();
            Answers.erase(Answers.begin());
            return R;
        };
        DataModuleServices().Papers.CreatePapers();
        LayoutViewScale = 0;
        Main = std::make_unique<TfrmMain>();
        Main->resize(1000, 800);
        Main->NewDocument();
        TLabelData* doc = Main->Document();
        doc->SetYear(2026);
        doc->SetMonth(1);
        doc->SetSheetName("1月");
        for (int m = 2; m <= 3; ++m) {
            doc->AddNewSheet();
            doc->SetMonth(m);
            doc->SetSheetName(std::to_string(m) + "月");
        }
        doc->SetCurrentSheet(0);
        Main->BindLayoutView();
        Main->show();
        Layout = dynamic_cast<TfrmLayout*>(Main->View());
        ASSERT_NE(Layout, nullptr);
        Site = Layout->DrawSite1();
    }
    void TearDown() override {
        Main.reset();
        DataModuleServices().Papers.FreePapers();
        Frame.reset();
        LayoutViewScale = 0;
    }
    TLORect* AddRect(const TRect& R) {
        auto* rect = new TLORect(nullptr);
        rect->SetLogBounds(R);
        EXPECT_TRUE(InsertDrawObject(Site, rect, false, false));
        // The insertion centres a new object on the page; the tests want it where they say.
        rect->SetLogBounds(R);
        Site->UpdatePivots();
        return rect;
    }
    // The label objects of sheet N as stored (the site's unsaved state is not looked at).
    int StoredCount(int N) {
        TLabelData* doc = Main->Document();
        const int current = doc->CurrentSheetNo();
        doc->SetCurrentSheet(N);
        TDOList list;
        doc->LoadLabelObjects(doc->CurrentLabelNo(), list, false);
        const int n = list.Count();
        list.FreeAll();
        doc->SetCurrentSheet(current);
        return n;
    }
    // Triggers an action as a menu does, its enabled state brought up to date first.
    void Trigger(const char* Name) {
        QAction* a = Layout->Action(Name);
        ASSERT_NE(a, nullptr) << Name;
        if (auto* d = dynamic_cast<TDrawSiteActionBase*>(a)) d->UpdateAction();
        a->trigger();
    }
    int Labels() {
        int n = 0;
        for (int i = 0; i < Site->DrawObjectCount(); ++i) n += Site->DrawObjects(i)->LayerGroup() != -50;
        return n;
    }

    std::string Dir;
    std::unique_ptr<TAppFrame> Frame;
    std::unique_ptr<TfrmMain> Main;
    TfrmLayout* Layout = nullptr;
    TDrawSite* Site = nullptr;
    std::vector<std::string> Boxes;
    std::vector<TModalResult> Answers;
};

inline TRect BoundsOf(TDrawObject* Obj) {
    TRect r;
    GetDOInterface<IDOEncloseBounds>(Obj)->GetLogBounds(r);
    return r;
}

} // namespace pemtrix::test
