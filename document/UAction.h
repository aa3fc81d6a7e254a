// Undo records and the undo history: records know how to undo, redo and repeat one edit; groups
// bundle several records under one caption; the list keeps the last few records and walks them.
#pragma once
#include "platform/base/Object.h"
#include "platform/base/SysUtils.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pemtrix {

// Bits of TActionBase::Flags.
constexpr uint8_t afUndoable = 1;
constexpr uint8_t afRedoable = 2;
constexpr uint8_t afRepeatable = 4;

class TActionBase : public TObject {
public:
    TActionBase() = default;
    ~TActionBase() override = default;

    virtual void RepeatAction() {}
    virtual void Redo() {}
    virtual void Undo() {}

    uint8_t Flags = 0;
    std::string Caption;
};

// A named compound record. Undo runs the children last to first, so that records touching the
// same object unwind in the reverse of the order they were made; Redo and RepeatAction run them
// first to last.
class TActionGroup : public TActionBase {
public:
    explicit TActionGroup(std::string caption = {});

    void RepeatAction() override;
    void Redo() override;
    void Undo() override;

    void AddChild(std::unique_ptr<TActionBase> Child);
    int ChildCount() const { return static_cast<int>(FChildren.size()); }
    TActionBase* Child(int i) const { return FChildren.at(static_cast<size_t>(i)).get(); }

    TActionGroup* Next = nullptr; // the enclosing open group while this one is open

private:
    std::vector<std::unique_ptr<TActionBase>> FChildren;
};

class TActionList : public TObject {
public:
    TActionList() = default;
    ~TActionList() override;

    // Takes the record. It is freed at once when not recording; inside an open group it joins the
    // innermost group; otherwise the redo tail is dropped, the record appended and the oldest
    // records beyond Capacity freed.
    void Add(std::unique_ptr<TActionBase> Action);
    void BeginGroup(const std::string& Caption);
    void EndGroup(); // raises "group level is invalid" with no open group

    bool CanUndo() const;
    void Undo();
    bool IsRepeatPending() const;
    bool CanRedo() const;
    void Redo();
    std::string UndoCaption() const;
    std::string RedoCaption() const;
    void Clear();

    int Index() const { return FIndex; }
    int Count() const { return static_cast<int>(FRecords.size()); }
    TActionBase* Record(int i) const { return FRecords.at(static_cast<size_t>(i)).get(); }
    int Capacity() const { return FCapacity; }
    bool Recording() const { return FRecording; }
    void SetRecording(bool v) { FRecording = v; }
    bool RepeatEnabled() const { return FRepeatEnabled; }
    void SetRepeatEnabled(bool v) { FRepeatEnabled = v; }
    int GroupLevel() const { return static_cast<int>(FOpenGroups.size()); }

private:
    bool InRange(int i) const { return i >= 0 && i < Count(); }

    std::vector<std::unique_ptr<TActionBase>> FRecords;
    std::vector<std::unique_ptr<TActionGroup>> FOpenGroups; // back() is the innermost
    int FIndex = 0;
    int FCapacity = 10;
    bool FRepeatEnabled = true;
    bool FRecording = true;
};

// The one undo history of the process.
TActionList& UndoList();

} // namespace pemtrix
