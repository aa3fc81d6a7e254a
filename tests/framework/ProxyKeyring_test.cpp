// The proxy password in the desktop's keyring, with a private session bus per case: a running
// keyring (gnome-keyring, unlocked with a test password in a scratch home) takes the password,
// secret-tool finds it there and the settings file holds neither it nor its scrambled form; a
// scrambled value left in the settings moves into the keyring; an empty password clears both;
// without a secret service, and with one that never answers (falling back within the time-out),
// the scrambled form is kept in the settings. Each case runs in a child process of this program,
// because a process keeps the first session bus it connected to.
#include "framework/UAppFrame.h"
#include "framework/UAppNames.h"
#include "platform/secrets/SecretStore.h"
#include "tests/testsupport.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace pemtrix;

namespace {

constexpr const char* kPassword = "p@ss wörd";

std::string Hex(const std::string& Text) {
    return QByteArray::fromStdString(ScrambleText(Text, kDefaultScrambleKey)).toHex().toStdString();
}

// ---- the cases, run in the child ----------------------------------------------------------------

std::string Stored() {
    return ReadSettingString(kSettingProxyPassword, "<absent>");
}

TEST(KeyringChild, Case) {
    const char* Case = std::getenv("PEMTRIX_KEYRING_CASE");
    if (!Case) GTEST_SKIP() << "run by the Keyring tests";
    TAppFrame Frame;
    Frame.AssignStoredValues();
    Frame.Loaded();
    const std::string Name = Case;
    // A setting beside the password, so that the settings file is there to be searched.
    WriteSettingString(kSettingProxyAccount, "user");
    if (Name == "up") {
        // An older scrambled value is read from the settings and moves to the keyring when written.
        WriteSettingString(kSettingProxyPassword, Hex("old-pass"));
        EXPECT_EQ(ReadProxyPassword(), "old-pass");
        WriteProxyPassword(ReadProxyPassword());
        EXPECT_EQ(Stored(), "<absent>");
        EXPECT_EQ(ReadProxyPassword(), "old-pass");
        WriteProxyPassword(kPassword);
        EXPECT_EQ(Stored(), "<absent>");
        EXPECT_EQ(ReadProxyPassword(), kPassword);
    } else if (Name == "empty") {
        EXPECT_EQ(ReadProxyPassword(), kPassword);
        WriteSettingString(kSettingProxyPassword, Hex("stale"));
        WriteProxyPassword("");
        EXPECT_EQ(Stored(), "<absent>");
        EXPECT_EQ(ReadProxyPassword(), "");
    } else if (Name == "absent" || Name == "silent") {
        TSecretStore::SetTimeoutMs(1500);
        QElapsedTimer Clock;
        Clock.start();
        WriteProxyPassword(kPassword);
        EXPECT_LT(Clock.elapsed(), 4500);
        EXPECT_EQ(Stored(), Hex(kPassword));
        Clock.restart();
        EXPECT_EQ(ReadProxyPassword(), kPassword);
        EXPECT_LT(Clock.elapsed(), 4500);
    } else {
        FAIL() << "unknown case " << Name;
    }
}

// ---- the sessions, in the parent ----------------------------------------------------------------

class Keyring : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("PEMTRIX_KEYRING_CASE")) GTEST_SKIP();
        Dir = QString::fromStdString(test::ScratchDir());
        for (const char* Sub : {"home", "data", "config", "run"}) QDir(Dir).mkpath(Sub);
        QFile::setPermissions(Dir + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Bus.start("dbus-daemon",
                  {"--config-file=" + Source("session.conf"), "--nofork", "--print-address=1"});
        ASSERT_TRUE(Bus.waitForReadyRead(10000)) << "dbus-daemon did not start";
        Address = QString::fromUtf8(Bus.readLine()).trimmed();
        ASSERT_FALSE(Address.isEmpty());
    }
    void TearDown() override {
        for (QProcess* P : {&Service, &Bus})
            if (P->state() != QProcess::NotRunning) {
                P->kill();
                P->waitForFinished(5000);
            }
    }
    static QString Source(const char* Name) {
        return QString::fromStdString(test::SourceDir()) + "/tests/framework/keyring/" + Name;
    }
    QProcessEnvironment Env() const {
        QProcessEnvironment E = QProcessEnvironment::systemEnvironment();
        E.insert("HOME", Dir + "/home");
        E.insert("XDG_DATA_HOME", Dir + "/data");
        E.insert("XDG_CONFIG_HOME", Dir + "/config");
        E.insert("XDG_RUNTIME_DIR", Dir + "/run");
        E.insert("DBUS_SESSION_BUS_ADDRESS", Address);
        E.remove("DISPLAY");
        return E;
    }
    // Output and exit code of a program run in the session.
    std::string Run(const QString& Program, const QStringList& Arguments, int* Code) const {
        QProcess P;
        P.setProcessEnvironment(Env());
        P.start(Program, Arguments);
        P.waitForFinished(60000);
        *Code = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
        return P.readAllStandardOutput().toStdString() + P.readAllStandardError().toStdString();
    }
    bool NameOwned() const {
        int Code = 0;
        const std::string Out =
            Run("dbus-send",
                {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                 "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"},
                &Code);
        return Code == 0 && Out.find("boolean true") != std::string::npos;
    }
    void StartKeyring() {
        Service.setProcessEnvironment(Env());
        Service.start("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
        ASSERT_TRUE(Service.waitForStarted(10000));
        Service.write("test-keyring-password");
        Service.waitForBytesWritten(5000); // the channel closes only once written
        Service.closeWriteChannel();
        for (int i = 0; i < 100 && !NameOwned(); ++i) QThread::msleep(100);
        ASSERT_TRUE(NameOwned()) << "the keyring did not take its name: " << Service.readAll().toStdString();
    }
    void StartSilentService() {
        Service.setProcessEnvironment(Env());
        Service.start("/usr/bin/python3", {Source("silent_secrets.py")});
        ASSERT_TRUE(Service.waitForReadyRead(10000));
        ASSERT_EQ(Service.readLine().trimmed(), "ready");
    }
    void RunCase(const char* Case) {
        QProcess Child;
        QProcessEnvironment E = Env();
        E.insert("PEMTRIX_KEYRING_CASE", Case);
        Child.setProcessEnvironment(E);
        Child.setProcessChannelMode(QProcess::MergedChannels);
        Child.start(QFile::symLinkTarget("/proc/self/exe"), {"--gtest_filter=KeyringChild.*"});
        ASSERT_TRUE(Child.waitForFinished(60000));
        EXPECT_EQ(Child.exitCode(), 0) << Case << ":\n" << Child.readAll().toStdString();
    }
    // Every byte the settings files hold.
    std::string SettingsText() const {
        std::string All;
        QDirIterator It(Dir + "/config", QDir::Files, QDirIterator::Subdirectories);
        while (It.hasNext()) {
            QFile F(It.next());
            if (F.open(QIODevice::ReadOnly)) All += F.readAll().toStdString();
        }
        return All;
    }

    QString Dir, Address;
    QProcess Bus, Service;
};

