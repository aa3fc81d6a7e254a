// The edit protocol of the object property dialogs: a dialog is made for one edit, loaded from the
// object, run modally and, when confirmed, written back, all inside one change record captioned
// "設定変更" that the undo list keeps only when the object on its site really changed.
#pragma once
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace pemtrix {

class TLabelObject;
class TActionList;

// What the protocol needs of a dialog.
class IPropertyDialog {
public:
    virtual ~IPropertyDialog() = default;
    virtual void LoadFromObject(TLabelObject* Obj) = 0;
    // The modal run; true when the user confirmed.
    virtual bool Execute() = 0;
    virtual void StoreToObject(TLabelObject* Obj) = 0;
};

// The caption of the change record of a confirmed edit.
extern const char* const kPropertyChangeCaption;

enum class TRecordTime { AfterDialog, BeforeDialog };

// Runs the dialog that Make creates on Obj. Cancelled is written false only when the user
// confirmed. The record is committed to List (the process's undo list when none is given) after
// every run; it stays only when Obj lies on a draw site and its stream differs from the one it had
// before the dialog loaded. Anything raised frees the record and the dialog and passes on.
void RunPropertyEdit(TLabelObject* Obj, bool& Cancelled,
                     const std::function<std::unique_ptr<IPropertyDialog>()>& Make,
                     TRecordTime When = TRecordTime::AfterDialog, TActionList* List = nullptr);

// The designers' Edit: false for an object that is not a TObj, else the edit in a TDialog owned by
// Owner (true whatever the user did).
template <class TObj, class TDialog>
bool EditInDialog(TLabelObject* Obj, bool& Cancelled, QWidget* (*Owner)(),
                  TRecordTime When = TRecordTime::AfterDialog) {
    if (!dynamic_cast<TObj*>(Obj)) return false;
    RunPropertyEdit(
        Obj, Cancelled, [Owner] { return std::make_unique<TDialog>(Owner()); }, When);
    return true;
}

// The component stream of an object (what the unchanged test compares).
std::string ObjectStreamBytes(TLabelObject* Obj);

} // namespace pemtrix
