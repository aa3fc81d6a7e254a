/*
 * Keeps a linear history in which FIndex names the last record still in effect: undo runs that
 * record and steps back, redo runs the one after it and steps forward. Add hands a new record to
 * the innermost open group or, with none open, to the history. Closing a group sends it through
 * Add again, so nested groups become children of their encloser.
 */
#include "document/UAction.h"

#include <algorithm>

namespace pemtrix {

TActionGroup::TActionGroup(std::string caption) {
    Caption = std::move(caption);
}

void TActionGroup::RepeatAction() {
    for (auto& c : FChildren) c->RepeatAction();
}

void TActionGroup::Redo() {
    for (auto& c : FChildren) c->Redo();
}

void TActionGroup::Undo() {
    for (auto it = FChildren.rbegin(); it != FChildren.rend(); ++it) (*it)->Undo();
}

void TActionGroup::AddChild(std::unique_ptr<TActionBase> Child) {
    if (!Child) return;
    if (FChildren.empty()) {
        Flags = Child->Flags;
        if (Caption.empty()) Caption = Child->Caption;
    }
    // A group can be undone, redone or repeated only if all its children can: flags 7 and 3 leave
    // 3, so repeating is lost.
    Flags &= Child->Flags;
    FChildren.push_back(std::move(Child));
}

TActionList::~TActionList() {
    FOpenGroups.clear();
    FRecords.clear();
}

void TActionList::Add(std::unique_ptr<TActionBase> Action) {
    if (!Action) return;
    if (!FRecording) return; // freed as it goes out of scope
    if (!FOpenGroups.empty()) {
        FOpenGroups.back()->AddChild(std::move(Action));
        return;
    }
    // FIndex is -1 once everything is undone, and then nothing is kept; with five records and
    // FIndex 2, three stay.
    const size_t keep = FIndex < 0 ? 0 : std::min(FRecords.size(), static_cast<size_t>(FIndex) + 1);
    while (FRecords.size() > keep) FRecords.pop_back();
    FRecords.push_back(std::move(Action));
    FIndex = Count() - 1;
    while (Count() > FCapacity) {
        FRecords.erase(FRecords.begin());
        // The index follows its record down: an eleventh record at index 10 ends at 9.
        --FIndex;
    }
}

void TActionList::BeginGroup(const std::string& Caption) {
    auto g = std::make_unique<TActionGroup>(Caption);
    g->Next = FOpenGroups.empty() ? nullptr : FOpenGroups.back().get();
    FOpenGroups.push_back(std::move(g));
}

void TActionList::EndGroup() {
    if (FOpenGroups.empty()) throw Exception("group level is invalid");
    std::unique_ptr<TActionGroup> g = std::move(FOpenGroups.back());
    FOpenGroups.pop_back();
    g->Next = nullptr;
    // The group is already off the stack, so Add cannot put it inside itself; an empty group
    // leaves no record.
    if (g->ChildCount() > 0) Add(std::move(g));
}

bool TActionList::CanUndo() const {
    return InRange(FIndex) && (FRecords[FIndex]->Flags & afUndoable);
}

void TActionList::Undo() {
    if (!CanUndo()) return;
    FRecords[FIndex]->Undo();
    --FIndex;
}

bool TActionList::IsRepeatPending() const {
    return FRepeatEnabled && Count() == FIndex + 1;
}

bool TActionList::CanRedo() const {
    // A redo tail rules out repeating, even when its next record is not redoable.
    if (InRange(FIndex + 1)) return FRecords[FIndex + 1]->Flags & afRedoable;
    return IsRepeatPending() && InRange(FIndex) && (FRecords[FIndex]->Flags & afRepeatable);
}

void TActionList::Redo() {
    if (!CanRedo()) return;
    if (!InRange(FIndex + 1)) {
        // FIndex stays put, so the same record can be repeated again.
        FRecords[FIndex]->RepeatAction();
        return;
    }
    FRecords[FIndex + 1]->Redo();
    ++FIndex;
}

std::string TActionList::UndoCaption() const {
    return InRange(FIndex) ? FRecords[FIndex]->Caption : std::string();
}

std::string TActionList::RedoCaption() const {
    if (InRange(FIndex + 1)) return FRecords[FIndex + 1]->Caption;
    if (IsRepeatPending() && InRange(FIndex)) return FRecords[FIndex]->Caption;
    return {};
}

void TActionList::Clear() {
    FIndex = 0;
    FRecords.clear();
}

TActionList& UndoList() {
    static TActionList list;
    return list;
}

} // namespace pemtrix
