// The holiday update dialog page by page against a loopback Python server, and the URL dialog.
#include "ui/FUpdateDataInfo.h"

#include "calendar/UHolidays.h"
#include "framework/UAppFrame.h"
#include "platform/base/Codec.h"
#include "tests/calendar/updateserver.h"
#include "tests/testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace pemtrix;

namespace {

// The first line carries number 7 and the date that the dialog shows as 0007 and 2002年12月1日. The
// row for 2003 makes 2 January a holiday, which the old table lacks, so that day tells which table
// is loaded.
const std::string kGoodTable =
    ";7,2002/12/"
    "01\r\n[HolidayName]\r\n1,元日\r\n2,新しい日\r\n\r\n[HolidayDef]\r\n1990-2150;1;1;1\r\n2003;1;2;2\r\n";
const std::string kOldTable = "[HolidayName]\r\n1,元日\r\n\r\n[HolidayDef]\r\n1990-2150;1;1;1\r\n";

// Binary mode keeps the CR LF pairs, so the result can be compared byte for byte. A file that
// can't be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a scratch folder with the old table on disk and in Live, and a server that has
// two tables but no descriptor. A test that wants a successful check must put holiday.tup there
// itself.
class UpdateDialog : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = test::ScratchDir();
        // Set before the frame is created, so that code which looks here for its configuration
        // finds the scratch folder and not the user's.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Dir + "/config"));
        Frame = std::make_unique<TAppFrame>();
        Frame->AssignStoredValues();
        Frame->Loaded();
        // Answers at once and keeps the text, so no message box can hold up the test.
        Frame->OnMessageBox = [this](const std::string& m, const std::vector<TBitBtnKind>&, int, int) {
            Boxes.push_back(m);
            return mrOk;
        };
        Table = Dir + "/Holiday.tbl";
        // The temporary stream closes at the end of this statement, so the load on the next line
        // sees the complete file.
        std::ofstream(Table, std::ios::binary) << Utf8ToCp932(kOldTable);
        Live.LoadFromFile(Table);
        ASSERT_GT(Server.Port(), 0);
        Server.Put("good.tbl", Utf8ToCp932(kGoodTable));
        // Served like a real table, so the download itself succeeds and only the content can be
        // refused.
        Server.Put("error.tbl", "<html>not found</html>");
        WriteSettingString("HolidayUpdaterURL", Server.URL("holiday.tup"));
    }
    std::string Dir, Table;
    THolidays Live;
    test::TUpdateServer Server;
    std::unique_ptr<TAppFrame> Frame;
    std::vector<std::string> Boxes;
};

} // namespace

TEST_F(UpdateDialog, ShowsTheInstalledTable) {
    {
        TfrmUpdateDataInfo d(nullptr, Table, &Live);
        EXPECT_EQ(d.lblCurPattern->text(), "現在のパターン番号：0000");
        EXPECT_EQ(d.lblLastUpdate->text(), "最終更新日：未更新");
        EXPECT_EQ(d.Page(), TfrmUpdateDataInfo::QueryConnect);
        EXPECT_TRUE(d.btnConnect->isEnabled());
    }
    // Live is not reloaded here and still holds the old table, so the new captions below can only
    // come from the file.
    std::ofstream(Table, std::ios::binary) << Utf8ToCp932(kGoodTable);
    TfrmUpdateDataInfo d(nullptr, Table, &Live);
    EXPECT_EQ(d.lblCurPattern->text(), "現在のパターン番号：0007");
    EXPECT_EQ(d.lblLastUpdate->text(), "最終更新日：2002年12月1日");
}

