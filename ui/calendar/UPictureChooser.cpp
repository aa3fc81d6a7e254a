#include "ui/calendar/UPictureChooser.h"

#include "imaging/UImageBrowserOps.h"
#include "imaging/UImagePack.h"

#include <QWidget>

#include <algorithm>

namespace pemtrix {

namespace {

constexpr TColor kKeyColor = 0xF0F0F0;

} // namespace

TPictureChooser::TPictureChooser(QWidget* Parent, const char* Name, int Size)
    : FPack(std::make_unique<TCustomImagePack>(nullptr)) {
    FPack->SetName("CustomImagePack1");
    // Both run on the browser's worker, while the host leaves FCount and FLoad alone.
    FPack->OnGetCount = [this](TObject*, int& N) { N = FCount; };
    FPack->OnGetImage = [this](TObject*, TPictureEx* Picture, int No) {
        if (FLoad && No >= 0 && No < FCount) FLoad(No, Picture);
    };
    FPanel = MakeDockPanel(Parent);
    FPanel->setObjectName(Name);
    FBrowser = CreateImageBrowser(FPanel);
    if (!FBrowser) return;
    FBrowser->SetThumbTransparentColor(kKeyColor);
    FBrowser->SetImagePack(FPack.get());
    FBrowser->SetThumbnailSize(Size);
    DockInto(FPanel, FBrowser->Widget());
}

TPictureChooser::~TPictureChooser() {
    // The browser and its worker go before the pack they load from.
    if (FBrowser) delete FBrowser->Widget();
    FBrowser = nullptr;
}

void TPictureChooser::Reload(int Count, TLoader Load) {
    // Pending loads are dropped and the worker waits before the loader changes under it.
    FPack->NotifyChanging();
    FCount = std::max(0, Count);
    FLoad = std::move(Load);
    FPack->Refresh();
    if (FBrowser) FBrowser->LoadItemsFromPack();
}

int TPictureChooser::Selected() const {
    const int i = FBrowser ? FBrowser->GetSelectedIndex() : -1;
    return i >= 0 && i < FCount ? i : -1;
}

void TPictureChooser::Select(int Index) {
    if (!FBrowser) return;
    FBrowser->SetSelectedIndex(Index >= 0 && Index < FCount ? Index : -1);
}

void TPictureChooser::SetClickAction(QAction* Action) {
    if (FBrowser) FBrowser->SetClickAction(Action);
}

void TPictureChooser::SetDblClickAction(QAction* Action) {
    if (FBrowser) FBrowser->SetDblClickAction(Action);
}

} // namespace pemtrix
