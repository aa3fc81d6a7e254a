// Timers of the controls (auto-repeat, the splash and roll timing) behind a factory, so that tests
// run them on a manual clock instead of the event loop.
#pragma once
#include <functional>
#include <memory>
#include <vector>

namespace pemtrix {

class TControlTimer {
public:
    virtual ~TControlTimer() = default;
    // (Re)starts with the interval; the timer fires every interval until stopped.
    virtual void Start(int intervalMs) = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;
    virtual int Interval() const = 0;
    std::function<void()> OnTimer;
};

using TControlTimerFactory = std::function<std::unique_ptr<TControlTimer>()>;

// A timer on the event loop, or from the installed factory.
std::unique_ptr<TControlTimer> CreateControlTimer();
// Installs a factory (null puts back the event-loop timers); answers the previous one.
TControlTimerFactory SetControlTimerFactory(TControlTimerFactory factory);

// A clock that moves only when told: timers made while it is installed fire from Advance.
class TManualClock {
public:
    TManualClock();
    ~TManualClock();
    TManualClock(const TManualClock&) = delete;
    TManualClock& operator=(const TManualClock&) = delete;
    // Moves the time on by ms, firing each due timer at its time, earliest first.
    void Advance(int ms);
    long long Now() const { return FNow; }

    struct Entry;

private:
    friend struct Entry;
    long long FNow = 0;
    std::vector<Entry*> FTimers;
    TControlTimerFactory FPrevious;
};

} // namespace pemtrix
