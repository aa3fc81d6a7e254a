// The undo history against a small reference model: index, captions and what can be undone after
// each step; groups, trimming to capacity, repeating and recording.
#include "document/UAction.h"

#include <gtest/gtest.h>

namespace pemtrix {
namespace {

// Shared by reference with the records that write to it. Each test declares it before the list, so
// it is destroyed after it and the records the list still owns can update it from their
// destructors.
struct Log {
    std::vector<std::string> calls;
    // Records constructed minus records destroyed, which shows what the list has freed without
    // touching a freed record.
    int alive = 0;
};

// Changes no document. Each callback logs one letter (U undo, R redo, P repeat) followed by the
// caption, so the tests can compare both which record was called and in what order.
class TRec : public TActionBase {
public:
    TRec(Log& log, std::string caption, uint8_t flags = afUndoable | afRedoable) : L(log) {
        Caption = std::move(caption);
        Flags = flags;
        ++L.alive;
    }
    ~TRec() override { --L.alive; }
    void Undo() override { L.calls.push_back("U" + Caption); }
    void Redo() override { L.calls.push_back("R" + Caption); }
    void RepeatAction() override { L.calls.push_back("P" + Caption); }
    Log& L;
};

std::unique_ptr<TActionBase> Rec(Log& log, const std::string& c, uint8_t f = afUndoable | afRedoable) {
    return std::make_unique<TRec>(log, c, f);
}

TEST(UAction, HistoryFollowsReferenceModel) {
    Log log;
    TActionList list;
    list.SetRepeatEnabled(false);
    struct Step {
        char op; // a = add (caption), u = undo, r = redo
        const char* caption;
        int index;
        bool canUndo, canRedo;
        const char* undoCaption;
        const char* redoCaption;
    };
    // The index alone is ambiguous: it is 0 for an empty list and also when the first record is
    // the last one applied, and -1 once everything is undone. The undo and redo answers tell these
    // states apart.
    const Step steps[] = {
        {'u', "", 0, false, false, "", ""},  {'a', "A", 0, true, false, "A", ""},
        {'a', "B", 1, true, false, "B", ""}, {'u', "", 0, true, true, "A", "B"},
        {'u', "", -1, false, true, "", "A"}, {'u', "", -1, false, true, "", "A"},
        {'r', "", 0, true, true, "A", "B"},  {'a', "C", 1, true, false, "C", ""},
        {'u', "", 0, true, true, "A", "C"},  {'r', "", 1, true, false, "C", ""},
        {'r', "", 1, true, false, "C", ""},
    };
    for (const Step& s : steps) {
        if (s.op == 'a') list.Add(Rec(log, s.caption));
        if (s.op == 'u') list.Undo();
        if (s.op == 'r') list.Redo();
        SCOPED_TRACE(std::string(1, s.op) + s.caption);
        EXPECT_EQ(list.Index(), s.index);
        EXPECT_EQ(list.CanUndo(), s.canUndo);
        EXPECT_EQ(list.CanRedo(), s.canRedo);
        EXPECT_EQ(list.UndoCaption(), s.undoCaption);
        EXPECT_EQ(list.RedoCaption(), s.redoCaption);
    }
    // B was dropped when C was added after undoing it.
    EXPECT_EQ(log.alive, 2);
    // Eight undo and redo steps give five calls: undoing the empty list, undoing at -1 and redoing
    // at the newest record reach no record.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"UB", "UA", "RA", "UC", "RC"}));
    list.Clear();
    EXPECT_EQ(log.alive, 0);
    EXPECT_EQ(list.Index(), 0);
    EXPECT_FALSE(list.CanUndo());
}

TEST(UAction, KeepsTheLastTenRecords) {
    Log log;
    TActionList list;
    for (int i = 0; i < 11; ++i) list.Add(Rec(log, std::to_string(i)));
    EXPECT_EQ(list.Count(), 10);
    EXPECT_EQ(log.alive, 10);
    EXPECT_EQ(list.Index(), 9);
    EXPECT_EQ(list.Record(0)->Caption, "1");
    EXPECT_EQ(list.UndoCaption(), "10");
    // Two more undos than there are records; the extra ones must stop at -1 without a call.
    for (int i = 0; i < 12; ++i) list.Undo();
    EXPECT_EQ(list.Index(), -1);
    EXPECT_EQ(log.calls.size(), 10u);
    EXPECT_EQ(log.calls.back(), "U1");
}

TEST(UAction, GroupsUndoLastFirstAndTakeTheirChildrensFlags) {
    Log log;
    TActionList list;
    list.BeginGroup("");
    list.Add(Rec(log, "first"));
    list.BeginGroup("inner");
    list.Add(Rec(log, "x"));
    list.Add(Rec(log, "y"));
    list.EndGroup();
    list.Add(Rec(log, "last"));
    EXPECT_EQ(list.Count(), 0); // nothing reaches the history while a group is open
    list.EndGroup();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.UndoCaption(), "first"); // an empty caption comes from the first child
    list.Undo();
    list.Redo();
    // Undo walks the children backwards and enters the inner group in its place, so y comes before
    // x. Redo runs the same nesting forwards.
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"Ulast", "Uy", "Ux", "Ufirst", "Rfirst", "Rx", "Ry", "Rlast"}));

    // An empty group vanishes; one child without the undo bit makes the group not undoable.
    list.BeginGroup("empty");
    list.EndGroup();
    EXPECT_EQ(list.Count(), 1);
    list.BeginGroup("mixed");
    list.Add(Rec(log, "a"));
    list.Add(Rec(log, "b", afRedoable));
    list.EndGroup();
    EXPECT_EQ(list.UndoCaption(), "mixed");
    // Index 1 because the empty group left no record. Child a has both bits and b only the redo
    // bit, so the group keeps only the one they share.
    EXPECT_EQ(list.Record(1)->Flags, afRedoable);
    EXPECT_FALSE(list.CanUndo());

    EXPECT_THROW(list.EndGroup(), Exception);
    // The check above proves that the call throws; this second call is there to read the message.
    try {
        list.EndGroup();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "group level is invalid");
    }
    EXPECT_EQ(list.Count(), 2);
}

TEST(UAction, RepeatAtTheEndOfTheHistory) {
    Log log;
    TActionList list;
    list.Add(Rec(log, "r", afUndoable | afRedoable | afRepeatable));
    EXPECT_TRUE(list.IsRepeatPending());
    EXPECT_TRUE(list.CanRedo());
    EXPECT_EQ(list.RedoCaption(), "r");
    // With a repeat pending, Redo calls RepeatAction instead of the record's Redo and the index
    // stays where it is.
    list.Redo();
    EXPECT_EQ(list.Index(), 0);
    EXPECT_EQ(log.calls, std::vector<std::string>{"Pr"});
    list.SetRepeatEnabled(false);
    EXPECT_FALSE(list.CanRedo());
    EXPECT_EQ(list.RedoCaption(), "");
    // The same record is still last, but with repeating off the call does nothing and the log
    // keeps its single entry.
    list.Redo();
    EXPECT_EQ(log.calls.size(), 1u);
}

TEST(UAction, NotRecordingFreesRecordsAtOnce) {
    Log log;
    TActionList list;
    list.SetRecording(false);
    list.Add(Rec(log, "gone"));
    list.BeginGroup("g");
    list.Add(Rec(log, "gone too"));
    list.EndGroup();
    // Add took ownership of both records, so the list has to free them even though it keeps
    // neither, including the one added inside a group.
    EXPECT_EQ(log.alive, 0);
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
} // namespace pemtrix
