// Start-up: the program is started on an Xvfb display of its own (96 dpi) with a private CUPS
// scheduler that has a default queue, and timed until the server reports the map of its main
// window under its document's title; then it is killed. Each run is followed by one of the reference,
// a bare Qt program (a QApplication that shows a QMainWindow) timed to its window's map alike.
//   StartupFirst: an empty per-user folder on every run (the tables are installed, the caches made).
//   StartupLater: the per-user folder of an earlier run.
// Counters (medians over the runs): ours_ms, ref_ms (the bare window) and ratio (ours / reference).
#include "SideBySide.h"

#include "tests/cupsfixture.h"
#include "tests/xvfbdisplay.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

namespace fs = std::filesystem;

struct TEnvironment {
    std::unique_ptr<QCoreApplication> App;
    std::unique_ptr<pemtrix::test::CupsServer> Cups;
    std::unique_ptr<pemtrix::test::TDisplay> Display;
    std::string Dir;
    std::string Program, Bare;
};

TEnvironment& Env() {
    static TEnvironment E = [] {
        TEnvironment E;
        static int Argc = 1;
        static char Name[] = "startup_bench";
        static char* Argv[] = {Name, nullptr};
        E.App = std::make_unique<QCoreApplication>(Argc, Argv);
        E.Dir = fs::temp_directory_path() / ("pemtrix_startup_bench." + std::to_string(::getpid()));
        fs::create_directories(E.Dir);
        E.Cups = std::make_unique<pemtrix::test::CupsServer>();
        E.Cups->AddQueue("pdf", true);
        E.Display =
            std::make_unique<pemtrix::test::TDisplay>(QString::fromStdString(E.Dir), "1024x768x24", 96);
        std::string Why;
        if (!E.Display->Start(&Why)) throw std::runtime_error(Why);
        const fs::path Self = fs::canonical("/proc/self/exe").parent_path();
        E.Program = (Self.parent_path() / "app" / "pemtrix").string();
        E.Bare = (Self / "startup_bare_window").string();
        return E;
    }();
    return E;
}

// The name of a window (_NET_WM_NAME, else WM_NAME).
std::string WindowName(xcb_connection_t* C, xcb_window_t W) {
    static xcb_atom_t NetName = 0, Utf8 = 0;
    if (!NetName) {
        auto A = xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, 12, "_NET_WM_NAME"), nullptr);
        auto B = xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, 11, "UTF8_STRING"), nullptr);
        NetName = A ? A->atom : 0;
        Utf8 = B ? B->atom : 0;
        free(A);
        free(B);
    }
    for (auto [Atom, Type] :
         {std::pair{NetName, Utf8}, std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_STRING)}}) {
        auto R = xcb_get_property_reply(C, xcb_get_property(C, 0, W, Atom, Type, 0, 256), nullptr);
        if (!R) continue;
        std::string Name(static_cast<const char*>(xcb_get_property_value(R)),
                         size_t(xcb_get_property_value_length(R)));
        free(R);
        if (!Name.empty()) return Name;
    }
    return {};
}

// Starts the program with the environment of the user folder and answers the seconds until a
// top-level window whose name contains Title is mapped; -1 when that does not happen in 60 s.
double TimeToMap(const std::string& Program, const std::string& User, const std::string& Title) {
    TEnvironment& E = Env();
    const QProcessEnvironment Q = E.Display->Environment(QString::fromStdString(User));
    std::vector<std::string> Vars;
    for (const QString& K : Q.keys()) Vars.push_back((K + "=" + Q.value(K)).toStdString());
    Vars.push_back("CUPS_SERVER=" + E.Cups->Address());
    Vars.push_back("ASAN_OPTIONS=detect_leaks=0");
    const std::string Display = Q.value("DISPLAY").toStdString();
    setenv("XAUTHORITY", Q.value("XAUTHORITY").toStdString().c_str(), 1);
    xcb_connection_t* C = xcb_connect(Display.c_str(), nullptr);
    if (xcb_connection_has_error(C)) return -1;
    const xcb_window_t Root = xcb_setup_roots_iterator(xcb_get_setup(C)).data->root;
    const uint32_t Mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(C, Root, XCB_CW_EVENT_MASK, &Mask);
    xcb_flush(C);

    std::vector<char*> Argv = {const_cast<char*>(Program.c_str()), nullptr}, Envp;
    for (auto& V : Vars) Envp.push_back(V.data());
    Envp.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    const auto T0 = std::chrono::steady_clock::now();
    pid_t Pid = -1;
    double Seconds = -1;
    if (posix_spawn(&Pid, Argv[0], &Actions, nullptr, Argv.data(), Envp.data()) == 0) {
        pollfd P{xcb_get_file_descriptor(C), POLLIN, 0};
        std::set<xcb_window_t> Mapped;
        while (Seconds < 0) {
            const double Elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
            if (Elapsed > 60) break;
            xcb_generic_event_t* Ev = xcb_poll_for_event(C);
            if (!Ev) {
                if (xcb_connection_has_error(C)) break;
                ::poll(&P, 1, 100);
                continue;
            }
            // A window counts from its map once its name says so: the main window is mapped under
            // the application's title and named after its document a moment later.
            const uint8_t Type = Ev->response_type & 0x7F;
            xcb_window_t Candidate = XCB_WINDOW_NONE;
            if (Type == XCB_MAP_NOTIFY) {
                Candidate = reinterpret_cast<xcb_map_notify_event_t*>(Ev)->window;
                const uint32_t Watch = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(C, Candidate, XCB_CW_EVENT_MASK, &Watch);
                xcb_flush(C);
                Mapped.insert(Candidate);
            } else if (Type == XCB_PROPERTY_NOTIFY) {
                const xcb_window_t W = reinterpret_cast<xcb_property_notify_event_t*>(Ev)->window;
                if (Mapped.count(W)) Candidate = W;
            } else if (Type == XCB_UNMAP_NOTIFY) {
                Mapped.erase(reinterpret_cast<xcb_unmap_notify_event_t*>(Ev)->window);
            }
            if (Candidate != XCB_WINDOW_NONE && WindowName(C, Candidate).find(Title) != std::string::npos)
                Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
            free(Ev);
        }
        ::kill(Pid, SIGKILL);
        ::waitpid(Pid, nullptr, 0);
    }
    posix_spawn_file_actions_destroy(&Actions);
    xcb_disconnect(C);
    return Seconds;
}

// The reference of each iteration: the bare Qt program mapping its window on the same display.
double BareWindow() {
    return TimeToMap(Env().Bare, "bare", "bare Qt window");
}

void StartupFirst(benchmark::State& State) {
    int Run = 0;
    bench::SideBySide(
        State,
        [&] {
            const std::string User = "first" + std::to_string(Run++);
            const double T = TimeToMap(Env().Program, User, "新規作成");
            fs::remove_all(Env().Dir + "/" + User);
            return T;
        },
        BareWindow, "a window was not mapped");
}

void StartupLater(benchmark::State& State) {
    // One run fills the per-user folder.
    if (TimeToMap(Env().Program, "later", "新規作成") < 0) {
        State.SkipWithError("the main window was not mapped");
        return;
    }
    bench::SideBySide(
        State, [] { return TimeToMap(Env().Program, "later", "新規作成"); }, BareWindow,
        "a window was not mapped");
}

} // namespace

SIDE_BY_SIDE(StartupFirst, 7);
SIDE_BY_SIDE(StartupLater, 7);
