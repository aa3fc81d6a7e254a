/*
 * Loads and saves the settings dialog's values, finds and splits the system proxy text, checks the
 * cache size and switches tool-tips for the whole application. SystemProxyText produces the text
 * that ParseSystemProxy takes apart, and KeepStoredProxyAddress compares that result with the
 * fields to supply the flag for Save. The only state held here is the hint filter, whose presence
 * means that hints are off.
 */
#include "ui/UEnvironmentRules.h"

#include "framework/UAppFrame.h"
#include "framework/UAppNames.h"
#include "platform/base/SysUtils.h"

#include <QApplication>
#include <QEvent>
#include <QNetworkProxyFactory>
#include <QUrl>

#include <cstdlib>

namespace pemtrix {

namespace {

// Takes every tool-tip event while hints are off.
class THintFilter : public QObject {
public:
    // Returning true ends the event's delivery, so the widget never gets to show its tip.
    bool eventFilter(QObject*, QEvent* Event) override {
        return Event->type() == QEvent::ToolTip || Event->type() == QEvent::WhatsThis;
    }
};

THintFilter* gHintFilter = nullptr;

} // namespace

TEnvironmentValues TEnvironmentRules::Load() {
    TEnvironmentValues V;
    V.CDPath = ReadSettingString(kSettingCDPath, "");
    V.ShowHint = ReadSettingBool(kSettingShowHint, kDefaultShowHint);
    V.Banding = ReadSettingInt(kSettingBanding, kDefaultBanding);
    V.NoProxy = ReadSettingBool(kSettingProxyUse, true);
    V.ProxyAddress = ReadSettingString(kSettingProxyAddress, "");
    V.ProxyPort = ReadSettingString(kSettingProxyPort, "");
    V.UseAccount = ReadSettingBool(kSettingProxyUseAccount, false);
    V.Account = ReadSettingString(kSettingProxyAccount, "");
    V.Password = ReadProxyPassword();
    V.CacheEnabled = ReadSettingBool(kSettingCacheEnabled, kDefaultCacheEnabled);
    V.CacheLimit = ReadSettingInt(kSettingCacheLimit, kDefaultCacheLimit);
    return V;
}

void TEnvironmentRules::Save(const TEnvironmentValues& V, bool KeepProxyAddress) {
    WriteSettingInt(kSettingBanding, V.Banding);
    WriteSettingString(kSettingCDPath, V.CDPath);
    WriteSettingBool(kSettingShowHint, V.ShowHint);
    WriteSettingBool(kSettingCacheEnabled, V.CacheEnabled);
    WriteSettingInt(kSettingCacheLimit, V.CacheLimit);
    WriteSettingBool(kSettingProxyUse, V.NoProxy);
    // Skipping both writes leaves the stored address and port untouched, so a system proxy that
    // was merely displayed does not overwrite them.
    if (!KeepProxyAddress) {
        WriteSettingString(kSettingProxyAddress, V.ProxyAddress);
        WriteSettingString(kSettingProxyPort, V.ProxyPort);
    }
    WriteSettingBool(kSettingProxyUseAccount, V.UseAccount);
    WriteSettingString(kSettingProxyAccount, V.Account);
    WriteProxyPassword(V.Password);
}

std::string TEnvironmentRules::SystemProxyText() {
    QString Host;
    int Port = -1;
    const char* Env = std::getenv("http_proxy");
    // The lower-case name wins, and an empty variable counts as unset.
    if (!Env || !*Env) Env = std::getenv("HTTP_PROXY");
    if (Env && *Env) {
        QString Text = QString::fromLocal8Bit(Env).trimmed();
        // Without a scheme, QUrl would not recognise the host: in "proxy:8080" it would take
        // "proxy" for the scheme.
        if (!Text.contains("://")) Text = "http://" + Text;
        const QUrl Url(Text);
        Host = Url.host();
        Port = Url.port();
    } else {
        // The query needs some HTTP address to ask about. The first HTTP proxy with a host name is
        // taken, and other types are passed over.
        const auto Proxies =
            QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(QUrl("http://www.example.com/")));
        for (const QNetworkProxy& P : Proxies)
            if (P.type() == QNetworkProxy::HttpProxy && !P.hostName().isEmpty()) {
                Host = P.hostName();
                Port = P.port();
                break;
            }
    }
    if (Host.isEmpty()) return {};
    // An unknown port is left out of the text, and ParseSystemProxy then fills in 80.
    return "http=" + Host.toStdString() + (Port > 0 ? ":" + std::to_string(Port) : std::string());
}

bool TEnvironmentRules::ParseSystemProxy(const std::string& Text, std::string& Host, int& Port) {
    if (Text.empty()) return false;
    std::string Rest = Text;
    // The steps depend on their order: "http=proxy:8080 https=other:8443" first loses "http=",
    // then everything from the blank on, which leaves "proxy:8080". With the second entry still
    // attached, the port text would not be a number and would fall back to 80.
    if (const size_t Eq = Rest.find('='); Eq != std::string::npos) Rest.erase(0, Eq + 1);
    if (const size_t Blank = Rest.find(' '); Blank != std::string::npos) Rest.erase(Blank);
    if (const size_t Colon = Rest.find(':'); Colon != std::string::npos) {
        Host = Rest.substr(0, Colon);
        Port = StrToIntDef(Rest.substr(Colon + 1), 80);
    } else {
        Host = Rest;
        Port = 80;
    }
    return true;
}

bool TEnvironmentRules::KeepStoredProxyAddress(bool AutoFilled, bool NoProxy, const std::string& Address,
                                               const std::string& Port, const std::string& SystemHost,
                                               int SystemPort) {
    // The port is compared as text, so "080" does not match 80 and counts as the user's own entry.
    return AutoFilled && NoProxy && Address == SystemHost && Port == std::to_string(SystemPort);
}

bool TEnvironmentRules::CacheLimitFromText(const std::string& Text, int& Limit) {
    int Value = 0;
    // The value 0, which stands for unlimited, is refused here as well. Limit is written only
    // after every check has passed.
    if (!TryStrToInt(Text, Value) || Value < 10 || Value > 9999) return false;
    Limit = Value;
    return true;
}

void TEnvironmentRules::ApplyShowHint(bool Show) {
    if (Show) {
        // The filter is detached before it is deleted. When hints are already shown, the pointer
        // is null and nothing changes.
        if (gHintFilter) qApp->removeEventFilter(gHintFilter);
        delete gHintFilter;
        gHintFilter = nullptr;
    } else if (!gHintFilter && qApp) {
        // One filter at most exists, so repeated calls to hide do not stack. Installed on the
        // application object, it sees events before the widgets they are meant for.
        gHintFilter = new THintFilter;
        qApp->installEventFilter(gHintFilter);
    }
}

bool TEnvironmentRules::HintsShown() {
    return gHintFilter == nullptr;
}

} // namespace pemtrix
