// Runs a function when the scope ends, however it ends (return or exception): the one form of the
// "restore on the way out" blocks.
//     ScopeExit restore([this, saved = FTarget] { FTarget = saved; });
//     FTarget = bitmap->Canvas();
#pragma once
#include <utility>

namespace pemtrix {

template <class F> class ScopeExit {
public:
    explicit ScopeExit(F f) : FFn(std::move(f)) {}
    ~ScopeExit() { FFn(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F FFn;
};

} // namespace pemtrix
