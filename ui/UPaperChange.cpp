/*
 * Runs the paper dialog against the open document and carries its choice over. ChangeDocumentPaper
 * stores the layout edits, opens the dialog, applies the paper if it was accepted and then shows
 * the document in the view again. ApplySelectedPaper does the transfer alone and marks the
 * document modified.
 */
#include "ui/UPaperChange.h"

#include "document/ULabelData.h"
#include "papers/UExtraPaperInfo.h"
#include "papers/UPaperInfo.h"
#include "ui/FMain.h"
#include "ui/FPaperSelect.h"
#include "ui/FSheet.h"
#include "ui/UPaperDialogs.h"

namespace pemtrix {

void ApplySelectedPaper(TLabelData* Document, const TfrmPaperSelect& Dialog) {
    const TPaperInfo* Selected = Dialog.GetSelectedPaper();
    // Without a selected paper nothing is touched, so the document does not become modified.
    if (!Document || !Selected) return;
    std::unique_ptr<TPaperInfo> Paper = ClonePaper(Selected);
    const auto Extra = Dialog.GetSelectedExPaperInfo();
    const auto Images = Dialog.GetSelectedImagePaperInfo();
    Document->SetPaperInfo(Paper.get());
    // A paper without extra information leaves none of the old paper's behind.
    Document->SetExPaperInfo(Extra.get());
    Document->SetImagePaperInfo(Images.get());
    Document->SetSeparatelyDesign(Dialog.SeparatelyDesign);
    Document->SetModified(true);
}

bool ChangeDocumentPaper(TfrmMain* Main) {
    TLabelData* Document = Main ? Main->Document() : nullptr;
    if (!Document) return false;
    // The layout editor's edits go into the document first, so the fit question sees them.
    Main->StoreLayoutView();
    TfrmPaperSelect Dialog(Main);
    Dialog.SeparatelyDesign = Document->SeparatelyDesign();
    Dialog.CheckFit = true;
    Dialog.SetLabelData(Document);
    const bool Chosen = RunPaperDialog(&Dialog) == QDialog::Accepted;
    if (Chosen) ApplySelectedPaper(Document, Dialog);
    // This also runs after a cancel, because the layout view's edits were stored before the dialog
    // opened and the view has to be bound to the document again. A sheet window reloads the
    // document instead.
    if (auto* Sheet = dynamic_cast<TfrmSheet*>(Main->View()))
        Sheet->ShowDocument(Document);
    else
        Main->BindLayoutView();
    Main->UpdateTitle();
    return Chosen;
}

} // namespace pemtrix
