/*
 * Lets the user pick a decoration picture from a scrolling list and edit a line's width, end
 * points, lock and print flag. The constructor builds both pages, then looks for the picture
 * folder and sets the list length from the pack FPack. LoadFromObject fills the fields and keeps
 * the given numbers in FGiven, CheckInput accepts and remembers the selection, and StoreToObject
 * writes the picture and the values to the line. The list asks SetupCell to dress each cell, and
 * the cells draw from FPack, so the pack must outlive them.
 */
#include "ui/FDecoLineProperty.h"

#include "document/objects/ULODecoLine.h"
#include "framework/UAppFrame.h"
#include "framework/UMiscUtils.h"
#include "framework/controls/Exspined.h"
#include "framework/controls/UPanelList.h"
#include "imaging/UImagePack.h"
#include "imaging/controls/UBitmapControl.h"
#include "platform/controls/StdCtrls.h"
#include "ui/UPropertyRules.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace pemtrix {

namespace {
// Hands out a reference to the static, so CheckInput can assign through it and a later dialog
// instance still finds the value. It starts at 0, the first decoration.
int& Decoration() {
    static int index = 0;
    return index;
}
// These limits serve twice, as the range of the spin fields and as the bounds passed on in
// StoreToObject, so both places must keep using the same constants.
constexpr int kPointMax = 10000, kWidthMin = 1, kWidthMax = 200;
constexpr int kFrame = 4;
} // namespace

int RememberedDecoration() {
    return Decoration();
}

