/*
 * Finds plug-in libraries, lists the servers they offer in one category and makes server objects
 * on demand. A scan hands files to AddLibrary, which loads the library, asks for its enumerator
 * object and copies matching entries into the list. CreateServer later goes through the same
 * CreatePluginObject, using the library path and class identifier kept in an entry. Result codes
 * below zero mean failure, and Check or RaiseOle turns them into EOleSysError. The reason for a
 * failed load is kept apart, in one text shared by the process.
 */
#include "framework/UPluginHost.h"

#include "framework/UAppFrame.h"
#include "platform/base/Codec.h"
#include "platform/storage/CompoundFileError.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace pemtrix {

namespace {

// Success does not clear this text, so it is meaningful only right after a load has failed.
std::string gLastLoadError;

// The cast to unsigned prints the bit pattern: E_FAIL, a negative int32_t, gives "80004005".
std::string HexCode(int32_t code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", static_cast<uint32_t>(code));
    return buf;
}

[[noreturn]] void RaiseOle(int32_t code, const std::string& what) {
    throw EOleSysError(code, "OLE error " + HexCode(code) + ": " + what);
}

// Only negative codes raise; zero and positive codes count as success.
void Check(int32_t code, const std::string& what) {
    if (code < 0) RaiseOle(code, what);
}

// Libraries stay loaded for the rest of the run: objects made from them may live anywhere.
void* LoadLibrary(const std::string& path) {
    static std::mutex guard;
    static std::map<std::string, void*> loaded;
    std::lock_guard<std::mutex> lock(guard);
    std::string reason;
    // The file is tested on every call, before the look-up, so a library that is already loaded is
    // still refused once its file is gone or its mode has changed.
    if (!IsLoadablePluginFile(path, &reason)) {
        gLastLoadError = reason;
        return nullptr;
    }
    // The canonical path resolves links and relative parts, so different spellings of one file
    // share one entry.
    const std::string key = QFileInfo(QString::fromStdString(path)).canonicalFilePath().toStdString();
    if (auto it = loaded.find(key); it != loaded.end()) return it->second;
    // Clears any older error, so that the text read after a failed dlopen belongs to this call.
    dlerror();
    // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
    // keeps the library's symbols, among them the entry name all plug-ins share, out of later
    // symbol resolution.
    void* handle = dlopen(key.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        gLastLoadError = e ? e : "cannot load the library";
        return nullptr;
    }
    loaded[key] = handle;
    return handle;
}

} // namespace

std::string LastPluginLoadError() {
    return gLastLoadError;
}

bool IsLoadablePluginFile(const std::string& path, std::string* reason) {
    auto fail = [&](const std::string& why) {
        if (reason) *reason = path + ": " + why;
        return false;
    };
    // The length test comes first because size() - 3 would wrap around for a shorter path; it also
    // refuses a bare ".so".
    if (path.size() < 4 || path.compare(path.size() - 3, 3, ".so") != 0)
        return fail("not a shared object (*.so)");
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return fail("cannot be read");
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");
    // Mode 0755 passes, while 0775 fails on the group's write bit.
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return fail("writable by other users");
    if (st.st_uid != 0 && st.st_uid != ::getuid()) return fail("owned by another user");
    const std::string folder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) return fail("folder cannot be read");
    // The sticky bit stops users from replacing files they do not own, so a folder of mode 1777
    // passes and one of 0777 does not.
    if ((dir.st_mode & S_IWOTH) && !(dir.st_mode & S_ISVTX)) return fail("folder writable by other users");
    return true;
}

char16_t* AllocPluginText(const std::string& utf8) {
    const std::u16string w = Utf8ToUtf16(utf8);
    // One extra unit holds the terminator: two UTF-16 units take 6 bytes, and empty text still
    // gives a valid block, so null means only that malloc failed.
    auto* out = static_cast<char16_t*>(std::malloc((w.size() + 1) * sizeof(char16_t)));
    if (!out) return nullptr;
    std::memcpy(out, w.data(), w.size() * sizeof(char16_t));
    out[w.size()] = u'\0';
    return out;
}

