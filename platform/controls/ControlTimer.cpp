/*
 * Hands out control timers through one replaceable factory, falling back to timers on Qt's event
 * loop. A TManualClock installs its own factory while it lives; the timers made then register with
 * it and fire from Advance. Each clock puts back the factory it replaced, so nested clocks must be
 * destroyed in reverse order of creation.
 */
#include "platform/controls/ControlTimer.h"

#include <QTimer>

#include <algorithm>

namespace pemtrix {

namespace {

class TQtControlTimer : public TControlTimer {
public:
    TQtControlTimer() {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (OnTimer) OnTimer();
        });
    }
    void Start(int intervalMs) override { FTimer.start(std::max(0, intervalMs)); }
    void Stop() override { FTimer.stop(); }
    bool Active() const override { return FTimer.isActive(); }
    int Interval() const override { return FTimer.interval(); }

private:
    QTimer FTimer;
};

TControlTimerFactory& Factory() {
    static TControlTimerFactory f;
    return f;
}

} // namespace

std::unique_ptr<TControlTimer> CreateControlTimer() {
    if (Factory()) return Factory()();
    return std::make_unique<TQtControlTimer>();
}

TControlTimerFactory SetControlTimerFactory(TControlTimerFactory factory) {
    TControlTimerFactory old = std::move(Factory());
    Factory() = std::move(factory);
    return old;
}

// Timer and clock point at each other, and either may die first: the timer takes itself off the
// list, the clock clears Clock.
struct TManualClock::Entry : TControlTimer {
    TManualClock* Clock;
    bool On = false;
    int Ms = 0;
    long long Due = 0;
    explicit Entry(TManualClock* c) : Clock(c) { Clock->FTimers.push_back(this); }
    ~Entry() override {
        if (Clock) std::erase(Clock->FTimers, this);
    }
    void Start(int intervalMs) override {
        On = true;
        // At least 1, because with a period of 0 Due would never pass the end and Advance would
        // not finish.
        Ms = std::max(1, intervalMs);
        Due = Clock ? Clock->FNow + Ms : 0;
    }
    void Stop() override { On = false; }
    bool Active() const override { return On; }
    int Interval() const override { return Ms; }
};

TManualClock::TManualClock() {
    FPrevious = SetControlTimerFactory([this] { return std::make_unique<Entry>(this); });
}

TManualClock::~TManualClock() {
    for (Entry* e : FTimers) e->Clock = nullptr;
    SetControlTimerFactory(std::move(FPrevious));
}

void TManualClock::Advance(int ms) {
    const long long end = FNow + ms;
    while (true) {
        // Searched anew for each firing, as OnTimer may have changed the list. A period of 50 and
        // Advance(120) from 0 fire at 50 and 100 and end at 120.
        Entry* next = nullptr;
        for (Entry* e : FTimers)
            if (e->On && e->Due <= end && (!next || e->Due < next->Due)) next = e;
        if (!next) break;
        FNow = next->Due;
        // Moved on before the call, so a Start made inside OnTimer sets the final due time.
        next->Due += next->Ms;
        if (next->OnTimer) next->OnTimer(); // may stop, restart or free timers
    }
    FNow = end;
}

} // namespace pemtrix
