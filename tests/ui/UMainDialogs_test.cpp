// The message form as the start-up module shows it: the buttons of the missing-disc question with
// their own captions, and the result of the third.
#include "ui/UMainDialogs.h"

#include "framework/controls/FMessage.h"
#include "platform/controls/Buttons.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

using namespace pemtrix;

TEST(MainDialogs, TheMessageFormShowsTheButtonsWithTheirCaptions) {
    TAppFrame Frame;
    Frame.AssignStoredValues();
    Frame.Loaded();
    std::vector<std::string> Shown;
    std::string Title;
    QTimer::singleShot(0, [&] {
        auto* Form = dynamic_cast<TfrmMessage*>(QApplication::activeModalWidget());
        if (!Form) return;
        Title = Form->windowTitle().toStdString();
        for (int i = 0; i < 3; ++i)
            if (Form->Button(i)->Visible()) Shown.push_back(Form->Button(i)->Caption());
        Form->Button(2)->Click();
    });
    const TModalResult R = ShowMessageForm("@が見つかりません", {bkYes, bkNo, bkCancel},
                                           {"再試行", "キャンセル", "環境設定..."}, 0, 1);
    EXPECT_EQ(Shown, (std::vector<std::string>{"再試行", "キャンセル", "環境設定..."}));
    EXPECT_EQ(R, mrCancel);
    // The caption is the application title as it is.
    EXPECT_EQ(Title, "PemtrixVer.3");
}
