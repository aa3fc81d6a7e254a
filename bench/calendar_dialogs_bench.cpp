// The live previews of the calendar dialogs, each step from the user's input to the repainted
// preview, as median and 95th percentile of 60 steps (target 16 ms):
//   ScheduleCommentKeystroke: a key typed into the schedule editor's comment box (alternately a
//     letter and Backspace) with a 5,000-item schedule file: the day's item is committed and the
//     preview block repainted.
//   CalendarEditorColour, CalendarEditorFont, CalendarEditorWeekStyle: a date colour chosen, the
//     date font's size typed, a week style chosen in the calendar editor, and its preview repainted.
// The step ends when the posted events are handled; a step that paints nothing fails the benchmark.
#include "bench/OffscreenApp.h"

#include "calendar/RegisterCalendar.h"
#include "calendar/UCalSchedule.h"
#include "calendar/UCalendarHooks.h"
#include "calendar/ULOCalendar.h"
#include "document/UDOList.h"
#include "document/UDrawSite.h"
#include "document/ULabelData.h"
#include "framework/UAppFrame.h"
#include "papers/PapersRegistration.h"
#include "papers/UPaperInfo.h"
#include "platform/base/DateUtils.h"
#include "ui/UObjectPreview.h"
#include "ui/calendar/FCalPropertyFont.h"
#include "ui/calendar/FCalendarEditSimple.h"
#include "ui/calendar/FScheduleEditor.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace pemtrix;

namespace {

double Percentile(const std::vector<double>& v, double p) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0 : s[std::min(s.size() - 1, size_t(p * double(s.size() - 1) + 0.5))];
}

// Counts the paint events of a widget.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* W) { W->installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* E) override {
        if (E->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

// A key pressed and released on W, as the keyboard delivers it.
void KeyClick(QWidget* W, Qt::Key Key, const QString& Text) {
    QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier, Text);
    QKeyEvent Release(QEvent::KeyRelease, Key, Qt::NoModifier, Text);
    QCoreApplication::sendEvent(W, &Press);
    QCoreApplication::sendEvent(W, &Release);
}

// One step: Input, then every posted event (the repaint among them).
double Step(const std::function<void()>& Input) {
    return bench::Ms([&] {
        Input();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    });
}

struct TWorld {
    std::string Dir;
    std::unique_ptr<TAppFrame> Frame;
    std::unique_ptr<TCalSchedule> Shared;
    std::string Template;
};

TWorld& World() {
    static TWorld* W = [] {
        bench::OffscreenApp("calendar_dialogs_bench");
        RegisterCalendar();
        RegisterPapers();
        auto* w = new TWorld;
        w->Dir = QDir::tempPath().toStdString() + "/pemtrix_calendar_dialogs_bench";
        QDir(QString::fromStdString(w->Dir)).removeRecursively();
        QDir().mkpath(QString::fromStdString(w->Dir + "/schedules"));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(w->Dir + "/config"));
        w->Frame = std::make_unique<TAppFrame>();
        w->Frame->SetMacro(std::vector<std::string>{"SysRegistryKey=Pemtrix\\CalendarDialogsBench",
                                                    "ScheduleFilePath=" + w->Dir + "/schedules/"});
        w->Frame->OnMessageBox = [](const std::string&, const std::vector<TBitBtnKind>&, int, int) {
            return mrOk;
        };
        // 5,000 days from 1 January 2000, each with a comment; March 2005 among them.
        TCalSchedule S(nullptr);
        const int First = int(EncodeDate(2000, 1, 1));
        for (int i = 0; i < 5000; ++i) {
            int Y, M, D;
            DecodeDate(TDateTime(First + i), Y, M, D);
            auto* Item = new TCalScheduleItem(nullptr);
            Item->SetDate(Y, M, D);
            Item->SetDescription("予定 " + std::to_string(i));
            Item->SetHowToDisplay(-1);
            Item->SetIcon(-1);
            S.AddItem(Item);
        }
        WriteSettingString("ScheduleFileName", "bench.sch");
        SaveCurrentSchedule(&S);
        w->Shared = std::make_unique<TCalSchedule>(nullptr);
        LoadCurrentSchedule(w->Shared.get());
        CalendarHooks().ScheduleProvider = [w] { return w->Shared.get(); };
        // The preview's template: one cross block.
        w->Template = w->Dir + "/Schedule.qvt";
        TLabelData Doc(nullptr);
        auto Paper = MakeDefaultPaper();
        Doc.SetPaperInfo(Paper.get());
        auto* Block = new TLOCalendar(nullptr);
        Block->SetKind(ckCross);
        Block->SetLogBounds(TRect{100, 100, 1900, 1500});
        Block->SetYear(2005);
        Block->SetMonth(1);
        TDOList L;
        L.Add(Block);
        Doc.SaveLabelObjects(0, L);
        L.FreeAll();
        Doc.SaveToFile(w->Template);
        return w;
    }();
    return *W;
}

