// A small kit for the test plug-ins: a server table, the enumerator over it, a class factory and
// a server object that remembers what the host told it. Built into shared objects that the plug-in
// host tests load; nothing here links to the program.
#pragma once
#include "framework/UPluginHost.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace testplugin {

using namespace pemtrix;

// A static server table is turned into a plug-in library with COM-style interfaces. GetClassObject
// picks a factory for the requested class: one makes the enumerator that reads the table out to
// the host, the other makes a server object. The host passes itself to a server through SetClient,
// and the server keeps the two texts it obtains so that a test can fetch them with GetSeen.
// Reference counts start at zero, so whoever creates an object takes a reference before querying
// it and drops it afterwards.
inline bool Same(const TGUID& a, const TGUID& b) {
    return std::memcmp(&a, &b, sizeof(TGUID)) == 0;
}

// Answers what the host said when it was handed over: the application name and the expansion of
// "[$(AppName)]", as the object saw them.
class ITestProbe : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{5A0C2B19-3C5E-4B0E-9B6A-0E1F2A3B4C5D}");
    virtual int32_t GetSeen(char16_t** AppName, char16_t** Expanded) = 0;

protected:
    // Protected and not virtual: nobody can delete through this interface, so lifetime is left to
    // _Release.
    ~ITestProbe() = default;
};

// A table of these is a template argument, so it needs static storage. Name is only pointed to
// here and is copied when it is handed out.
struct TServerEntry {
    TGUID CLSID;
    TGUID Category;
    const char16_t* Name;
};

// Copies with malloc, so the receiver frees the result with free. A null source gives an empty
// string of just the terminator, not a null pointer.
inline char16_t* Dup(const char16_t* s) {
    size_t n = 0;
    while (s && s[n]) ++n;
    auto* out = static_cast<char16_t*>(std::malloc((n + 1) * sizeof(char16_t)));
    if (n) std::memcpy(out, s, n * sizeof(char16_t));
    out[n] = u'\0';
    return out;
}

// The derived class passes itself as Self, so the last release deletes the complete object without
// needing a virtual destructor here.
template <class Self> class TCounted {
public:
    int32_t AddRefImpl() { return ++Refs; }
    int32_t ReleaseImpl() {
        // The new count is kept in a local because the member is gone after the delete.
        int32_t r = --Refs;
        if (r == 0) delete static_cast<Self*>(this);
        return r;
    }

private:
    std::atomic<int32_t> Refs{0};
};

class TServerObject : public IOCPluginObject, public ITestProbe, public TCounted<TServerObject> {
public:
    virtual ~TServerObject() {
        std::free(AppName);
        std::free(Expanded);
    }
    int32_t QueryInterface(const TGUID& iid, void** obj) override {
        // Both interfaces derive from IInterface, so the object holds two such bases. IInterface
        // is answered through IOCPluginObject every time, which gives one stable identity, and the
        // casts choose the right base before the pointer becomes void*.
        if (Same(iid, IInterface::IID) || Same(iid, IOCPluginObject::IID))
            *obj = static_cast<IOCPluginObject*>(this);
        else if (Same(iid, ITestProbe::IID))
            *obj = static_cast<ITestProbe*>(this);
        else {
            *obj = nullptr;
            return E_NOINTERFACE;
        }
        AddRefImpl();
        return S_OK;
    }
    int32_t _AddRef() override { return AddRefImpl(); }
    int32_t _Release() override { return ReleaseImpl(); }
    // Only the texts are kept, not the client, so no reference to the host is held. A negative
    // code from either call makes the whole call fail.
    int32_t SetClient(IOCClientV1* Client) override {
        if (!Client) return E_POINTER;
        if (Client->GetAppName(&AppName) < 0) return E_FAIL;
        return Client->ExpandMacro(u"[$(AppName)]", &Expanded) < 0 ? E_FAIL : S_OK;
    }
    int32_t Reserved() override { return S_OK; }
    // Hands out fresh copies that the caller frees, while the object's own texts last until its
    // destructor.
    int32_t GetSeen(char16_t** a, char16_t** e) override {
        *a = Dup(AppName);
        *e = Dup(Expanded);
        return S_OK;
    }

private:
    char16_t* AppName = nullptr;
    char16_t* Expanded = nullptr;
};