TEST_F(Keyring, ARunningKeyringHoldsThePassword) {
    StartKeyring();
    RunCase("up");
    int Code = 0;
    EXPECT_EQ(Run("secret-tool", {"lookup", "setting", "ProxyPassword"}, &Code), kPassword);
    EXPECT_EQ(Code, 0);
    const std::string Text = SettingsText();
    EXPECT_FALSE(Text.empty());
    for (const std::string& Secret :
         {std::string(kPassword), Hex(kPassword), Hex("old-pass"), std::string("ProxyPassword")})
        EXPECT_EQ(Text.find(Secret), std::string::npos) << Secret;

    RunCase("empty");
    EXPECT_EQ(Run("secret-tool", {"lookup", "setting", "ProxyPassword"}, &Code), "");
    EXPECT_NE(Code, 0);
    EXPECT_EQ(SettingsText().find("ProxyPassword"), std::string::npos);
}

TEST_F(Keyring, WithoutASecretServiceTheSettingsKeepTheScrambledForm) {
    RunCase("absent");
    const std::string Text = SettingsText();
    EXPECT_NE(Text.find(Hex(kPassword)), std::string::npos);
    EXPECT_EQ(Text.find(kPassword), std::string::npos);
}

TEST_F(Keyring, AServiceThatNeverAnswersFallsBackWithinTheTimeOut) {
    StartSilentService();
    RunCase("silent");
}

} // namespace
