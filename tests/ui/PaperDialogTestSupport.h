// What the tests of the paper dialogs share: the registered classes, a frame whose message boxes
// are recorded and answered from a list, and the modal hook that runs each page or editor through
// the next scripted step (recording its caption) instead of waiting for a user.
#pragma once
#include "framework/UAppFrame.h"
#include "tests/papers/PaperTestSupport.h"
#include "ui/FMain.h"
#include "ui/UPaperDialogs.h"

#include <QByteArray>
#include <QDialog>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pemtrix::test {

using TStep = std::function<int(QDialog*)>;

// A step that clicks a button of the dialog and gives its result (0 when it stayed open).
inline TStep Click(const char* Button, std::function<void(QDialog*)> Before = {}) {
    return [Button, Before](QDialog* D) {
        if (Before) Before(D);
        D->setResult(0);
        QPushButton* B = D->findChild<QPushButton*>(Button);
        EXPECT_NE(B, nullptr) << Button;
        if (B) B->click();
        return D->result();
    };
}

class TPaperDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPaperClasses();
        Dir = ScratchDir();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Dir + "/config"));
        Frame = std::make_unique<TAppFrame>();
        Frame->AssignStoredValues();
        Frame->Loaded();
        Frame->OnMessageBox = [this](const std::string& M, const std::vector<TBitBtnKind>&, int, int) {
            Boxes.push_back(M);
            if (Answers.empty()) return mrOk;
            const TModalResult R = Answers.front();
            Answers.erase(Answers.begin());
            return R;
        };
        TPaperDialogHooks::RunModal() = [this](QDialog* D) {
            Titles.push_back(D->windowTitle().toStdString());
            if (Steps.empty()) return int(mrCancel);
            TStep Step = Steps.front();
            Steps.erase(Steps.begin());
            return Step(D);
        };
        TfrmMain::AdvancedPaperMode = false;
    }
    void TearDown() override {
        TPaperDialogHooks::Reset();
        TfrmMain::AdvancedPaperMode = false;
        Frame.reset();
    }

    std::string Dir;
    std::unique_ptr<TAppFrame> Frame;
    std::vector<std::string> Boxes, Titles;
    std::vector<TModalResult> Answers;
    std::vector<TStep> Steps;
};

} // namespace pemtrix::test
