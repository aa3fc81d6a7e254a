// The settings dialog offscreen: the system proxy parse as a table, the system proxy taken from
// http_proxy, the values of a fresh installation, OK and Cancel, a system proxy that is only shown
// and not stored, the cache size kept when invalid, and hints off suppressing every tool-tip.
#include "ui/FEnvironment.h"

#include "framework/UAppFrame.h"
#include "framework/UAppNames.h"
#include "tests/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace pemtrix;

namespace {

TEST(EnvironmentRules, SystemProxyParse) {
    struct Case {
        const char* Text;
        bool Ok;
        const char* Host;
        int Port;
    } cases[] = {
        {"http=proxyhost:8080 https=other:443", true, "proxyhost", 8080},
        {"proxyhost", true, "proxyhost", 80},
        {"http=proxyhost:8080;https=other:443", true, "proxyhost", 80},
        {"proxyhost:abc", true, "proxyhost", 80},
        {"http=proxyhost", true, "proxyhost", 80},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string Host;
        int Port = 0;
        EXPECT_EQ(TEnvironmentRules::ParseSystemProxy(c.Text, Host, Port), c.Ok) << c.Text;
        EXPECT_EQ(Host, c.Host) << c.Text;
        EXPECT_EQ(Port, c.Port) << c.Text;
    }
    struct Env {
        const char* Value;
        const char* Text;
    } envs[] = {{"http://user:secret@proxyhost:3128/", "http=proxyhost:3128"},
                {"proxyhost:8080", "http=proxyhost:8080"},
                {"http://proxyhost", "http=proxyhost"}};
    for (const Env& e : envs) {
        setenv("http_proxy", e.Value, 1);
        EXPECT_EQ(TEnvironmentRules::SystemProxyText(), e.Text) << e.Value;
    }
    unsetenv("http_proxy");
    int Limit = 7;
    for (const char* Bad : {"", "5", "10000", "abc", "-20"})
        EXPECT_FALSE(TEnvironmentRules::CacheLimitFromText(Bad, Limit));
    EXPECT_EQ(Limit, 7);
    EXPECT_TRUE(TEnvironmentRules::CacheLimitFromText("9999", Limit));
    EXPECT_EQ(Limit, 9999);
}

class EnvironmentDialog : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string Dir = test::ScratchDir();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Dir + "/config"));
        unsetenv("http_proxy");
        unsetenv("HTTP_PROXY");
        Frame = std::make_unique<TAppFrame>();
        Frame->AssignStoredValues();
        Frame->Loaded();
        Frame->OnMessageBox = [this](const std::string& M, const std::vector<TBitBtnKind>&, int, int) {
            Boxes.push_back(M);
            return mrOk;
        };
    }
    void TearDown() override {
        unsetenv("http_proxy");
        TEnvironmentRules::ApplyShowHint(true);
        Frame.reset();
    }
    template <class W> W* Child(TfrmEnvironment& D, const char* Name) {
        W* w = D.findChild<W*>(Name);
        EXPECT_NE(w, nullptr) << Name;
        return w;
    }
    static std::string Absent(const char* Name) { return ReadSettingString(Name, "<absent>"); }

    std::unique_ptr<TAppFrame> Frame;
    std::vector<std::string> Boxes;
};

