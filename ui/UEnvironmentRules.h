// The rules of the settings dialog that need no window: the values it shows and writes, the
// system proxy it offers, the cache size it accepts, and the hint switch.
#pragma once
#include <string>

namespace pemtrix {

struct TEnvironmentValues {
    std::string CDPath;   // empty: search the data disc automatically
    bool ShowHint = true; // tool-tips
    int Banding = 1;      // print method: 0 fast, 1 normal, 2 quality
    bool NoProxy = true;  // "ProxyUse": true means no proxy
    std::string ProxyAddress, ProxyPort;
    bool UseAccount = false;
    std::string Account, Password;
    bool CacheEnabled = true;
    int CacheLimit = 0; // megabytes, 0 unlimited
};

class TEnvironmentRules {
public:
    // The settings as the dialog shows them (the password from the keyring or its fallback).
    static TEnvironmentValues Load();
    // Writes every value; with KeepProxyAddress "ProxyAddress" and "ProxyPort" stay as they are.
    static void Save(const TEnvironmentValues& Values, bool KeepProxyAddress);

    // The proxy text of the system in the form "protocol=host:port ..." (empty when there is
    // none): from the environment's http_proxy, else from Qt's system proxy for an HTTP address.
    static std::string SystemProxyText();
    // Up to and including the first "=" goes, from the first blank on goes; "host:port" gives the
    // host and the port (80 when it is not a number), a text without ":" the host and 80. False
    // for an empty text.
    static bool ParseSystemProxy(const std::string& Text, std::string& Host, int& Port);
    // A system proxy that was only shown is not stored: true (keep what is stored) when the
    // fields were filled from the system, no proxy is chosen and they still show it.
    static bool KeepStoredProxyAddress(bool AutoFilled, bool NoProxy, const std::string& Address,
                                       const std::string& Port, const std::string& SystemHost,
                                       int SystemPort);
    // The cache size of the field: a number within 10..9999, else false (the limit stays).
    static bool CacheLimitFromText(const std::string& Text, int& Limit);

    // Shows or suppresses every tool-tip of the application at once.
    static void ApplyShowHint(bool Show);
    static bool HintsShown();
};

} // namespace pemtrix
