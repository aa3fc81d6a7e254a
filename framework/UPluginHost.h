// The plug-in host: plug-ins are shared objects in the folder "$(exeDir)Plugins". Each exports
// one C entry, DllGetClassObject, that answers a class factory for a class identifier; the
// factory makes objects that take the host's IOCClientV1. Every library has an enumerator object
// that lists its servers with their class identifiers, category GUIDs and names.
//
// Interfaces are laid out as the virtual tables below, the three IInterface methods first. Text
// crosses the boundary as NUL-terminated UTF-16 allocated with malloc; whoever receives an out
// text frees it with free.
#pragma once
#include "platform/base/Interfaces.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pemtrix {

constexpr int32_t E_UNEXPECTED = static_cast<int32_t>(0x8000FFFFu);
constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005u);
constexpr int32_t CO_E_DLLNOTFOUND = static_cast<int32_t>(0x800401F8u);
constexpr int32_t CLASS_E_NOAGGREGATION = static_cast<int32_t>(0x80040110u);
constexpr int32_t CLASS_E_CLASSNOTAVAILABLE = static_cast<int32_t>(0x80040111u);

// Implemented by the host.
class IOCClientV1 : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{7BF0723E-2701-437A-B4CE-F65649F6838F}");
    virtual int32_t GetAppName(char16_t** Name) = 0;
    virtual int32_t GetRegistryKey(char16_t** Key) = 0;
    virtual int32_t GetActiveFormHandle(void** Window) = 0; // the active form's QWidget
    virtual int32_t ExpandMacro(const char16_t* Text, char16_t** Result) = 0;

protected:
    ~IOCClientV1() = default;
};

// Implemented by every object a plug-in library makes for the host.
class IOCPluginObject : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{EDA01AB8-6659-4DD4-9480-0D52D0665DF5}");
    virtual int32_t SetClient(IOCClientV1* Client) = 0;
    virtual int32_t Reserved() = 0; // not used by the host

protected:
    ~IOCPluginObject() = default;
};

// The enumerator of a library's servers; its class identifier is its interface identifier.
class IOCServerEnumerator : public IOCPluginObject {
public:
    static constexpr TGUID IID = MakeGUID("{94EC3A94-13A1-4FB0-BC23-89325ADC7876}");
    virtual int32_t GetCount(int32_t* Count) = 0;
    virtual int32_t GetCLSID(int32_t Index, TGUID* CLSID) = 0;
    virtual int32_t GetCategory(int32_t Index, TGUID* Category) = 0;
    virtual int32_t GetName(int32_t Index, char16_t** Name) = 0;

protected:
    ~IOCServerEnumerator() = default;
};
constexpr TGUID CLSID_ServerEnumerator = IOCServerEnumerator::IID;

class IClassFactory : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{00000001-0000-0000-C000-000000000046}");
    virtual int32_t CreateInstance(IInterface* Outer, const TGUID& IID, void** Object) = 0;
    virtual int32_t LockServer(int32_t Lock) = 0;

protected:
    ~IClassFactory() = default;
};

// The entry every plug-in library exports (extern "C").
using TDllGetClassObject = int32_t (*)(const TGUID* CLSID, const TGUID* IID, void** Object);
constexpr const char* kPluginEntryName = "DllGetClassObject";

// Server categories the program knows.
constexpr TGUID CATID_ImageServer = MakeGUID("{0D01349C-343D-490A-A363-64130FB91C83}");
constexpr TGUID CATID_SecondServer = MakeGUID("{07BEF9A3-18CD-4102-B55C-3228E2DC9123}");

struct TServerInfo {
    TGUID CLSID;
    TGUID Category;
    std::string Name; // UTF-8
    std::string LibraryPath;
};

// The servers of one category found in the plug-in libraries.
class TPluginList : public TObject {
public:
    explicit TPluginList(const TGUID& Category);
    ~TPluginList() override;

    // Every loadable plug-in library of the folder, in name order. Libraries that do not load
    // or have no enumerator are skipped with a warning; errors of a library that loaded (handing
    // over the host, reading its enumerator) raise EOleSysError.
    void ScanFolder(const std::string& Folder, IOCClientV1* Host);
    void AddLibrary(const std::string& LibraryPath, IOCClientV1* Host);
    void AddServers(const std::string& LibraryPath, IOCServerEnumerator* Enumerator);

    int GetCount() const { return static_cast<int>(Servers.size()); }
    const TServerInfo& Server(int Index) const; // EListError out of range
    std::string GetServerName(int Index) const { return Server(Index).Name; }
    const TGUID& Category() const { return FCategory; }
    // A new object of the server, given the host; EOleSysError for any failure code.
    TInterfacePtr<IOCPluginObject> CreateServer(int Index, IOCClientV1* Host);

private:
    std::vector<std::unique_ptr<TServerInfo>> Servers;
    TGUID FCategory;
};

// Loads the library (once per process; it stays loaded), asks its entry for the class factory of
// the class, makes an object answering IOCPluginObject and hands it the host. Answers the
// result code: CO_E_DLLNOTFOUND when the library does not load or lacks the entry, the code of
// the failing step otherwise. A failure to hand over the host raises EOleSysError.
int32_t CreatePluginObject(const std::string& LibraryPath, const TGUID& CLSID, IOCClientV1* Host,
                           TInterfacePtr<IOCPluginObject>& Object);

// The reason the last library failed to load, for messages.
std::string LastPluginLoadError();

// Whether a file may be loaded as a plug-in: a regular "*.so" file that only its owner (the user
// or the system) can write, in a folder that others cannot write.
bool IsLoadablePluginFile(const std::string& Path, std::string* Reason = nullptr);

// The host object handed to plug-ins.
class TOCAppFrameClient : public TInterfacedObject, public IOCClientV1 {
public:
    int32_t QueryInterface(const TGUID& iid, void** obj) override {
        return TInterfacedObject::QueryInterface(iid, obj);
    }
    int32_t _AddRef() override { return TInterfacedObject::_AddRef(); }
    int32_t _Release() override { return TInterfacedObject::_Release(); }

    int32_t GetAppName(char16_t** Name) override;
    int32_t GetRegistryKey(char16_t** Key) override;
    int32_t GetActiveFormHandle(void** Window) override;
    int32_t ExpandMacro(const char16_t* Text, char16_t** Result) override;

protected:
    void* GetInterface(const TGUID& iid) override;
};

// The folder "$(exeDir)Plugins" (macro names match without regard to case).
std::string PluginFolder();

// Out texts: a malloc'ed copy of UTF-8 text as UTF-16, and back (the input is not freed).
char16_t* AllocPluginText(const std::string& Utf8);
std::string PluginTextToUtf8(const char16_t* Text);

} // namespace pemtrix
