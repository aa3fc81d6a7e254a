#include "ui/FImageImport.h"

#include "document/UDOAction.h"
#include "document/UDOFunc.h"
#include "document/UDSNotifyCatcher.h"
#include "document/UDrawSite.h"
#include "document/objects/ULOImage.h"
#include "framework/DMain.h"
#include "framework/UImageServer.h"
#include "imaging/UMaskedImage.h"
#include "imaging/UMiscPictureUtils.h"
#include "imaging/UPictureEX.h"
#include "platform/storage/CompoundFileError.h"

#include <QBuffer>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

namespace pemtrix {

namespace {

void Check(int32_t Code, const char* What) {
    if (Code < 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", static_cast<uint32_t>(Code));
        throw EOleSysError(Code, std::string("OLE error ") + hex + ": " + What);
    }
}

// The stream the server writes into: bytes in memory up to the bound.
class TByteWriter final : public TInterfacedObject, public IOCStreamWriter {
public:
    TByteWriter() { SetRefCounting(false); }
    int32_t QueryInterface(const TGUID& iid, void** obj) override {
        return TInterfacedObject::QueryInterface(iid, obj);
    }
    int32_t _AddRef() override { return TInterfacedObject::_AddRef(); }
    int32_t _Release() override { return TInterfacedObject::_Release(); }
    int32_t Write(const void* Data, int32_t Count, int32_t* Written) override {
        if (Written) *Written = 0;
        if (Count < 0 || (Count > 0 && !Data)) return E_POINTER;
        if (Bytes.size() + int64_t(Count) > MaxImportedImageBytes) return E_FAIL;
        Bytes.append(static_cast<const char*>(Data), Count);
        if (Written) *Written = Count;
        return S_OK;
    }
    QByteArray Bytes;

protected:
    void* GetInterface(const TGUID& iid) override {
        if (iid == IOCStreamWriter::IID) return static_cast<IOCStreamWriter*>(this);
        return TInterfacedObject::GetInterface(iid);
    }
};

// The bitmap the server wrote, decoded within the pixel budget; empty when it is no bitmap.
QImage DecodeBitmap(const QByteArray& Bytes) {
    QBuffer buffer;
    buffer.setData(Bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "BMP");
    const QSize size = reader.size();
    if (!size.isValid() || int64_t(size.width()) * size.height() > kPictureFilePixelBudget) return {};
    return reader.read();
}

} // namespace

TframeImageImport::TframeImageImport(QWidget* Parent) : QWidget(Parent) {
    setObjectName("frameImageImport");
    FOwner = std::make_unique<TComponent>(nullptr);
    FCatcher = new TDSNotifyCatcher(FOwner.get());
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 2);
    l->addWidget(new QLabel(QString::fromUtf8("プラグイン名"), this));
    FList = new QComboBox(this);
    FList->setObjectName("ComboBox1");
    l->addWidget(FList);
    FButton = new QPushButton(QString::fromUtf8("取得"), this);
    FButton->setObjectName("btnImport");
    l->addWidget(FButton);
    connect(FButton, &QPushButton::clicked, this, [this] { Import(); });
    FCatcher->OnDrawSiteAttached = [this](TObject*) { FillList(); };
}

TframeImageImport::~TframeImageImport() {
    FCatcher->OnDrawSiteAttached = nullptr;
    FCatcher->SetDrawSite(nullptr);
}

void TframeImageImport::SetServerList(TPluginList* List) {
    FServers = List;
    FillList();
}

TPluginList* TframeImageImport::Servers() const {
    if (FServers) return FServers;
    return dataMain() ? dataMain()->ImageServerList() : nullptr;
}

void TframeImageImport::FillList() {
    FList->clear();
    if (TPluginList* servers = Servers())
        for (int i = 0; i < servers->GetCount(); ++i)
            FList->addItem(QString::fromStdString(servers->GetServerName(i)));
    if (FList->count() > 0) FList->setCurrentIndex(0);
    FButton->setEnabled(FList->count() > 0);
}

bool TframeImageImport::Import() {
    TDrawSite* site = FCatcher->DrawSite();
    TPluginList* servers = Servers();
    const int index = FList->currentIndex();
    if (!site || !servers || index < 0 || index >= servers->GetCount()) return false;
    TInterfacePtr<IOCClientV1> host(new TOCAppFrameClient);
    TInterfacePtr<IOCPluginObject> object = servers->CreateServer(index, host.Get());
    IOCImageServer* server = nullptr;
    Check(object->QueryInterface(IOCImageServer::IID, reinterpret_cast<void**>(&server)), "image server");
    TInterfacePtr<IOCImageServer> held(server);
    server->_Release(); // the holder keeps the one reference the query added
    int32_t available = 0;
    Check(server->IsImageAvailable(&available), "image availability");
    if (!available) return false;
    TByteWriter writer;
    Check(server->WriteImage(&writer), "image transfer");
    const QImage image = DecodeBitmap(writer.Bytes);
    if (image.isNull()) throw EOleSysError(E_FAIL, "イメージの読み込みに失敗しました");

    auto obj = std::make_unique<TLOImage>(site);
    TSafetyBitmap bitmap;
    bitmap.AssignImage(image.convertToFormat(QImage::Format_RGB888));
    obj->ImageData()->Picture()->SetGraphic(&bitmap);
    obj->SizeToPicture();
    FitObjectToSite(obj.get(), site);
    obj->SetCursor(crHandPoint);
    site->SelectAll(false);
    TLOImage* placed = obj.release();
    site->AddDrawObject(placed);
    auto record = std::make_unique<TDOAddAction>(placed);
    record->Caption = "インポート";
    UndoList().Add(std::move(record));
    placed->SetSelected(true);
    site->UpdatePivots();
    return true;
}

} // namespace pemtrix