// The steps' median and 95th percentile as the counters median_ms and p95_ms.
void Report(benchmark::State& State, const std::vector<double>& Ms, const TPaintCounter& Counter) {
    if (Counter.Paints < int(Ms.size())) State.SkipWithError("a step repainted nothing");
    State.counters["median_ms"] = Percentile(Ms, 0.5);
    State.counters["p95_ms"] = Percentile(Ms, 0.95);
}

void ScheduleCommentKeystroke(benchmark::State& State) {
    TWorld& W = World();
    TfrmScheduleEditor Ed(nullptr, W.Template);
    Ed.resize(800, 600);
    Ed.show();
    Ed.SetDate(2005, 3, 10);
    Ed.BecomeActive();
    QCoreApplication::processEvents();
    Ed.edComment()->setFocus();
    TPaintCounter Counter(Ed.Site());
    std::vector<double> Ms;
    for (auto _ : State) {
        const bool Letter = Ms.size() % 2 == 0;
        Ms.push_back(Step([&] {
            KeyClick(Ed.edComment(), Letter ? Qt::Key_A : Qt::Key_Backspace,
                     Letter ? QStringLiteral("a") : QString());
        }));
        State.SetIterationTime(Ms.back() / 1000.0);
    }
    Report(State, Ms, Counter);
    State.counters["items"] = double(Ed.WorkingSchedule()->ItemCount());
}

// The calendar editor's page on a cross block of 180 x 120 mm, at the dialog's size (the dialog's
// frame around it repaints nothing on these steps).
struct TEditor {
    TLOCalendar Block{nullptr};
    TfrmCalendarEditSimple Dialog;
    std::unique_ptr<TPaintCounter> Counter;
    TEditor() {
        World();
        Block.SetLogBounds(TRect{200, 300, 2000, 1500});
        Block.SetYear(2005);
        Block.SetMonth(3);
        Dialog.SetCalendar(&Block, false);
        Dialog.resize(660, 470);
        Dialog.show();
        QCoreApplication::processEvents();
        Counter = std::make_unique<TPaintCounter>(Dialog.findChild<TObjectPreview*>()->Site());
    }
    TfrmCalendarEditSimple* Page() { return &Dialog; }
};

template <class F> void EditorSteps(benchmark::State& State, F Input) {
    TEditor E;
    std::vector<double> Ms;
    for (auto _ : State) {
        const int N = int(Ms.size());
        Ms.push_back(Step([&] { Input(E, N); }));
        State.SetIterationTime(Ms.back() / 1000.0);
    }
    Report(State, Ms, *E.Counter);
}

void CalendarEditorColour(benchmark::State& State) {
    EditorSteps(State, [](TEditor& E, int N) {
        E.Page()->OpenColorPopup(1 + N % 4); // the popup opens on the click; the step is the choice
        E.Page()->ColorChosen(N / 4 % 2 ? 0x0000C0 : 0x804000); // each time another colour
    });
}

void CalendarEditorFont(benchmark::State& State) {
    EditorSteps(State, [](TEditor& E, int N) {
        E.Page()->DateFontPage()->cmbFontSize()->setEditText(N % 2 ? "12" : "14");
    });
}

void CalendarEditorWeekStyle(benchmark::State& State) {
    EditorSteps(State, [](TEditor& E, int N) { E.Page()->cmbWeekStyle()->setCurrentIndex(N % 10); });
}

#define PREVIEW_STEP(fn) BENCHMARK(fn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60)
PREVIEW_STEP(ScheduleCommentKeystroke);
PREVIEW_STEP(CalendarEditorColour);
PREVIEW_STEP(CalendarEditorFont);
PREVIEW_STEP(CalendarEditorWeekStyle);

} // namespace
