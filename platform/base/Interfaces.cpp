/*
 * Converts GUIDs between text, fields and bytes, and lets objects be asked for an interface by
 * GUID. A query runs from Supports through QueryInterface to the virtual GetInterface, which finds
 * the pointer without touching the count; QueryInterface then adds the reference that its caller
 * must release. The count starts at zero, so the release that brings it back there destroys the
 * object unless counting is switched off.
 */
#include "platform/base/Interfaces.h"
#include "platform/base/SysUtils.h"

#include <cstring>
#include <random>

namespace pemtrix {

TGUID TGUID::FromString(std::string_view s) {
    TGUID g;
    if (!TryFromString(s, g)) throw EConvertError("'" + std::string(s) + "' is not a valid GUID value");
    return g;
}

std::string TGUID::ToString() const {
    std::string s =
        "{" + IntToHex(D1, 8) + "-" + IntToHex(uint32_t(D2), 4) + "-" + IntToHex(uint32_t(D3), 4) + "-";
    for (int i = 0; i < 8; ++i) {
        if (i == 2) s += '-';
        s += IntToHex(uint32_t(D4[i]), 2);
    }
    return s + "}";
}

bool TGUID::IsNull() const {
    return *this == GUID_NULL;
}

bool operator==(const TGUID& a, const TGUID& b) {
    return a.D1 == b.D1 && a.D2 == b.D2 && a.D3 == b.D3 && std::memcmp(a.D4, b.D4, 8) == 0;
}

bool operator<(const TGUID& a, const TGUID& b) {
    // Compares D1 to D3 as numbers and D4 byte by byte, which is also the order of the ToString
    // texts.
    if (a.D1 != b.D1) return a.D1 < b.D1;
    if (a.D2 != b.D2) return a.D2 < b.D2;
    if (a.D3 != b.D3) return a.D3 < b.D3;
    return std::memcmp(a.D4, b.D4, 8) < 0;
}

void TGUID::ToBytes(uint8_t out[16]) const {
    // Shifting makes the layout independent of the host's byte order: D1 0x00112233 is stored as
    // 33 22 11 00.
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(D1 >> (8 * i));
    out[4] = uint8_t(D2);
    out[5] = uint8_t(D2 >> 8);
    out[6] = uint8_t(D3);
    out[7] = uint8_t(D3 >> 8);
    std::memcpy(out + 8, D4, 8);
}

TGUID TGUID::FromBytes(const uint8_t in[16]) {
    TGUID g;
    g.D1 = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
    g.D2 = uint16_t(in[4] | in[5] << 8);
    g.D3 = uint16_t(in[6] | in[7] << 8);
    std::memcpy(g.D4, in + 8, 8);
    return g;
}

TGUID CreateGUID() {
    // Each thread seeds its own generator on its first call, so concurrent calls share no
    // generator state.
    static thread_local std::mt19937_64 gen([] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
        return std::mt19937_64(seq);
    }());
    uint8_t b[16];
    uint64_t r1 = gen(), r2 = gen();
    std::memcpy(b, &r1, 8);
    std::memcpy(b + 8, &r2, 8);
    TGUID g = TGUID::FromBytes(b);
    // The top four bits are replaced, so 0xABCD becomes 0x4BCD; below, D4[0] ends up in
    // 0x80..0xBF.
    g.D3 = uint16_t((g.D3 & 0x0FFF) | 0x4000);  // version 4
    g.D4[0] = uint8_t((g.D4[0] & 0x3F) | 0x80); // RFC 4122 variant
    return g;
}

std::string GUIDToString(const TGUID& guid) {
    return guid.ToString();
}
TGUID StringToGUID(std::string_view s) {
    return TGUID::FromString(s);
}
bool IsEqualGUID(const TGUID& a, const TGUID& b) {
    return a == b;
}

void* TInterfacedObject::GetInterface(const TGUID& iid) {
    // The cast gives the address of the IInterface part, which can differ from that of the whole
    // object; a bare this stored in a void* would be misread as an interface pointer.
    if (iid == IInterface::IID) return static_cast<IInterface*>(this);
    return nullptr;
}

int32_t TInterfacedObject::QueryInterface(const TGUID& iid, void** obj) {
    if (!obj) return E_POINTER;
    void* p = GetInterface(iid);
    *obj = p;
    if (!p) return E_NOINTERFACE;
    _AddRef();
    return S_OK;
}

int32_t TInterfacedObject::_AddRef() {
    return ++fRefCount;
}

int32_t TInterfacedObject::_Release() {
    // The new count is kept in a local because the object may be gone by the time it is returned.
    int32_t n = --fRefCount;
    if (n == 0 && fRefCounting) delete this;
    return n;
}

bool Supports(IInterface* instance, const TGUID& iid, void** obj) {
    if (!instance) {
        if (obj) *obj = nullptr;
        return false;
    }
    void* p = nullptr;
    bool ok = instance->QueryInterface(iid, &p) == S_OK && p;
    if (ok && !obj) instance->_Release(); // the caller only asks: give the reference back
    if (obj) *obj = ok ? p : nullptr;
    return ok;
}

bool Supports(TObject* object, const TGUID& iid, void** obj) {
    if (!obj) {
        // Going through QueryInterface and _Release would move a fresh object's count 0, 1, 0 and
        // so destroy it.
        if (auto* io = dynamic_cast<TInterfacedObject*>(object)) return io->FindInterface(iid) != nullptr;
    }
    // A null object, or one without IInterface, becomes a null pointer here, for which the other
    // overload clears *obj and returns false.
    return Supports(dynamic_cast<IInterface*>(object), iid, obj);
}

} // namespace pemtrix

size_t std::hash<pemtrix::TGUID>::operator()(const pemtrix::TGUID& g) const noexcept {
    uint8_t b[16];
    g.ToBytes(b);
    uint64_t h = 1469598103934665603ull;
    for (uint8_t c : b) h = (h ^ c) * 1099511628211ull;
    return size_t(h);
}