TEST_F(EnvironmentDialog, AFreshInstallationAndOKWritesEverySetting) {
    TfrmEnvironment D;
    EXPECT_EQ(D.Tabs()->currentIndex(), 0);
    EXPECT_TRUE(Child<QRadioButton>(D, "rbAutoSearch")->isChecked());
    EXPECT_FALSE(Child<QLineEdit>(D, "edtCDPath")->isEnabled());
    EXPECT_TRUE(Child<QRadioButton>(D, "rbShowHint")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(D, "rbBanding1")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(D, "rbNoProxy")->isChecked());
    EXPECT_FALSE(Child<QLineEdit>(D, "edtProxyAddress")->isEnabled());
    EXPECT_TRUE(Child<QLineEdit>(D, "edtProxyAddress")->text().isEmpty());
    EXPECT_TRUE(Child<QRadioButton>(D, "rbCacheOn")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(D, "rbUnlimited")->isChecked());
    EXPECT_FALSE(Child<QSpinBox>(D, "edtCacheSize")->isEnabled());

    Child<QRadioButton>(D, "rbManual")->setChecked(true);
    EXPECT_TRUE(Child<QLineEdit>(D, "edtCDPath")->isEnabled());
    Child<QLineEdit>(D, "edtCDPath")->setText("/media/disc");
    Child<QRadioButton>(D, "rbHideHint")->setChecked(true);
    Child<QRadioButton>(D, "rbBanding2")->click();
    Child<QRadioButton>(D, "rbUseProxy")->setChecked(true);
    EXPECT_TRUE(Child<QLineEdit>(D, "edtProxyAddress")->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>(D, "edtPassword")->isEnabled());
    Child<QCheckBox>(D, "cbUseAccount")->setChecked(true);
    EXPECT_TRUE(Child<QLineEdit>(D, "edtPassword")->isEnabled());
    Child<QLineEdit>(D, "edtProxyAddress")->setText("cache.example");
    Child<QLineEdit>(D, "edtProxyPort")->setText("3128");
    Child<QLineEdit>(D, "edtAccount")->setText("me");
    Child<QLineEdit>(D, "edtPassword")->setText("pa55");
    Child<QRadioButton>(D, "rbLimited")->setChecked(true);
    Child<QSpinBox>(D, "edtCacheSize")->setValue(500);
    D.accept();

    struct Expect {
        const char* Name;
        const char* Value;
    } expected[] = {{"CDPath", "/media/disc"},
                    {"DefaultShowHint", "0"},
                    {"Banding", "2"},
                    {"ProxyUse", "0"},
                    {"ProxyAddress", "cache.example"},
                    {"ProxyPort", "3128"},
                    {"ProxyUseAccount", "1"},
                    {"ProxyAccount", "me"},
                    {"CacheEnabl", "1"},
                    {"CacheLimit", "500"}};
    for (const Expect& e : expected) EXPECT_EQ(Absent(e.Name), e.Value) << e.Name;
    EXPECT_EQ(ReadProxyPassword(), "pa55");
    EXPECT_EQ(Absent("ProxyPassword").find("pa55"), std::string::npos);
    // Hints off take every tool-tip.
    EXPECT_FALSE(TEnvironmentRules::HintsShown());
    QWidget W;
    W.setToolTip("tip");
    QHelpEvent Tip(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    EXPECT_TRUE(QApplication::sendEvent(&W, &Tip));
    EXPECT_FALSE(Tip.isAccepted() && TEnvironmentRules::HintsShown());

    // Opened again it shows what was stored; the cache size cleared keeps the stored limit.
    TfrmEnvironment Again;
    EXPECT_TRUE(Child<QRadioButton>(Again, "rbManual")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(Again, "rbBanding2")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(Again, "edtPassword")->text(), "pa55");
    EXPECT_EQ(Child<QSpinBox>(Again, "edtCacheSize")->value(), 500);
    Child<QSpinBox>(Again, "edtCacheSize")->findChild<QLineEdit*>()->clear();
    Again.accept();
    EXPECT_EQ(Absent("CacheLimit"), "500");
    EXPECT_EQ(Absent("CDPath"), "/media/disc");
}

TEST_F(EnvironmentDialog, CancelWritesNothing) {
    TfrmEnvironment D;
    Child<QRadioButton>(D, "rbHideHint")->setChecked(true);
    Child<QRadioButton>(D, "rbCacheOff")->setChecked(true);
    EXPECT_FALSE(Child<QRadioButton>(D, "rbLimited")->isEnabled());
    D.reject();
    for (const char* Name : {"DefaultShowHint", "CacheEnabl", "ProxyUse", "Banding", "ProxyPassword"})
        EXPECT_EQ(Absent(Name), "<absent>") << Name;
    EXPECT_TRUE(TEnvironmentRules::HintsShown());
}

TEST_F(EnvironmentDialog, ASystemProxyIsShownButStoredOnlyWhenChosen) {
    setenv("http_proxy", "http://proxyhost:8080/", 1);
    {
        TfrmEnvironment D;
        D.SetStartTab(true);
        EXPECT_EQ(D.Tabs()->currentIndex(), 1);
        EXPECT_TRUE(D.ProxyAutoFilled());
        EXPECT_EQ(Child<QLineEdit>(D, "edtProxyAddress")->text(), "proxyhost");
        EXPECT_EQ(Child<QLineEdit>(D, "edtProxyPort")->text(), "8080");
        D.accept();
        EXPECT_EQ(Absent("ProxyAddress"), "<absent>");
        EXPECT_EQ(Absent("ProxyPort"), "<absent>");
        EXPECT_EQ(Absent("ProxyUse"), "1");
    }
    TfrmEnvironment D;
    Child<QRadioButton>(D, "rbUseProxy")->setChecked(true);
    D.accept();
    EXPECT_EQ(Absent("ProxyAddress"), "proxyhost");
    EXPECT_EQ(Absent("ProxyPort"), "8080");
    // Stored values are shown as they are, not the system's.
    setenv("http_proxy", "http://elsewhere:1/", 1);
    TfrmEnvironment Stored;
    EXPECT_FALSE(Stored.ProxyAutoFilled());
    EXPECT_EQ(Child<QLineEdit>(Stored, "edtProxyAddress")->text(), "proxyhost");
}

TEST_F(EnvironmentDialog, ClearingTheCacheTakesEffectAtOnce) {
    TfrmEnvironment D;
    int Cleared = 0;
    D.ClearCache = [&] { ++Cleared; };
    D.findChild<QPushButton*>("btnClearCache")->click();
    EXPECT_EQ(Cleared, 1);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "キャッシュの内容をクリアしました");
    D.reject();
}

} // namespace
