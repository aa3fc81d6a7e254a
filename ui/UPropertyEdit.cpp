/*
 * Runs one modal edit of a label object as an undoable step. The object's stream is taken before
 * the dialog loads it and again after the dialog may have stored into it, and only a difference
 * between the two sends the change record to the history.
 */
#include "ui/UPropertyEdit.h"

#include "document/UAction.h"
#include "document/UDOAction.h"
#include "document/ULabelObject.h"
#include "platform/streaming/Classes.h"
#include "platform/streaming/ComponentStream.h"

namespace pemtrix {

const char* const kPropertyChangeCaption = "設定変更";

std::string ObjectStreamBytes(TLabelObject* Obj) {
    TMemoryStream m;
    WriteComponent(&m, Obj);
    return std::string(static_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
}

void RunPropertyEdit(TLabelObject* Obj, bool& Cancelled,
                     const std::function<std::unique_ptr<IPropertyDialog>()>& Make, TRecordTime When,
                     TActionList* List) {
    TActionList& history = List ? *List : UndoList();
    std::unique_ptr<TDOChangeAction> record;
    auto makeRecord = [&] {
        record = std::make_unique<TDOChangeAction>(Obj);
        record->Caption = kPropertyChangeCaption;
    };
    // The record is built from the object, so it has to exist before StoreToObject alters it; both
    // timings also come ahead of LoadFromObject.
    if (When == TRecordTime::BeforeDialog) makeRecord();
    std::unique_ptr<IPropertyDialog> dialog = Make();
    if (When == TRecordTime::AfterDialog) makeRecord();
    // Taken before loading, so a change made by LoadFromObject counts even when the user cancels.
    const std::string before = ObjectStreamBytes(Obj);
    dialog->LoadFromObject(Obj);
    const bool ok = dialog->Execute();
    if (ok) {
        Cancelled = false;
        dialog->StoreToObject(Obj);
    }
    // Setters that notify without a real difference leave nothing behind: only a stream that
    // differs counts as a change, whether or not it was notified.
    if (ObjectStreamBytes(Obj) != before) {
        record->Force = true;
        TDOChangeAction::Commit(std::move(record), history);
    }
}

} // namespace pemtrix
