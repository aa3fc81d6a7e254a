#include "ui/UTemplateCommand.h"

#include "document/UDOFunc.h"
#include "document/UDOList.h"
#include "document/UDrawSite.h"
#include "document/UFaceInfo.h"
#include "document/ULabelData.h"
#include "document/objects/ULOText.h"
#include "framework/Mcrstr.h"
#include "framework/UAppFrame.h"
#include "framework/UCoordUtil.h"
#include "framework/UMiscUtils.h"
#include "papers/FTemplateBrowsers.h"
#include "papers/UPaperInfo.h"
#include "platform/base/ScopeExit.h"
#include "ui/FLayout.h"
#include "ui/FMain.h"
#include "ui/FSheet.h"
#include "ui/UMainRules.h"

#include <QDialog>

#include <algorithm>

namespace pemtrix {

namespace {

constexpr int PaperLayer = -50;

// Whether the current face holds anything a template would replace: the layout editor's objects
// other than the paper's, or the sheet window's stored objects of the face.
bool FaceHoldsData(TfrmMain* Main) {
    if (auto* Layout = dynamic_cast<TfrmLayout*>(Main->View())) {
        TDrawSite* Site = Layout->DrawSite1();
        for (int i = 0; i < Site->DrawObjectCount(); ++i)
            if (Site->DrawObjects(i)->LayerGroup() != PaperLayer) return true;
        return false;
    }
    if (dynamic_cast<TfrmSheet*>(Main->View()))
        return Main->Document()->LabelHasObjects(Main->Document()->CurrentLabelNo());
    return false;
}

TRect AtOrigin(TRect R) {
    OffsetRect(R, -R.Left, -R.Top);
    return R;
}

} // namespace

bool CallTemplate(TfrmMain* Main, const std::function<int(TfrmTemplate2&)>& Show) {
    TLabelData* Document = Main ? Main->Document() : nullptr;
    auto* Paper = Document ? dynamic_cast<TPaperInfo*>(Document->GetPaperInfo()) : nullptr;
    if (!Paper || Paper->GetFaceCount() <= 0) return false;
    const int Label = std::clamp(Document->CurrentLabelNo(), 0, Paper->GetFaceCount() - 1);
    TfrmTemplate2 Dialog(Main);
    TFaceInfo Face;
    GetFaceInfo(Paper, Label, Face);
    Dialog.SetFaceFilter(Face);
    if (!Dialog.Prepared()) {
        AppInform("このラベル用のテンプレートはありません");
        return false;
    }
    if (FaceHoldsData(Main) &&
        AppMessageBox("このラベルのデータをすべて削除してからテンプレートを呼出します。\r\nよろしいですか？",
                      {bkYes, bkNo}, 0, 1) != mrYes)
        return false;
    if ((Show ? Show(Dialog) : Dialog.exec()) != QDialog::Accepted) return false;

    const auto Watch = ShowWatchCursor();
    TDOList Objects;
    ScopeExit FreeObjects([&Objects] { Objects.FreeAll(); });
    TRect From;
    // The template is read whole before the face is touched: a file that neither reads nor
    // converts leaves the document and the view as they are.
    try {
        if (!Dialog.GetTemplateObjects(Objects, From)) return false;
    } catch (const std::exception&) {
        Objects.FreeAll();
        AppInform(FillPattern("指定されたファイルは「%s」のデータではありません", ApplicationTitle()));
        return false;
    }
    Main->StoreLayoutView();
    const TRect To = AtOrigin(FaceRectOf(Paper, Label));
    // A face of no size (a label the template's paper lacks) keeps the objects where they are.
    if (RectWidth(From) > 0 && RectHeight(From) > 0) MapObjectsToRect(Objects, AtOrigin(From), To);
    TMainRules::FillFieldTexts(Objects, Document,
                               (1u << ftProduct) | (1u << ftCreatorJapanese) | (1u << ftCreatorEnglish));
    Document->SaveLabelObjects(Label, Objects);
    Document->SetModified(true);
    Main->BindLayoutView();
    if (auto* Sheet = dynamic_cast<TfrmSheet*>(Main->View())) Sheet->ShowDocument(Document);
    return true;
}

} // namespace pemtrix
