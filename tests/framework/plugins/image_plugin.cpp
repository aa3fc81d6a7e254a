// A test plug-in of image servers; it also lists one server of the second category.
#include "tests/framework/plugins/PluginKit.h"

using namespace testplugin;

static const TServerEntry kServers[] = {
    {CLSID_ScanA, CATID_ImageServer, u"スキャナー A"},
    {CLSID_Shared, CATID_SecondServer, u"共有サーバー"},
    {CLSID_ScanB, CATID_ImageServer, u"Scanner B"},
};

extern "C" __attribute__((visibility("default"))) int32_t DllGetClassObject(const TGUID* clsid,
                                                                            const TGUID* iid, void** obj) {
    return GetClassObject<kServers, 3>(clsid, iid, obj);
}
