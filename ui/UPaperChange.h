// The paper change of the open document: the paper selection dialog over the current sheet's
// paper, asking before labels are dropped or moved; on OK the sheet takes the chosen paper with
// its extra information and design mode, and the view shows it.
#pragma once

namespace pemtrix {

class TLabelData;
class TfrmMain;
class TfrmPaperSelect;

// Gives the current sheet the dialog's choice (after OK).
void ApplySelectedPaper(TLabelData* Document, const TfrmPaperSelect& Dialog);
// The command of the main window and its views; true when the paper changed.
bool ChangeDocumentPaper(TfrmMain* Main);

} // namespace pemtrix
