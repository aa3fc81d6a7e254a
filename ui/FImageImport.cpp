/*
 * Places a picture fetched from an image-server plug-in on the current page as a new, selected
 * image object that can be undone. Attaching a draw site or setting a server list refills the
 * combo box, whose row numbers double as server indexes. Import then takes the site from the
 * catcher, runs the chosen server and builds the object.
 */
#include "ui/FImageImport.h"

#include "document/UDOAction.h"
#include "document/UDOFunc.h"
#include "document/UDSNotifyCatcher.h"
#include "document/UDrawSite.h"
#include "document/objects/ULOImage.h"
#include "framework/DMain.h"
#include "framework/UPluginHost.h"
#include "imaging/FPluginImport.h"
#include "imaging/UMaskedImage.h"
#include "imaging/UMiscPictureUtils.h"
#include "imaging/UPictureEX.h"
#include "platform/graphics/Bitmap.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pemtrix {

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
    // The handler captures this, so it is dropped before the site is detached and cannot call
    // FillList on a frame being destroyed.
    FCatcher->OnDrawSiteAttached = nullptr;
    FCatcher->SetDrawSite(nullptr);
}

void TframeImageImport::SetServerList(TPluginList* List) {
    FServers = List;
    FillList();
}

TPluginList* TframeImageImport::Servers() const {
    // A list that was set wins; passing null to SetServerList returns to the data module's
    // servers.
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
    // The index is checked against the list again, as the list may have shrunk since it was
    // filled.
    if (!site || !servers || index < 0 || index >= servers->GetCount()) return false;
    TBitmap taken;
    // Nothing has been created yet, so a refusal needs no clean-up.
    if (!RunImageServer(servers, index, &taken)) return false;

    auto obj = std::make_unique<TLOImage>(site);
    TSafetyBitmap bitmap;
    bitmap.AssignImage(taken.ToImage().convertToFormat(QImage::Format_RGB888));
    obj->ImageData()->Picture()->SetGraphic(&bitmap);
    // Needs the picture set above; the fit to the page then starts from the picture's own size.
    obj->SizeToPicture();
    FitObjectToSite(obj.get(), site);
    obj->SetCursor(crHandPoint);
    // Clears the old selection first, so the new object ends up as the only one selected.
    site->SelectAll(false);
    // The unique_ptr guards the object up to here; from now on the site and the undo record work
    // with the plain pointer.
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
