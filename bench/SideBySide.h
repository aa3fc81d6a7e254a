// Side-by-side measurement for the benchmarks: each iteration times our code and then the reference
// doing the same work, so that both see the same machine load. The benchmark reports the medians of
// both times and of their ratio (ours / reference) as the counters ours_ms, ref_ms and ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace bench {

// Wall-clock seconds that f takes.
template <class F> double Seconds(F&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs a program (found on PATH) with extra NAME=VALUE settings and waits for it; its standard
// output goes to /dev/null. Answers the wall-clock seconds, or -1 when it cannot start or fails.
inline double RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<std::string> envStrings = env;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    int status = -1;
    double t = Seconds([&] {
        pid_t pid;
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) return;
        waitpid(pid, &status, 0);
    });
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1;
}

// The time of a program's work alone: a run that does it less a run that does everything else
// (starting, reading, writing) the same way. -1 when either run fails.
inline double ProgramWork(const std::vector<std::string>& with, const std::vector<std::string>& without,
                          const std::vector<std::string>& env = {}) {
    double a = RunProgram(with, env), b = RunProgram(without, env);
    return a < 0 || b < 0 ? -1 : std::max(1e-6, a - b);
}

// The loop of a side-by-side benchmark. ours and reference each answer the seconds of their work; a
// negative answer (a failure) skips the benchmark with the message given.
inline void SideBySide(benchmark::State& state, const std::function<double()>& ours,
                       const std::function<double()>& reference, const char* missing = "a run failed") {
    std::vector<double> o, r, q;
    for (auto _ : state) {
        double a = ours(), b = reference();
        if (a < 0 || b < 0) {
            state.SkipWithError(missing);
            return;
        }
        o.push_back(a);
        r.push_back(b);
        q.push_back(a / b);
        state.SetIterationTime(a);
    }
    state.counters["ours_ms"] = Median(o) * 1e3;
    state.counters["ref_ms"] = Median(r) * 1e3;
    state.counters["ratio"] = Median(q);
}

} // namespace bench

// Registers a side-by-side benchmark: its time column is ours, repeated the given number of times.
#define SIDE_BY_SIDE(fn, reps) BENCHMARK(fn)->UseManualTime()->Iterations(reps)->Unit(benchmark::kMillisecond)