std::string PluginTextToUtf8(const char16_t* text) {
    if (!text) return {};
    return Utf16ToUtf8(std::u16string_view(text));
}

// ---- creating plug-in objects --------------------------------------------------------------------

int32_t CreatePluginObject(const std::string& LibraryPath, const TGUID& CLSID, IOCClientV1* Host,
                           TInterfacePtr<IOCPluginObject>& Object) {
    // Emptied first, so every early return leaves the caller without an object.
    Object.Reset();
    void* lib = LoadLibrary(LibraryPath);
    if (!lib) return CO_E_DLLNOTFOUND;
    auto entry = reinterpret_cast<TDllGetClassObject>(dlsym(lib, kPluginEntryName));
    if (!entry) {
        gLastLoadError = LibraryPath + ": no " + kPluginEntryName + " entry";
        return CO_E_DLLNOTFOUND;
    }
    void* p = nullptr;
    int32_t r = entry(&CLSID, &IClassFactory::IID, &p);
    if (r < 0) return r;
    // A success code without a pointer counts as a failure, so a null is not adopted below.
    if (!p) return E_UNEXPECTED;
    auto factory = TInterfacePtr<IClassFactory>::Adopt(static_cast<IClassFactory*>(p));
    // Cleared so that the null test after CreateInstance cannot see the factory's old pointer.
    p = nullptr;
    r = factory->CreateInstance(nullptr, IOCPluginObject::IID, &p);
    if (r < 0) return r;
    if (!p) return E_UNEXPECTED;
    auto object = TInterfacePtr<IOCPluginObject>::Adopt(static_cast<IOCPluginObject*>(p));
    // Raises before Object is assigned, so the caller's pointer stays empty when the plug-in
    // refuses the host.
    Check(object->SetClient(Host), LibraryPath);
    Object = object;
    return r;
}

// ---- TPluginList ---------------------------------------------------------------------------------

TPluginList::TPluginList(const TGUID& Category) : FCategory(Category) {}

TPluginList::~TPluginList() {
    while (!Servers.empty()) Servers.pop_back();
}

const TServerInfo& TPluginList::Server(int Index) const {
    if (Index < 0 || Index >= GetCount()) throw EListError(Format("List index out of bounds (%d)", Index));
    return *Servers[static_cast<size_t>(Index)];
}

void TPluginList::ScanFolder(const std::string& Folder, IOCClientV1* Host) {
    QDir dir(QString::fromStdString(Folder));
    // An empty name needs its own test, because QDir takes it as the current folder.
    if (Folder.empty() || !dir.exists()) return;
    const auto entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    // Files of other kinds are not filtered here; AddLibrary skips them with a warning. Entries
    // are appended, so scanning a folder twice lists its servers twice.
    for (const QFileInfo& e : entries) AddLibrary(e.absoluteFilePath().toStdString(), Host);
}

void TPluginList::AddLibrary(const std::string& LibraryPath, IOCClientV1* Host) {
    TInterfacePtr<IOCPluginObject> object;
    const int32_t r = CreatePluginObject(LibraryPath, CLSID_ServerEnumerator, Host, object);
    if (r < 0 || !object) {
        qWarning(
            "plug-in skipped: %s",
            (r == CO_E_DLLNOTFOUND ? gLastLoadError : LibraryPath + ": no server list (" + HexCode(r) + ")")
                .c_str());
        return;
    }
    void* p = nullptr;
    if (object->QueryInterface(IOCServerEnumerator::IID, &p) != S_OK || !p) {
        qWarning("plug-in skipped: %s: no server list", LibraryPath.c_str());
        return;
    }
    auto enumerator = TInterfacePtr<IOCServerEnumerator>::Adopt(static_cast<IOCServerEnumerator*>(p));
    AddServers(LibraryPath, enumerator.Get());
}