TfrmDecoLineProperty::TfrmDecoLineProperty(QWidget* Parent)
    : TPropertyForm(Parent, "frmDecoLineProperty", "飾り罫線の選択") {
    TWatchCursor busy;
    HelpContext = 5019;
    btnCancel()->SetCaption("ｷｬﾝｾﾙ");
    FPack = std::make_unique<TFolderImagePack>(nullptr);
    QWidget* pattern = AddPage("パターン", "tsPattern");
    auto* pl = new QHBoxLayout(pattern);
    auto* host = new QWidget(pattern);
    host->setObjectName("pnlListHost");
    // Leaves 2 pixels around the list and its bar: 2 + 320 + 17 + 2 = 341 wide, and four rows of
    // 64 plus 4 = 260 high.
    host->setFixedSize(320 + 4 + 17, 4 * 64 + 4);
    pl->addWidget(host);
    pl->addStretch(1);
    FList = new TPanelList();
    FList->SetName("PanelList1");
    FList->SetParent(host);
    FList->SetBounds(2, 2, 320, 4 * 64);
    FList->SetVisible(true);
    FBar = new TScrollBar();
    FBar->SetName("ScrollBar1");
    FBar->SetKind(sbVertical);
    FBar->SetParent(host);
    FBar->SetBounds(2 + 320, 2, 17, 4 * 64);
    FBar->SetVisible(true);
    FBar->OnChange = [this](TObject*) { FList->UpdateFromScrollBar(); };
    auto* reference = new TPanel();
    reference->SetName("pnlReference");
    reference->SetBevelOuter(bvNone);
    reference->SetVisible(false);
    reference->SetParent(host);
    // Under the picture, the focus frame: shown on the selected cell only, so that every cell keeps
    // its face where a decoration is see-through.
    auto* focus = new TPaintBox();
    focus->SetName("pbFocus");
    focus->SetParent(reference);
    focus->SetBounds(0, 0, 320, 64);
    focus->SetVisible(false);
    auto* image = new TFillImage();
    image->SetName("imgDecoration");
    image->SetParent(reference);
    // The picture is inset by the frame thickness, 320 - 8 = 312 by 64 - 8 = 56, which leaves a 4
    // pixel rim where the focus frame behind it can show.
    image->SetBounds(kFrame, kFrame, 320 - 2 * kFrame, 64 - 2 * kFrame);
    image->SetVisible(true);
    FReference = reference;
    FList->OnCreatePanel = [this](TObject*, TControl* Panel) {
        // No index comes with a new panel, so the click looks up which index the panel holds at
        // that moment, starting at the top visible one. If the panel is not found, the selection
        // stays as it is. A double click selects first and then presses OK, so that CheckInput
        // sees the new selection.
        auto pick = [this, Panel](bool confirm) {
            for (int i = FList->TopIndex(); i < FList->Count(); ++i)
                if (FList->PanelAt(i) == Panel) {
                    FList->SetSelectedIndex(i);
                    break;
                }
            if (confirm) btnOK()->Click();
        };
        Panel->OnClick = [pick](TObject*) { pick(false); };
        Panel->OnDblClick = [pick](TObject*) { pick(true); };
        // The picture and the focus box lie on top of the panel and would receive the mouse
        // themselves, so they get the same handlers.
        for (TControl* c : ChildControls<TControl>(Panel)) {
            c->OnClick = Panel->OnClick;
            c->OnDblClick = Panel->OnDblClick;
        }
    };
    FList->OnSetupPanel = [this](TObject*, TControl* Panel, int Index, bool Selected, bool& IgnoreReference) {
        IgnoreReference = true;
        SetupCell(Panel, Index, Selected);
    };
    FList->SetScrollBar(FBar);
    FList->SetPanelWidth(320);
    FList->SetPanelHeight(64);
    FList->SetReferencePanel(reference);

    QWidget* pos = AddPage("位置", "tsPosition");
    auto* gl = new QGridLayout(pos);
    const char* names[5] = {"esLineWidth", "esStartX", "esStartY", "esEndX", "esEndY"};
    const char* captions[5] = {"線の太さ(&F)", "始点Ｘ(&A)", "始点Ｙ(&B)", "終点Ｘ(&C)", "終点Ｙ(&D)"};
    // The index fixes the meaning of a field: 0 is the width, 1 and 2 the start point, 3 and 4 the
    // end point. LoadFromObject and StoreToObject rely on this order, in FFields as well as in
    // FGiven.
    for (int i = 0; i < 5; ++i) {
        FFields[i] = i == 0 ? NewSpinEdit(pos, names[i], kWidthMin, kWidthMax, 10, 10, kWidthMin)
                            : NewSpinEdit(pos, names[i], 0, kPointMax, 10, 10);
        gl->addWidget(NewLabel(pos, std::string("lbl") + names[i], captions[i], FFields[i]), i, 0);
        gl->addWidget(FFields[i], i, 1);
        gl->addWidget(NewLabel(pos, std::string("lbl") + names[i] + "Unit", "mm"), i, 2);
    }
    FLock = new QCheckBox("ロックする(&K)", pos);
    FLock->setObjectName("cbLock");
    FDontPrint = new QCheckBox("印刷しない(&P)", pos);
    FDontPrint->setObjectName("cbDontPrint");
    gl->addWidget(FLock, 5, 0, 1, 2);
    gl->addWidget(FDontPrint, 6, 0, 1, 2);
    gl->setRowStretch(7, 1);
    FinishSetup();

    // The decorations: every file of the folder, transparent.
    TAppFrame* frame = CurrentAppFrame();
    const std::string folder =
        frame ? frame->LocateDataFile("Data\\Illust\\DecoLine", "飾り罫線データ") : std::string();
    FFound = !folder.empty();
    if (FFound) {
        FPack->SetTransparent(true);
        std::string mask = folder;
        if (mask.back() != '/' && mask.back() != '\\') mask += '/';
        FPack->SetFileMask(mask + "*.*");
    }
    FList->SetCount(FFound ? FPack->Count() : 0);
}

// FPack is a member and is destroyed right after this body, before the base class deletes the
// child widgets. Emptying the list here keeps cells from referring to a pack that is gone.
TfrmDecoLineProperty::~TfrmDecoLineProperty() {
    // The cells show pictures of the pack: they go first.
    FList->SetCount(0);
}

// Finds the parts of a cell by their type, not by name, and sets again whatever depends on Index
// or Selected, so a call does not rely on what the panel showed before.
void TfrmDecoLineProperty::SetupCell(TControl* Panel, int Index, bool Selected) {
    if (auto* p = dynamic_cast<TCustomPanel*>(Panel)) {
        p->SetBevelOuter(bvNone);
        p->SetColor(clBtnFace);
    }
    for (TPaintBox* focus : ChildControls<TPaintBox>(Panel)) {
        focus->SetBounds(0, 0, 320, 64);
        // Fills four bars along the edges and leaves the middle unpainted. For a box of 320 by 64
        // the top bar is (0, 0, 320, 4) and the right one (316, 0, 320, 64); the bars overlap in
        // the corners.
        focus->OnPaint = [](TObject* Sender, TCanvas& Canvas) {
            const TRect r = static_cast<TPaintBox*>(Sender)->ClientRect();
            Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
            Canvas.Brush()->SetColor(clBlack);
            for (const TRect& side : {Rect(r.Left, r.Top, r.Right, r.Top + kFrame),
                                      Rect(r.Left, r.Bottom - kFrame, r.Right, r.Bottom),
                                      Rect(r.Left, r.Top, r.Left + kFrame, r.Bottom),
                                      Rect(r.Right - kFrame, r.Top, r.Right, r.Bottom)})
                Canvas.FillRect(side);
        };
        focus->SetVisible(Selected);
    }
    for (TFillImage* image : ChildControls<TFillImage>(Panel)) {
        image->SetImagePack(FPack.get());
        image->SetImageIndex(Index);
        image->SetBounds(kFrame, kFrame, 320 - 2 * kFrame, 64 - 2 * kFrame);
    }
}

