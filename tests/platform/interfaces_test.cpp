/*
 * Exercises interface identifiers, reference counting and interface queries on one small class
 * that offers IGreeter but not ICounter. Queries pass through TInterfacedObject to
 * TGreeter::GetInterface, which adds its own interface and leaves the rest to the base. The
 * destructor counts in gDestroyed, which each test using it sets to 0 first, so the tests can see
 * when an object really goes.
 */
#include "platform/base/Interfaces.h"
#include "platform/base/SysUtils.h"

#include <gtest/gtest.h>
#include <set>
#include <unordered_set>

using namespace pemtrix;

namespace {

class IGreeter : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{6A1F0C22-93B4-4D2E-8F11-0A9B3C5D7E01}");
    virtual std::string Greet() = 0;

protected:
    // Protected and not virtual, so nobody can delete an object through the interface pointer; its
    // life is ended through _Release or by its owner.
    ~IGreeter() = default;
};

class ICounter : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{6A1F0C22-93B4-4D2E-8F11-0A9B3C5D7E02}");
    virtual int Next() = 0;

protected:
    ~ICounter() = default;
};

// A global, since the object it reports on is already gone when the tests look.
int gDestroyed = 0;

class TGreeter : public TInterfacedObject, public IGreeter {
public:
    ~TGreeter() override { ++gDestroyed; }
    std::string Greet() override { return "hello"; }
    // IGreeter brings these three methods a second time beside those of TInterfacedObject.
    // Overriding them once here sends calls through either base to the same count.
    int32_t QueryInterface(const TGUID& iid, void** obj) override {
        return TInterfacedObject::QueryInterface(iid, obj);
    }
    int32_t _AddRef() override { return TInterfacedObject::_AddRef(); }
    int32_t _Release() override { return TInterfacedObject::_Release(); }

protected:
    void* GetInterface(const TGUID& iid) override {
        // The cast matters because the result travels as void*: the caller turns it back into an
        // IGreeter*, so it must point at that base and not at the start of the object.
        if (iid == IGreeter::IID) return static_cast<IGreeter*>(this);
        return TInterfacedObject::GetInterface(iid);
    }
};

} // namespace

TEST(GUID, ParseFormatCompare) {
    const char* text = "{6A1F0C22-93B4-4D2E-8F11-0A9B3C5D7E01}";
    TGUID g = TGUID::FromString("{6a1f0c22-93b4-4d2e-8f11-0a9b3c5d7e01}");
    EXPECT_EQ(g, IGreeter::IID);
    EXPECT_EQ(g.ToString(), text);
    EXPECT_EQ(g.D1, 0x6A1F0C22u);
    EXPECT_EQ(g.D2, 0x93B4);
    EXPECT_EQ(g.D4[0], 0x8F);
    EXPECT_EQ(g.D4[7], 0x01);
    uint8_t bytes[16];
    g.ToBytes(bytes);
    // D1 is 6A1F0C22, so its lowest byte 22 comes first, while D4 is a plain byte array and keeps
    // its order.
    EXPECT_EQ(bytes[0], 0x22); // little-endian first field
    EXPECT_EQ(bytes[8], 0x8F);
    EXPECT_EQ(TGUID::FromBytes(bytes), g);
    EXPECT_LT(IGreeter::IID, ICounter::IID);
    EXPECT_NE(std::hash<TGUID>()(IGreeter::IID), std::hash<TGUID>()(ICounter::IID));
    // In turn: empty, no braces, one digit short, an underscore for a dash, and a letter that is
    // no hex digit.
    for (const char* bad :
         {"", "6A1F0C22-93B4-4D2E-8F11-0A9B3C5D7E01", "{6A1F0C22-93B4-4D2E-8F11-0A9B3C5D7E0}",
          "{6A1F0C22_93B4-4D2E-8F11-0A9B3C5D7E01}", "{6A1F0C22-93B4-4D2E-8F11-0A9B3C5D7EG1}"}) {
        TGUID out;
        EXPECT_FALSE(TGUID::TryFromString(bad, out)) << bad;
        EXPECT_THROW(TGUID::FromString(bad), EConvertError) << bad;
    }
    EXPECT_TRUE(GUID_NULL.IsNull());
}

TEST(GUID, CreatedGuidsAreRandomVersion4) {
    std::unordered_set<TGUID> seen;
    for (int i = 0; i < 1000; ++i) {
        TGUID g = CreateGUID();
        // The top four bits of D3 hold the version, and the top two bits of D4[0] must be binary
        // 10.
        EXPECT_EQ(g.D3 >> 12, 4);
        EXPECT_EQ(g.D4[0] & 0xC0, 0x80);
        EXPECT_TRUE(seen.insert(g).second);
        EXPECT_EQ(TGUID::FromString(g.ToString()), g);
    }
}

TEST(Interfaces, ReferenceCountingAndQuery) {
    gDestroyed = 0;
    auto* obj = new TGreeter;
    {
        TInterfacePtr<IGreeter> a(static_cast<IGreeter*>(obj));
        EXPECT_EQ(obj->RefCount(), 1);
        void* p = nullptr;
        ASSERT_TRUE(Supports(a.Get(), IGreeter::IID, &p));
        // Supports has already added a reference for p. Adopt takes it over without adding
        // another, so the count is 2 and not 3.
        auto b = TInterfacePtr<IGreeter>::Adopt(static_cast<IGreeter*>(p));
        EXPECT_EQ(obj->RefCount(), 2);
        EXPECT_EQ(b->Greet(), "hello");
        EXPECT_FALSE(Supports(a.Get(), ICounter::IID, &p));
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(obj->QueryInterface(ICounter::IID, &p), E_NOINTERFACE);
        EXPECT_TRUE(Supports(a.Get(), IInterface::IID));
        EXPECT_EQ(obj->RefCount(), 2);
    }
    EXPECT_EQ(gDestroyed, 1); // destroyed when the last reference went
}

TEST(Interfaces, AskingAFreshObjectDoesNotDestroyIt) {
    gDestroyed = 0;
    TGreeter* obj = new TGreeter;
    // The count is still 0, so taking and dropping a reference in the usual way would bring it
    // back to 0 and delete the object.
    EXPECT_TRUE(Supports(static_cast<TObject*>(static_cast<TInterfacedObject*>(obj)), IGreeter::IID));
    EXPECT_FALSE(Supports(static_cast<TObject*>(static_cast<TInterfacedObject*>(obj)), ICounter::IID));
    EXPECT_EQ(gDestroyed, 0);
    EXPECT_EQ(obj->RefCount(), 0);
    // No interface pointer ever held it, so the test has to free it.
    delete obj;
}

TEST(Interfaces, OwnerCanSwitchCountingOff) {
    gDestroyed = 0;
    {
        TGreeter owned;
        // Must come before the first interface pointer: the object lives on the stack, and a count
        // falling to 0 would otherwise delete it. The count itself is still kept.
        owned.SetRefCounting(false);
        {
            TInterfacePtr<IGreeter> a(static_cast<IGreeter*>(&owned));
            EXPECT_EQ(owned.RefCount(), 1);
        }
        EXPECT_EQ(owned.RefCount(), 0);
        EXPECT_EQ(gDestroyed, 0);
    }
    EXPECT_EQ(gDestroyed, 1);
}
