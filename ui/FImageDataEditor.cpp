/*
 * Edits a working copy of an image fill's data on four pages that share one TImageData, so each
 * page works on the state the others left. Broadcasts from that data lead to UpdateTabs, which
 * hides the clip, effect and frame tabs while their page cannot apply. The expected order is
 * Configure, SetImageData, then Run, as in EditImageData, which copies the result back only on
 * mrOk. The last open tab outlives the dialog in a static.
 */
#include "ui/FImageDataEditor.h"

#include "document/UFaceInfo.h"
#include "imaging/UImageData.h"
#include "ui/FBackFrameEditor.h"
#include "ui/FClipEditor.h"
#include "ui/FEffectEditor.h"
#include "ui/FTransparentEditor.h"
#include "ui/UBroadcastCatcher.h"

#include <QTabBar>

namespace pemtrix {

namespace {
int& LastTab() {
    static int tab = 0;
    return tab;
}
} // namespace

int RememberedImageDataTab() {
    return LastTab();
}

TfrmImageDataEditor::TfrmImageDataEditor(QWidget* Parent)
    : TPropertyForm(Parent, "frmImageDataEditor", "イメージの画質調整") {
    HelpContext = 5023;
    setMinimumSize(630, 460);
    FData = std::make_unique<TImageData>();
    QWidget* image = AddPage("イメージ", "tsImage");
    FTransparent = new TfrmTransparentEditor(this);
    DockPage(image, FTransparent);
    QWidget* clip = AddPage("切り抜き", "tsClip");
    FClip = new TfrmClipEditor(this);
    DockPage(clip, FClip);
    QWidget* effect = AddPage("画質調整", "tsEffect");
    FEffect = new TfrmEffectEditor(this);
    DockPage(effect, FEffect);
    QWidget* frame = AddPage("フレーム", "tsFrame");
    FFrame = new TfrmBackFrameEditor(this);
    DockPage(frame, FFrame);
    // The pages get a plain pointer; FData keeps ownership, so SetImageData assigns into this
    // object instead of replacing it.
    FTransparent->SetImageData(FData.get());
    FClip->SetImageData(FData.get());
    FEffect->SetImageData(FData.get());
    FFrame->SetImageData(FData.get());
    FCatcher = std::make_unique<TBroadcastCatcher>();
    FCatcher->SetGUID("{1153AE63-523C-11D3-AD37-00500463098A}");
    FCatcher->OnCatch = [this](TObject*) { UpdateTabs(); };
    FCatcher->Listen(FData.get());
    SetPageIndex(0);
    UpdateTabs();
    FinishSetup();
}

TfrmImageDataEditor::~TfrmImageDataEditor() {
    // Saved on OK and on Cancel alike.
    LastTab() = PageIndex();
}

void TfrmImageDataEditor::Configure(bool Tile, bool FromPicker) {
    FTile = Tile;
    FFromPicker = FromPicker;
    FFrame->SetTile(Tile);
}

void TfrmImageDataEditor::Configure(const TFaceInfo* Face, bool Tile, bool FromPicker) {
    if (Face) {
        TFaceInfo face;
        face.Assign(const_cast<TFaceInfo*>(Face));
        // Changes the local copy only, so the caller's face keeps its margin.
        face.FaceMargin = 0;
        // A fill already tiled by an earlier call keeps its clip free of the face's aspect.
        if (!FTile) FClip->SetFace(face);
        FFrame->SetFace(&face);
        FHasFace = true;
    }
    // Comes last because the FTile test above must see the value of an earlier call, not the Tile
    // passed now.
    Configure(Tile, FromPicker);
}

TPictureEx* TfrmImageDataEditor::GetFramePicture() const {
    return FFrame->GetFramePicture();
}

TColor TfrmImageDataEditor::GetFrameColor() const {
    return FFrame->GetFrameColor();
}

int TfrmImageDataEditor::GetBlendRatio() const {
    return FFrame->GetBlendRatio();
}

void TfrmImageDataEditor::SetFramePicture(TPicture* Picture) {
    FFrame->SetFramePicture(Picture);
}

void TfrmImageDataEditor::SetFrameColor(TColor Color) {
    FFrame->SetFrameColor(Color);
    UpdateTabs();
}

void TfrmImageDataEditor::SetBlendRatio(int Percent) {
    FFrame->SetBlendRatio(Percent);
}

void TfrmImageDataEditor::SetImageData(TImageData* Data) {
    FData->Assign(Data);
}

void TfrmImageDataEditor::UpdateTabs() {
    TabBar()->setTabVisible(1, FClip->CanApply());
    TabBar()->setTabVisible(2, FEffect->CanApply());
    // The frame page once a frame colour is set.
    TabBar()->setTabVisible(3, FFrame->CanApply());
    // The first call restores the remembered tab if it is shown, else tab 0. Later calls move the
    // user only when the open tab has just been hidden.
    if (!FTabsSet) {
        FTabsSet = true;
        SetPageIndex(TabShown(LastTab()) ? LastTab() : 0);
    } else if (!TabShown(PageIndex())) {
        SetPageIndex(0);
    }
}

int TfrmImageDataEditor::Run() {
    // Opening from a picker outranks having a face: both set gives 3, a face alone 1, neither 0.
    FTransparent->SetPickerKind(FFromPicker ? 3 : FHasFace ? 1 : 0);
    if (FData->IsEmpty()) FTransparent->Reselect();
    if (FData->IsEmpty()) return mrCancel;
    return ShowModal();
}

bool EditImageData(QWidget* Owner, TImageData* Data, bool Tile) {
    TfrmImageDataEditor dialog(Owner);
    dialog.Configure(Tile, false);
    dialog.SetImageData(Data);
    if (dialog.Run() != mrOk) return false;
    Data->Assign(dialog.ImageData());
    return true;
}

} // namespace pemtrix
