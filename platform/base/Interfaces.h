// Interfaces identified by GUID, with reference counting.
#pragma once
#include "platform/base/Object.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pemtrix {

struct TGUID {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    uint8_t D4[8] = {};

    // From "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits in either case); raises
    // EConvertError for anything else.
    static TGUID FromString(std::string_view s);
    static constexpr bool TryFromString(std::string_view s, TGUID& guid);
    // Upper-case, braced.
    std::string ToString() const;
    bool IsNull() const;
    friend bool operator==(const TGUID& a, const TGUID& b);
    friend bool operator<(const TGUID& a, const TGUID& b);
    // The 16 bytes as stored by the platform (D1..D3 little-endian, then D4).
    void ToBytes(uint8_t out[16]) const;
    static TGUID FromBytes(const uint8_t in[16]);
};

constexpr bool TGUID::TryFromString(std::string_view s, TGUID& guid) {
    if (s.size() != 38 || s[0] != '{' || s[37] != '}' || s[9] != '-' || s[14] != '-' || s[19] != '-' ||
        s[24] != '-')
        return false;
    auto hex = [](char c) -> int {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    uint8_t bytes[16] = {};
    int b = 0;
    for (size_t i = 1; i < 37;) {
        if (s[i] == '-') {
            ++i;
            continue;
        }
        int hi = hex(s[i]), lo = hex(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[b++] = uint8_t(hi << 4 | lo);
        i += 2;
    }
    TGUID g;
    g.D1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    g.D2 = uint16_t(bytes[4] << 8 | bytes[5]);
    g.D3 = uint16_t(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) g.D4[i] = bytes[8 + i];
    guid = g;
    return true;
}

// For constants: `static constexpr TGUID IID = MakeGUID("{...}");` (a bad string does not compile).
consteval TGUID MakeGUID(std::string_view s) {
    TGUID g;
    if (!TGUID::TryFromString(s, g)) throw "invalid GUID";
    return g;
}

constexpr TGUID GUID_NULL{};

// A new random (version 4) GUID.
TGUID CreateGUID();
std::string GUIDToString(const TGUID& guid);
TGUID StringToGUID(std::string_view s);
bool IsEqualGUID(const TGUID& a, const TGUID& b);

constexpr int32_t S_OK = 0;
constexpr int32_t E_NOINTERFACE = static_cast<int32_t>(0x80004002u);
constexpr int32_t E_POINTER = static_cast<int32_t>(0x80004003u);

class IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{00000000-0000-0000-C000-000000000046}");
    // S_OK and an added reference in *obj when the interface is supported, else E_NOINTERFACE.
    virtual int32_t QueryInterface(const TGUID& iid, void** obj) = 0;
    virtual int32_t _AddRef() = 0;
    virtual int32_t _Release() = 0;

protected:
    ~IInterface() = default;
};
using IUnknown = IInterface;

// Reference counted: starts at zero and destroys itself when the count returns to zero. An owner
// that manages the lifetime itself switches counting off with SetRefCounting(false): the count
// still moves but never destroys the object.
class TInterfacedObject : public TObject, public IInterface {
public:
    int32_t QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override;
    int32_t _Release() override;
    int32_t RefCount() const { return fRefCount.load(); }
    bool RefCounting() const { return fRefCounting; }
    // The interface pointer for iid without touching the reference count, or nullptr.
    void* FindInterface(const TGUID& iid) { return GetInterface(iid); }
    void SetRefCounting(bool on) { fRefCounting = on; }

protected:
    // Answers for IInterface; subclasses add their interfaces and call the base for the rest.
    virtual void* GetInterface(const TGUID& iid);

private:
    std::atomic<int32_t> fRefCount{0};
    bool fRefCounting = true;
};

// True (and an added reference in *obj when obj is given) when the object supports iid. Asking a
// TObject without obj leaves its count alone, so a fresh object is not destroyed by the question.
bool Supports(IInterface* instance, const TGUID& iid, void** obj = nullptr);
bool Supports(TObject* object, const TGUID& iid, void** obj = nullptr);

// Holds one reference to an interface, as interface variables do.
template <class I> class TInterfacePtr {
public:
    TInterfacePtr() = default;
    TInterfacePtr(I* p) : fPtr(p) {
        if (fPtr) fPtr->_AddRef();
    }
    TInterfacePtr(const TInterfacePtr& o) : TInterfacePtr(o.fPtr) {}
    TInterfacePtr(TInterfacePtr&& o) noexcept : fPtr(o.fPtr) { o.fPtr = nullptr; }
    ~TInterfacePtr() { Reset(); }
    TInterfacePtr& operator=(TInterfacePtr o) noexcept {
        std::swap(fPtr, o.fPtr);
        return *this;
    }
    void Reset() {
        if (fPtr) {
            I* p = fPtr;
            fPtr = nullptr;
            p->_Release();
        }
    }
    // Takes over a reference that QueryInterface has already added.
    static TInterfacePtr Adopt(I* p) {
        TInterfacePtr r;
        r.fPtr = p;
        return r;
    }
    I* Get() const { return fPtr; }
    I* operator->() const { return fPtr; }
    I& operator*() const { return *fPtr; }
    explicit operator bool() const { return fPtr != nullptr; }

private:
    I* fPtr = nullptr;
};

} // namespace pemtrix

template <> struct std::hash<pemtrix::TGUID> { size_t operator()(const pemtrix::TGUID& g) const noexcept; };
