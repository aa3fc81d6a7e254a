// The layout editor's creator and product commands and the refill of the page's field texts.
#include "ui/FLayout.h"

#include "document/UDOList.h"
#include "document/UDSOperation.h"
#include "document/UDrawSite.h"
#include "document/objects/ULOText.h"
#include "platform/controls/ButtonKinds.h"
#include "ui/FProductInfo.h"
#include "ui/UMainRules.h"

namespace pemtrix {

namespace {

// A text that holds no field has field number 0 and fails, as does an object of another class.
// Kinds has one bit per field type: type 3 passes when bit 3, value 8, is set.
bool IsFieldOf(TDrawObject* Object, unsigned Kinds) {
    auto* Text = dynamic_cast<TLOText*>(Object);
    return Text && Text->FieldNo() != 0 && (Kinds & (1u << Text->FieldType()));
}

} // namespace

// Looks for one matching object first, so that a page without such fields starts no operation.
void TfrmLayout::RefillFieldTexts(unsigned Kinds) {
    TLabelData* Doc = Document();
    if (!Doc || !FSite) return;
    bool Any = false;
    for (int i = 0; i < FSite->DrawObjectCount() && !Any; ++i) Any = IsFieldOf(FSite->DrawObjects(i), Kinds);
    if (!Any) return;
    TDSOperation Op(nullptr);
    Op.SetActionType(TDSOActionType::atChange);
    Op.SetActionString("設定変更");
    Op.SetSelectedOnly(false);
    Op.SetMultiSelect(true);
    Op.SetTargetClassName("TLOText");
    // The operation selects by class name only, so each target is tested again for its field kind
    // here.
    Op.OnEachObject = [Doc, Kinds](TObject*, TDrawObject* Target) {
        if (!IsFieldOf(Target, Kinds)) return;
        TDOList One;
        One.Add(Target);
        TMainRules::FillFieldTexts(One, Doc, Kinds);
    };
    Op.Execute(FSite);
    FSite->Invalidate();
}

// Both bits go into one call, so a single operation refills the Japanese and the English texts.
void TfrmLayout::actCreatorInfoExecute() {
    if (EditCreatorInfo(this, Document()))
        RefillFieldTexts((1u << ftCreatorJapanese) | (1u << ftCreatorEnglish));
}

void TfrmLayout::actProductInfoExecute() {
    if (EditProductInfo(this, Document()) == mrYes) RefillFieldTexts(1u << ftProduct);
}

} // namespace pemtrix
