// libsecret and GLib come first and alone: their headers use names that Qt's keywords take.
#include <libsecret/secret.h>

#include "platform/secrets/SecretStore.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace pemtrix {

namespace {

// Atomic because the setters may run on one thread while a request or its watcher reads the value
// on another.
std::atomic<int> gTimeoutMs{3000};
std::atomic<bool> gDisabled{false};

// The attribute names here must match those passed in Lookup, Store and Remove. The entry with a
// null name ends the list.
const SecretSchema* Schema() {
    static const SecretSchema schema = {TSecretStore::SchemaName,
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"setting", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// Runs Call with a cancellable that a watcher thread cancels when the time-out passes first.
// False when the call failed or was cancelled.
bool WithTimeout(const std::function<bool(GCancellable*, GError**)>& Call) {
    // Call is not run at all then, so each operation reports srUnavailable without touching the
    // keyring.
    if (gDisabled) return false;
    GCancellable* cancellable = g_cancellable_new();
    std::mutex m;
    std::condition_variable done;
    bool finished = false;
    // The watcher uses the locals by reference, so it must be joined before they go. Call must not
    // throw, because destroying an unjoined thread ends the process.
    std::thread watcher([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!done.wait_for(lock, std::chrono::milliseconds(gTimeoutMs.load()), [&] { return finished; }))
            g_cancellable_cancel(cancellable);
    });
    GError* error = nullptr;
    const bool ok = Call(cancellable, &error);
    {
        // Set under the lock so that the watcher cannot test the flag, miss the notification and
        // then sleep out the whole time-out.
        std::lock_guard<std::mutex> lock(m);
        finished = true;
    }
    done.notify_one();
    // Joined before the cancellable is released, since the watcher may be cancelling it at this
    // moment.
    watcher.join();
    if (error) g_error_free(error);
    g_object_unref(cancellable);
    return ok;
}

} // namespace

int TSecretStore::TimeoutMs() {
    return gTimeoutMs;
}

void TSecretStore::SetTimeoutMs(int Value) {
    // 0 and negative values become 1 ms, not an endless wait.
    gTimeoutMs = Value > 0 ? Value : 1;
}

void TSecretStore::SetDisabled(bool Value) {
    gDisabled = Value;
}

// Secret is changed only when the result is srOk.
TSecretResult TSecretStore::Lookup(const std::string& Key, const std::string& Name, std::string& Secret) {
    gchar* found = nullptr;
    const bool ok = WithTimeout([&](GCancellable* c, GError** e) {
        found =
            secret_password_lookup_sync(Schema(), c, e, "key", Key.c_str(), "setting", Name.c_str(), nullptr);
        // A null result alone does not mean failure: a missing secret also gives null, but without
        // an error. This keeps srNotFound apart from srUnavailable.
        return *e == nullptr;
    });
    if (!ok) {
        if (found) secret_password_free(found);
        return TSecretResult::srUnavailable;
    }
    if (!found) return TSecretResult::srNotFound;
    Secret = found;
    secret_password_free(found);
    return TSecretResult::srOk;
}

TSecretResult TSecretStore::Store(const std::string& Key, const std::string& Name, const std::string& Label,
                                  const std::string& Secret) {
    const bool ok = WithTimeout([&](GCancellable* c, GError** e) {
        // The label is what keyring programs show. An item with the same key and setting is
        // replaced.
        return secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, Label.c_str(), Secret.c_str(),
                                          c, e, "key", Key.c_str(), "setting", Name.c_str(),
                                          nullptr) != FALSE &&
               *e == nullptr;
    });
    return ok ? TSecretResult::srOk : TSecretResult::srUnavailable;
}

TSecretResult TSecretStore::Remove(const std::string& Key, const std::string& Name) {
    const bool ok = WithTimeout([&](GCancellable* c, GError** e) {
        // The return value is ignored because it is false when nothing matched. Removing a secret
        // that does not exist therefore gives srOk.
        secret_password_clear_sync(Schema(), c, e, "key", Key.c_str(), "setting", Name.c_str(), nullptr);
        return *e == nullptr;
    });
    return ok ? TSecretResult::srOk : TSecretResult::srUnavailable;
}

} // namespace pemtrix