int TfrmDecoLineProperty::DecorationCount() const {
    return FFound ? FPack->Count() : 0;
}

int TfrmDecoLineProperty::SelectedIndex() const {
    return FList->SelectedIndex();
}

void TfrmDecoLineProperty::SelectDecoration(int Index) {
    FList->SetSelectedIndex(Index);
    FList->MakeVisible(Index);
}

// A line without a parent counts as new. The selection comes from the last confirmed decoration,
// not from the line's own picture, and is held within the list: a remembered 7 with 5 decorations
// gives 4, and an empty list gives 0.
void TfrmDecoLineProperty::LoadFromObject(TLabelObject* Obj) {
    auto* line = dynamic_cast<TLODecoLine*>(Obj);
    if (!line) return;
    FNew = !line->Parent();
    SelectDecoration(std::min(RememberedDecoration(), std::max(0, DecorationCount() - 1)));
    FGiven[0] = line->LineWidth();
    FGiven[1] = line->StartX();
    FGiven[2] = line->StartY();
    FGiven[3] = line->EndX();
    FGiven[4] = line->EndY();
    for (int i = 0; i < 5; ++i) {
        FFields[i]->SetValue(FGiven[i]);
        // A new line has its numbers locked, because StoreToObject finishes it with ResetToImage.
        FFields[i]->setEnabled(!FNew);
    }
    FLock->setChecked(!line->Movable());
    FDontPrint->setChecked(line->DontPrint());
}

// An index outside the pack is refused without a message. The choice is remembered only after the
// test, so a refused index never becomes the next starting selection.
bool TfrmDecoLineProperty::CheckInput() {
    if (SelectedIndex() < 0 || SelectedIndex() >= DecorationCount()) return false;
    Decoration() = SelectedIndex();
    return true;
}

void TfrmDecoLineProperty::StoreToObject(TLabelObject* Obj) {
    auto* line = dynamic_cast<TLODecoLine*>(Obj);
    if (!line) return;
    TPicture picture;
    // If the pack cannot deliver the picture, the line keeps the one it has.
    if (FPack->GetImage(&picture, SelectedIndex())) line->SetImage(&picture);
    line->SetLineWidth(KeepUnlessEdited(FGiven[0], FieldValue(FFields[0]), kWidthMin, kWidthMax));
    line->SetStartX(KeepUnlessEdited(FGiven[1], FieldValue(FFields[1]), 0, kPointMax));
    line->SetStartY(KeepUnlessEdited(FGiven[2], FieldValue(FFields[2]), 0, kPointMax));
    line->SetEndX(KeepUnlessEdited(FGiven[3], FieldValue(FFields[3]), 0, kPointMax));
    line->SetEndY(KeepUnlessEdited(FGiven[4], FieldValue(FFields[4]), 0, kPointMax));
    line->SetMovable(!FLock->isChecked());
    line->SetDontPrint(FDontPrint->isChecked());
    // Comes last, after the picture and the numbers have been set on the new line.
    if (FNew) line->ResetToImage();
}

bool TDODecoLineEditor::Edit(TLabelObject* Obj, bool& Cancelled) {
    if (!dynamic_cast<TLODecoLine*>(Obj)) return false;
    // Set before the search result is known, so that a missing folder ends as a cancelled edit.
    Cancelled = true;
    auto dialog = std::make_unique<TfrmDecoLineProperty>(PropertyDialogOwner());
    if (!dialog->Found()) return true;
    // The dialog is built beforehand because Found needs the constructor's search. The lambda then
    // moves it out, so it can deliver the dialog once; a second call would return null.
    RunPropertyEdit(Obj, Cancelled,
                    [&dialog] { return std::unique_ptr<IPropertyDialog>(std::move(dialog)); });
    return true;
}

} // namespace pemtrix
