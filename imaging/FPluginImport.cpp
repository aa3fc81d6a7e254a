/*
 * Runs image-server plug-ins and shows the bitmap they deliver. RunImageServer creates the chosen
 * server, lets it write its image into a bounded memory stream and decodes that into a temporary
 * bitmap before the caller's is touched. TfrmPluginImprt fills its combo box from a list set
 * explicitly or, without one, from the data module, and its button runs the entry shown. The
 * user's last choice is kept in a file-level variable that the pages share.
 */
#include "imaging/FPluginImport.h"

#include "framework/DMain.h"
#include "framework/UAppFrame.h"
#include "framework/UImageServer.h"
#include "framework/controls/UPanels.h"
#include "imaging/UMiscPictureUtils.h"
#include "platform/formats/Graphic.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DecodeControl.h"
#include "platform/storage/CompoundFileError.h"
#include "platform/streaming/Classes.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

namespace pemtrix {

namespace {

// Written when the user picks an entry. It may lie beyond the current list, so FillList checks it
// before use.
int GRememberedIndex = 0;

// Turns a negative result code into an exception; zero and positive codes pass as success. The
// cast to unsigned gives the usual eight hex digits, so -2147467259 reads 80004005.
void Check(int32_t Code, const char* What) {
    if (Code < 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", static_cast<uint32_t>(Code));
        throw EOleSysError(Code, std::string("OLE error ") + hex + ": " + What);
    }
}

// The host's side of the stream the server writes into: a memory stream it does not own, up to
// the bound.
class TStreamWriter final : public TInterfacedObject, public IOCStreamWriter {
public:
    // The writer lives on the stack in RunImageServer, so counting is switched off: a release by
    // the server must not delete it.
    explicit TStreamWriter(TMemoryStream* Stream) : FStream(Stream) { SetRefCounting(false); }
    int32_t QueryInterface(const TGUID& iid, void** obj) override {
        return TInterfacedObject::QueryInterface(iid, obj);
    }
    int32_t _AddRef() override { return TInterfacedObject::_AddRef(); }
    int32_t _Release() override { return TInterfacedObject::_Release(); }
    int32_t Write(const void* Data, int32_t Count, int32_t* Written) override {
        // Cleared first so that each refusal below reports zero bytes written.
        if (Written) *Written = 0;
        if (Count < 0 || (Count > 0 && !Data)) return E_POINTER;
        // The sum is taken in 64 bits so that a large Count cannot wrap. A write is taken whole or
        // refused whole: at 200 MiB another 56 MiB just fits, while 57 MiB fails and leaves the
        // stream as it was.
        if (FStream->Size() + int64_t(Count) > kMaxServerImageBytes) return E_FAIL;
        FStream->Write(Data, Count);
        if (Written) *Written = Count;
        return S_OK;
    }

protected:
    void* GetInterface(const TGUID& iid) override {
        if (iid == IOCStreamWriter::IID) return static_cast<IOCStreamWriter*>(this);
        return TInterfacedObject::GetInterface(iid);
    }

private:
    TMemoryStream* FStream;
};

} // namespace

bool RunImageServer(TPluginList* Servers, int Index, TBitmap* Into) {
    // Declared before Object, so this reference to the host is given up only after the one to the
    // server.
    TInterfacePtr<IOCClientV1> Host(new TOCAppFrameClient);
    TInterfacePtr<IOCPluginObject> Object = Servers->CreateServer(Index, Host.Get());
    IOCImageServer* Server = nullptr;
    if (Object->QueryInterface(IOCImageServer::IID, reinterpret_cast<void**>(&Server)) < 0 || !Server)
        return false;
    TInterfacePtr<IOCImageServer> Held(Server);
    Server->_Release(); // the holder keeps the one reference the query added
    // Starts at zero, so a server that succeeds without setting it counts as having no image.
    int32_t Available = 0;
    Check(Server->IsImageAvailable(&Available), "image availability");
    if (!Available) return false;
    TMemoryStream Stream;
    TStreamWriter Writer(&Stream);
    Check(Server->WriteImage(&Writer), "image transfer");
    // Writing left the position at the end; reading has to start at the first byte.
    Stream.SetPosition(0);
    TBitmap Read;
    {
        // A header beyond the budget is refused before its pixels are allocated.
        TScopedPixelLimit Limit(kPictureFilePixelBudget);
        Read.LoadFromStream(&Stream);
    }
    // Reached only after a complete read, so an exception on the way leaves Into as it was.
    Into->Assign(&Read);
    return true;
}

TfrmPluginImprt::TfrmPluginImprt(QWidget* Parent) : QWidget(Parent) {
    setObjectName("frmPluginImprt");
    // Closing the page deletes it, so it must be created with new and pointers to it end with the
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* L = new QVBoxLayout(this);
    L->setContentsMargins(4, 4, 4, 4);
    auto* Top = new QHBoxLayout();
    auto* Caption = new QLabel(QString::fromUtf8("組み込まれているプラグイン(&P)"), this);
    Top->addWidget(Caption);
    FList = new QComboBox(this);
    FList->setObjectName("cmbPlugins");
    Caption->setBuddy(FList);
    Top->addWidget(FList, 1);
    FRun = new QPushButton(QString::fromUtf8("呼び出し"), this);
    FRun->setObjectName("btnExecPlugin");
    // Inside a dialog this keeps Enter from running the plug-in.
    FRun->setAutoDefault(false);
    Top->addWidget(FRun);
    L->addLayout(Top);
    FWarning = new QLabel(QString::fromUtf8("画像生成プラグインが見つかりません\n\n"
                                            "「PLUGINS」フォルダに必要なDLLファイル\n"
                                            "があるか確認してください。"),
                          this);
    FWarning->setObjectName("pnlWarning");
    FWarning->setAlignment(Qt::AlignCenter);
    FWarning->hide();
    L->addWidget(FWarning, 1);
    FImage = new TImagePanel();
    FImage->SetName("pnlImage");
    FImage->SetParent(this);
    FImage->SetVisible(true);
    L->addWidget(FImage, 1);

    // The activated signal comes from the user only, so selecting an entry in FillList does not
    // change the remembered index.
    connect(FList, &QComboBox::activated, this, [](int Index) { GRememberedIndex = Index; });
    connect(FRun, &QPushButton::clicked, this, [this] {
        // Exceptions must not pass through Qt's event loop, so they are reported here. Code that
        // calls btnExecPluginClick directly receives them.
        try {
            btnExecPluginClick();
        } catch (const std::exception& E) {
            ApplicationHandleException(nullptr, E);
        }
    });
    FillList();
}

TfrmPluginImprt::~TfrmPluginImprt() = default;

int TfrmPluginImprt::RememberedIndex() {
    return GRememberedIndex;
}

void TfrmPluginImprt::ResetSharedState() {
    GRememberedIndex = 0;
}

void TfrmPluginImprt::SetServerList(TPluginList* List) {
    FServers = List;
    FillList();
}

// A list set by SetServerList wins; setting null returns to the data module's. The result is null
// when there is no data module either, and callers check for that.
TPluginList* TfrmPluginImprt::Servers() const {
    if (FServers) return FServers;
    return dataMain() ? dataMain()->ImageServerList() : nullptr;
}

void TfrmPluginImprt::FillList() {
    TPluginList* List = Servers();
    const int Count = List ? List->GetCount() : 0;
    FList->blockSignals(true);
    FList->clear();
    for (int i = 0; i < Count; ++i) FList->addItem(QString::fromStdString(List->GetServerName(i)));
    // A remembered index outside the list shows entry 0 but is itself kept: with 3 remembered and
    // two servers, entry 0 is selected and 3 stays for a longer list.
    if (Count > 0)
        FList->setCurrentIndex(GRememberedIndex >= 0 && GRememberedIndex < Count ? GRememberedIndex : 0);
    FList->blockSignals(false);
    // The warning and the image panel share one place in the layout, so exactly one of them is
    // visible.
    FWarning->setVisible(Count == 0);
    FImage->setVisible(Count > 0);
    FList->setEnabled(Count > 0);
    FRun->setEnabled(Count > 0);
}

void TfrmPluginImprt::btnExecPluginClick() {
    // The entry the list shows runs, also when the remembered one lies beyond today's list.
    TPluginList* List = Servers();
    const int Index = FList->currentIndex();
    // The list is asked again because it may have shrunk since the combo box was filled; an empty
    // box gives -1.
    if (!List || Index < 0 || Index >= List->GetCount()) return;
    TBitmap Taken;
    if (RunImageServer(List, Index, &Taken)) FImage->Picture()->SetGraphic(&Taken);
}

bool TfrmPluginImprt::HasImage() const {
    TGraphic* G = FImage->Picture()->Graphic();
    // False until a run has delivered a picture, as the panel then has no graphic or an empty one.
    return G && !G->Empty();
}

TPicture* TfrmPluginImprt::GetPicture() const {
    return FImage->Picture();
}

} // namespace pemtrix