// Table and count are template arguments, so an enumerator stores nothing but its reference count.
template <const TServerEntry* Table, int Count>
class TEnumerator : public IOCServerEnumerator, public TCounted<TEnumerator<Table, Count>> {
public:
    virtual ~TEnumerator() = default;
    int32_t QueryInterface(const TGUID& iid, void** obj) override {
        if (Same(iid, IInterface::IID) || Same(iid, IOCPluginObject::IID) ||
            Same(iid, IOCServerEnumerator::IID)) {
            *obj = static_cast<IOCServerEnumerator*>(this);
            this->AddRefImpl();
            return S_OK;
        }
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    int32_t _AddRef() override { return this->AddRefImpl(); }
    int32_t _Release() override { return this->ReleaseImpl(); }
    int32_t SetClient(IOCClientV1* Client) override { return Client ? S_OK : E_POINTER; }
    int32_t Reserved() override { return S_OK; }
    int32_t GetCount(int32_t* n) override {
        *n = Count;
        return S_OK;
    }
    int32_t GetCLSID(int32_t i, TGUID* g) override { return Get(i, g, &TServerEntry::CLSID); }
    int32_t GetCategory(int32_t i, TGUID* g) override { return Get(i, g, &TServerEntry::Category); }
    int32_t GetName(int32_t i, char16_t** name) override {
        if (i < 0 || i >= Count) return E_FAIL;
        *name = Dup(Table[i].Name);
        return S_OK;
    }

private:
    // One bounds check serves both identifiers, with the member pointer choosing the field. An
    // index outside 0 to Count - 1 fails and leaves the output untouched.
    int32_t Get(int32_t i, TGUID* g, TGUID TServerEntry::*field) {
        if (i < 0 || i >= Count) return E_FAIL;
        *g = Table[i].*field;
        return S_OK;
    }
};

template <class Make> class TFactory : public IClassFactory, public TCounted<TFactory<Make>> {
public:
    explicit TFactory(Make make) : MakeObject(make) {}
    virtual ~TFactory() = default;
    int32_t QueryInterface(const TGUID& iid, void** obj) override {
        if (Same(iid, IInterface::IID) || Same(iid, IClassFactory::IID)) {
            *obj = static_cast<IClassFactory*>(this);
            this->AddRefImpl();
            return S_OK;
        }
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    int32_t _AddRef() override { return this->AddRefImpl(); }
    int32_t _Release() override { return this->ReleaseImpl(); }
    int32_t CreateInstance(IInterface* outer, const TGUID& iid, void** obj) override {
        *obj = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        IInterface* o = MakeObject();
        // The count goes from 0 to 1 here and to 2 if the query succeeds, and the release leaves
        // the caller's one. If the query fails, the release brings it to 0 and deletes the object.
        o->_AddRef();
        const int32_t r = o->QueryInterface(iid, obj);
        o->_Release();
        return r;
    }
    int32_t LockServer(int32_t) override { return S_OK; }

private:
    Make MakeObject;
};

// The entry for a library with the given server table.
template <const TServerEntry* Table, int Count>
int32_t GetClassObject(const TGUID* clsid, const TGUID* iid, void** obj) {
    *obj = nullptr;
    IClassFactory* f = nullptr;
    if (Same(*clsid, CLSID_ServerEnumerator)) {
        auto make = [] {
            return static_cast<IInterface*>(static_cast<IOCServerEnumerator*>(new TEnumerator<Table, Count>));
        };
        f = new TFactory<decltype(make)>(make);
    } else {
        bool known = false;
        for (int i = 0; i < Count; ++i) known = known || Same(Table[i].CLSID, *clsid);
        // An unlisted class is refused before any factory exists, so there is nothing to release.
        if (!known) return CLASS_E_CLASSNOTAVAILABLE;
        // The inner cast is needed because a direct conversion to IInterface would be ambiguous
        // between the two bases.
        auto make = [] { return static_cast<IInterface*>(static_cast<IOCPluginObject*>(new TServerObject)); };
        f = new TFactory<decltype(make)>(make);
    }
    // The same temporary reference as in CreateInstance: a factory without the requested interface
    // is deleted by the release below.
    f->_AddRef();
    const int32_t r = f->QueryInterface(*iid, obj);
    f->_Release();
    return r;
}

// Class identifiers the tests check for.
constexpr TGUID CLSID_ScanA = MakeGUID("{A1000000-0000-4000-8000-000000000001}");
constexpr TGUID CLSID_ScanB = MakeGUID("{A1000000-0000-4000-8000-000000000002}");
constexpr TGUID CLSID_Shared = MakeGUID("{B2000000-0000-4000-8000-000000000003}");
constexpr TGUID CLSID_Listed = MakeGUID("{C3000000-0000-4000-8000-000000000004}"); // listed, never made

} // namespace testplugin