void TPluginList::AddServers(const std::string& LibraryPath, IOCServerEnumerator* Enumerator) {
    int32_t count = 0;
    // A failing call from here on raises, but entries already added from this library stay in the
    // list.
    Check(Enumerator->GetCount(&count), LibraryPath);
    for (int32_t i = 0; i < count; ++i) {
        TGUID category{};
        Check(Enumerator->GetCategory(i, &category), LibraryPath);
        if (!(category == FCategory)) continue;
        auto info = std::make_unique<TServerInfo>();
        info->Category = category;
        Check(Enumerator->GetCLSID(i, &info->CLSID), LibraryPath);
        char16_t* name = nullptr;
        const int32_t r = Enumerator->GetName(i, &name);
        info->Name = PluginTextToUtf8(name);
        // Freed before r is checked, so a name delivered along with a failure code does not leak.
        std::free(name);
        Check(r, LibraryPath);
        info->LibraryPath = LibraryPath;
        Servers.push_back(std::move(info));
    }
}

TInterfacePtr<IOCPluginObject> TPluginList::CreateServer(int Index, IOCClientV1* Host) {
    const TServerInfo& s = Server(Index);
    TInterfacePtr<IOCPluginObject> object;
    const int32_t r = CreatePluginObject(s.LibraryPath, s.CLSID, Host, object);
    // Unlike a scan, which skips a library that does not load, a request for one server raises.
    if (r < 0) RaiseOle(r, r == CO_E_DLLNOTFOUND ? gLastLoadError : s.LibraryPath);
    return object;
}

// ---- the host object -----------------------------------------------------------------------------

void* TOCAppFrameClient::GetInterface(const TGUID& iid) {
    // The cast matters: with two base classes, the IOCClientV1 part may lie at another address
    // than the object, and the plug-in calls through that part's virtual table.
    if (iid == IOCClientV1::IID) return static_cast<IOCClientV1*>(this);
    return TInterfacedObject::GetInterface(iid);
}

namespace {
// Runs a host method: outputs are cleared first, and nothing raises into the plug-in.
template <class F> int32_t Safe(F&& f) {
    try {
        return f();
    } catch (...) {
        return E_UNEXPECTED;
    }
}

int32_t GiveText(char16_t** out, const std::string& text) {
    *out = AllocPluginText(text);
    return *out ? S_OK : E_UNEXPECTED;
}
} // namespace

int32_t TOCAppFrameClient::GetAppName(char16_t** Name) {
    if (!Name) return E_POINTER;
    *Name = nullptr;
    return Safe([&] { return GiveText(Name, ExpandMacros("$(AppName)")); });
}

int32_t TOCAppFrameClient::GetRegistryKey(char16_t** Key) {
    if (!Key) return E_POINTER;
    *Key = nullptr;
    return Safe([&] { return GiveText(Key, ExpandMacros("$(SysRegistryKey)")); });
}

int32_t TOCAppFrameClient::GetActiveFormHandle(void** Window) {
    if (!Window) return E_POINTER;
    *Window = nullptr;
    return Safe([&] {
        // activeWindow needs a QApplication; under a plain QCoreApplication the cast gives null
        // and the plug-in gets E_FAIL.
        QWidget* w = qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::activeWindow()
                                                                               : nullptr;
        if (!w) return E_FAIL;
        *Window = w;
        return S_OK;
    });
}

int32_t TOCAppFrameClient::ExpandMacro(const char16_t* Text, char16_t** Result) {
    if (!Result) return E_POINTER;
    *Result = nullptr;
    // A null Text is expanded as empty text.
    return Safe([&] { return GiveText(Result, ExpandMacros(PluginTextToUtf8(Text))); });
}

std::string PluginFolder() {
    // No separator is added, so the macro's value has to end with one.
    return ExpandMacros("$(exeDir)Plugins");
}

} // namespace pemtrix
