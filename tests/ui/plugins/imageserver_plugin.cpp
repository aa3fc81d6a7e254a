// A test plug-in of image servers that hand over pictures: one writes a 300 x 200 bitmap, one has
// no picture, one writes a bitmap header of 60000 x 60000 pixels without the pixels, and one fails.
#include "framework/UImageServer.h"
#include "tests/framework/plugins/PluginKit.h"

#include <vector>

using namespace testplugin;

namespace {

// Serves four image servers through one COM entry point, each a different case for the program
// that reads them. DllGetClassObject turns a class ID into its index in kServers, and a factory
// built on that index creates a TImageServer whose Kind decides its answers. A client asks
// IsImageAvailable first, then has WriteImage push the bytes of a bitmap built in memory into its
// stream.
constexpr TGUID CLSID_Picture = MakeGUID("{D4000000-0000-4000-8000-000000000001}");
constexpr TGUID CLSID_Nothing = MakeGUID("{D4000000-0000-4000-8000-000000000002}");
constexpr TGUID CLSID_Huge = MakeGUID("{D4000000-0000-4000-8000-000000000003}");
constexpr TGUID CLSID_Failing = MakeGUID("{D4000000-0000-4000-8000-000000000004}");

// The position in this table is the server's Kind: 0 picture, 1 nothing, 2 huge, 3 failing.
// Reordering the entries changes what each class ID does, and a new entry also needs the 4 in
// DllGetClassObject raised in both places.
const TServerEntry kServers[] = {
    {CLSID_Picture, CATID_ImageServer, u"テスト画像"},
    {CLSID_Nothing, CATID_ImageServer, u"画像なし"},
    {CLSID_Huge, CATID_ImageServer, u"巨大画像"},
    {CLSID_Failing, CATID_ImageServer, u"失敗"},
};

// Appends the low n bytes of x, lowest first, as bitmap headers want them: Put(v, 54, 4) adds 54,
// 0, 0, 0.
void Put(std::vector<uint8_t>& v, uint32_t x, int n) {
    for (int i = 0; i < n; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// A 24-bit bottom-up bitmap file; with Pixels false only its headers.
std::vector<uint8_t> Bitmap(int W, int H, bool Pixels) {
    // Rows are padded to a multiple of 4 bytes: a width of 300 gives 900 and needs no padding, a
    // width of 301 gives 903 and becomes 904.
    const uint32_t stride = (uint32_t(W) * 3 + 3) & ~3u;
    std::vector<uint8_t> v;
    v.push_back('B');
    v.push_back('M');
    Put(v, 54 + stride * uint32_t(H), 4);
    Put(v, 0, 4);
    Put(v, 54, 4);
    Put(v, 40, 4);
    Put(v, uint32_t(W), 4);
    Put(v, uint32_t(H), 4);
    Put(v, 1, 2);
    Put(v, 24, 2);
    Put(v, 0, 4);
    Put(v, stride * uint32_t(H), 4);
    Put(v, 2835, 4);
    Put(v, 2835, 4);
    Put(v, 0, 4);
    Put(v, 0, 4);
    // Bytes go blue, green, red, so setting the third of each pixel gives solid red; the padding
    // stays zero.
    if (Pixels)
        for (int y = 0; y < H; ++y)
            for (uint32_t x = 0; x < stride; ++x)
                v.push_back(x < uint32_t(W) * 3 && x % 3 == 2 ? 0xFF : 0x00);
    return v;
}

class TImageServer : public IOCImageServer, public TCounted<TImageServer> {
public:
    explicit TImageServer(int Kind) : Kind(Kind) {}
    virtual ~TImageServer() = default;
    int32_t QueryInterface(const TGUID& iid, void** obj) override {
        // The three interfaces share one pointer, cast to the interface before it becomes void*
        // because the class has two bases.
        if (Same(iid, IInterface::IID) || Same(iid, IOCPluginObject::IID) || Same(iid, IOCImageServer::IID)) {
            *obj = static_cast<IOCImageServer*>(this);
            AddRefImpl();
            return S_OK;
        }
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    int32_t _AddRef() override { return AddRefImpl(); }
    int32_t _Release() override { return ReleaseImpl(); }
    int32_t SetClient(IOCClientV1* Client) override { return Client ? S_OK : E_POINTER; }
    int32_t Reserved() override { return S_OK; }
    int32_t IsImageAvailable(int32_t* Available) override {
        // Fails before the output is touched, so the caller's value stays as it was.
        if (Kind == 3) return E_FAIL;
        *Available = Kind == 1 ? 0 : 1;
        return S_OK;
    }
    int32_t WriteImage(IOCStreamWriter* Stream) override {
        // Kinds 1 and 3 are turned down only in IsImageAvailable; called here, they would write
        // the small picture too.
        const std::vector<uint8_t> bytes = Kind == 2 ? Bitmap(60000, 60000, false) : Bitmap(300, 200, true);
        // In pieces, as a server writing from its own buffers does.
        for (size_t at = 0; at < bytes.size(); at += 4096) {
            // The 180054 bytes of the small picture go out as 43 full pieces and one of 3926; the
            // huge one is a single piece of 54.
            const int32_t n = int32_t(std::min<size_t>(4096, bytes.size() - at));
            int32_t written = 0;
            const int32_t r = Stream->Write(bytes.data() + at, n, &written);
            if (r < 0) return r;
            if (written != n) return E_FAIL;
        }
        return S_OK;
    }

private:
    int Kind;
};

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t DllGetClassObject(const TGUID* clsid,
                                                                            const TGUID* iid, void** obj) {
    *obj = nullptr;
    IClassFactory* f = nullptr;
    if (Same(*clsid, CLSID_ServerEnumerator)) {
        auto make = [] {
            return static_cast<IInterface*>(static_cast<IOCServerEnumerator*>(new TEnumerator<kServers, 4>));
        };
        f = new TFactory<decltype(make)>(make);
    } else {
        int kind = -1;
        for (int i = 0; i < 4; ++i)
            if (Same(kServers[i].CLSID, *clsid)) kind = i;
        if (kind < 0) return CLASS_E_CLASSNOTAVAILABLE;
        auto make = [kind] {
            return static_cast<IInterface*>(static_cast<IOCImageServer*>(new TImageServer(kind)));
        };
        f = new TFactory<decltype(make)>(make);
    }
    // Holds the factory during the query, so that the release below leaves just the reference
    // handed to the caller, or none if the query failed.
    f->_AddRef();
    const int32_t r = f->QueryInterface(*iid, obj);
    f->_Release();
    return r;
}
