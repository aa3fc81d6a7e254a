// A test plug-in of the second category; it lists the same class as the image plug-in does, and
// one class that its factory cannot make.
#include "tests/framework/plugins/PluginKit.h"

using namespace testplugin;

static const TServerEntry kServers[] = {
    {CLSID_Shared, CATID_SecondServer, u"共有サーバー (2)"},
};

static const TServerEntry kListed[] = {
    {CLSID_Shared, CATID_SecondServer, u"共有サーバー (2)"},
    {CLSID_Listed, CATID_SecondServer, u"作れないサーバー"},
};

extern "C" __attribute__((visibility("default"))) int32_t DllGetClassObject(const TGUID* clsid,
                                                                            const TGUID* iid, void** obj) {
    // The enumerator lists both; only the first can be made.
    if (Same(*clsid, CLSID_ServerEnumerator)) return GetClassObject<kListed, 2>(clsid, iid, obj);
    return GetClassObject<kServers, 1>(clsid, iid, obj);
}