// Each check: the descriptor served, the page and captions after "接続", and after "更新" when it is offered.
TEST_F(UpdateDialog, ChecksAndUpdatesPageByPage) {
    struct Case {
        const char* what;
        const char* descriptor; // nullptr: none there (404)
        TfrmUpdateDataInfo::TPage afterCheck;
        const char* connectCaption;
        bool connectEnabled;
        // Compared only when the check ends on QueryUpdate; the failure cases leave it empty.
        const char* update; // pnlUpdate
        TfrmUpdateDataInfo::TPage afterUpdate;
        bool installed;
    };
    // A descriptor has three lines: a magic line, number and date, and the table's name. The
    // number offered comes from it, so the dialog shows 0005 although good.tbl itself says 7. 30
    // February is no date and leaves the button disabled, while one extra empty line fails the
    // whole check.
    const Case cases[] = {
        {"good", "TESSALINE VERSION UP FILE\r\n5,2004/03/20\r\ngood.tbl\r\n", TfrmUpdateDataInfo::QueryUpdate,
         "更新", true, "更新しますか？", TfrmUpdateDataInfo::Finish, true},
        {"magic in lower case", "tessaline version up file\r\n5,2004/03/20\r\ngood.tbl\r\n",
         TfrmUpdateDataInfo::QueryUpdate, "更新", true, "更新しますか？", TfrmUpdateDataInfo::Finish, true},
        {"no date", "TESSALINE VERSION UP FILE\r\n5,2003/02/30\r\ngood.tbl\r\n",
         TfrmUpdateDataInfo::QueryUpdate, "更新", false, "新しい更新情報はありません",
         TfrmUpdateDataInfo::QueryUpdate, false},
        {"fourth line", "TESSALINE VERSION UP FILE\r\n5,2004/03/20\r\ngood.tbl\r\n\r\n",
         TfrmUpdateDataInfo::ConnectionFailure, "再接続", true, "", TfrmUpdateDataInfo::ConnectionFailure,
         false},
        {"no descriptor", nullptr, TfrmUpdateDataInfo::ConnectionFailure, "再接続", true, "",
         TfrmUpdateDataInfo::ConnectionFailure, false},
        {"an error page as the table", "TESSALINE VERSION UP FILE\r\n5,2004/03/20\r\nerror.tbl\r\n",
         TfrmUpdateDataInfo::QueryUpdate, "更新", true, "更新しますか？",
         TfrmUpdateDataInfo::ConnectionFailure, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder and server, so the file, Live and the descriptor are put back
        // first; otherwise the table installed by one case would be the starting point of the
        // next.
        std::ofstream(Table, std::ios::binary) << Utf8ToCp932(kOldTable);
        Live.LoadFromFile(Table);
        std::filesystem::remove(Server.Dir() + "/holiday.tup");
        if (c.descriptor) Server.Put("holiday.tup", c.descriptor);
        TfrmUpdateDataInfo d(nullptr, Table, &Live);
        int installedCalls = 0;
        d.OnInstalled = [&] { ++installedCalls; };
        // The page is read right after the click, so the check has to be complete when click()
        // returns.
        d.btnConnect->click();
        EXPECT_EQ(d.Page(), c.afterCheck);
        EXPECT_EQ(d.btnConnect->text(), QString::fromUtf8(c.connectCaption));
        EXPECT_EQ(d.btnConnect->isEnabled(), c.connectEnabled);
        // isHidden() reads the widget's own state; isVisible() would also depend on whether the
        // dialog is on screen.
        EXPECT_TRUE(d.btnAbort->isHidden());
        EXPECT_FALSE(d.btnCancel->isHidden());
        if (c.afterCheck == TfrmUpdateDataInfo::QueryUpdate) {
            EXPECT_EQ(d.pnlUpdate->text(), QString::fromUtf8(c.update));
            EXPECT_EQ(d.lblNewPattern->isHidden(), !c.connectEnabled);
            if (c.connectEnabled) {
                EXPECT_EQ(d.lblNewPattern->text(), "最新のパターン番号：0005");
                EXPECT_EQ(d.lblNewDate->text(), "最新のファイル日付：2004年3月20日");
            }
        }
        // The page is tested too, because the button is also enabled on the failure page, where a
        // click would start another check.
        if (c.connectEnabled && c.afterCheck == TfrmUpdateDataInfo::QueryUpdate) d.btnConnect->click();
        EXPECT_EQ(d.Page(), c.afterUpdate);
        EXPECT_EQ(installedCalls, c.installed ? 1 : 0);
        // After a refused table the old file must still be there byte for byte, and Live must not
        // know the new holiday.
        EXPECT_EQ(ReadAll(Table), Utf8ToCp932(c.installed ? kGoodTable : kOldTable));
        EXPECT_EQ(Live.GetHolidayIndex(2003, 1, 2) >= 0, c.installed);
        if (c.installed) {
            EXPECT_EQ(d.pnlFinish->text(), "更新処理を終了しました");
            EXPECT_EQ(d.btnCancel->text(), "閉じる");
            EXPECT_EQ(d.lblStatus->text(), "受信終了");
            // The size is that of the encoded bytes: 元日 takes 4 bytes in this code page but 6 in
            // UTF-8.
            const std::string size = std::to_string(Utf8ToCp932(kGoodTable).size());
            EXPECT_EQ(d.lblByte->text().toStdString(), size + "/" + size);
        }
    }
}

// SetUp serves no descriptor, so the first click fails. The second one, in the same dialog, must
// fetch again and not keep the earlier result.
TEST_F(UpdateDialog, AReconnectAfterAFailureStartsTheCheckAgain) {
    TfrmUpdateDataInfo d(nullptr, Table, &Live);
    d.btnConnect->click();
    ASSERT_EQ(d.Page(), TfrmUpdateDataInfo::ConnectionFailure);
    Server.Put("holiday.tup", "TESSALINE VERSION UP FILE\r\n5,2004/03/20\r\ngood.tbl\r\n");
    d.btnConnect->click();
    EXPECT_EQ(d.Page(), TfrmUpdateDataInfo::QueryUpdate);
}

TEST_F(UpdateDialog, TheURLDialogEditsTheSetting) {
    TfrmURLEdit e(nullptr);
    e.SetURL("http://127.0.0.1/a.tup");
    EXPECT_EQ(e.edtURL->text(), "http://127.0.0.1/a.tup");
    e.edtURL->setText("http://127.0.0.1/b.tup");
    EXPECT_EQ(e.URL(), "http://127.0.0.1/b.tup");

    // Cancel goes first, while the setting still differs from the text typed in. After an OK both
    // would be equal, and a cancel that saved would go unnoticed.
    for (bool ok : {false, true}) {
        // Queued before the dialog opens, because ExecuteUpdaterURLEdit blocks until it closes;
        // the timer fires inside the dialog's event loop.
        QTimer::singleShot(0, [ok] {
            auto* dialog = qobject_cast<TfrmURLEdit*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->URL(), ReadSettingString("HolidayUpdaterURL", ""));
            dialog->edtURL->setText("http://127.0.0.1:8080/x/holiday.tup");
            (ok ? dialog->btnOK : dialog->btnCancel)->click();
        });
        const std::string before = ReadSettingString("HolidayUpdaterURL", "");
        ExecuteUpdaterURLEdit(nullptr);
        EXPECT_EQ(ReadSettingString("HolidayUpdaterURL", ""),
                  ok ? "http://127.0.0.1:8080/x/holiday.tup" : before);
    }
}
