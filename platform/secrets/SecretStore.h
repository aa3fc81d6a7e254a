// The desktop's secret store (the Secret Service of the session bus, through libsecret), for the
// few passwords the program keeps. One schema: a secret is found by the settings key it belongs to
// and its setting name. Every call is synchronous and gives up after a time-out of a few seconds,
// so that a keyring that never answers cannot hang the program; any failure (no bus, no service,
// a locked or refusing keyring, the time-out) is told apart from "nothing stored". Secrets are
// never logged.
#pragma once
#include <string>

namespace pemtrix {

enum class TSecretResult {
    srOk,         // done (or found)
    srNotFound,   // the store answered: nothing stored under the name
    srUnavailable // no store answered in time, or it refused
};

class TSecretStore {
public:
    // The schema's name and the attributes of one secret.
    static constexpr const char* SchemaName = "org.pemtrix.Setting";
    static TSecretResult Lookup(const std::string& Key, const std::string& Name, std::string& Secret);
    static TSecretResult Store(const std::string& Key, const std::string& Name, const std::string& Label,
                               const std::string& Secret);
    // srOk also when nothing was stored.
    static TSecretResult Remove(const std::string& Key, const std::string& Name);

    // The time-out of each call in milliseconds (3000 unless changed).
    static int TimeoutMs();
    static void SetTimeoutMs(int Value);
    // Switches the store off for the process (every call answers srUnavailable), as for a machine
    // without a session bus.
    static void SetDisabled(bool Value);
};

} // namespace pemtrix
