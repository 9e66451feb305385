// Times programs from exec to the X server's MapNotify of their first top-level window and
// reads their resident memory a while after it. Runs the given programs alternately, so a
// machine whose load changes during the run affects all of them alike, and prints each run,
// the medians and the ratio of every program's median to the first one's.
//
// Usage: bench_map_timer [--runs N] [--rss-after MS] -- PROGRAM [ARGS...] [-- PROGRAM ...]
//
// It listens on the root window for SubstructureNotify, so it needs no window manager (and
// must not run under one that reparents windows); the first MapNotify of a window that
// carries the started process's _NET_WM_PID ends the timing. Besides the wall time it reads
// the CPU time the process had used by then, which varies far less on a loaded machine.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {
struct Program {
    std::vector<std::string> argv;
    std::vector<double> mapMs, drawMs, cpuMapMs, cpuDrawMs, rssMiB;
    std::string name() const { return argv[0].substr(argv[0].rfind('/') + 1); }
};

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// CPU time of all threads of a process in milliseconds, from the scheduler's nanosecond
// counters (/proc/PID/task/*/schedstat), far finer than the clock ticks of /proc/PID/stat.
// Threads that already ended are not counted; Qt's threads live as long as the program.
double cpuMsOf(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return -1;
    double ns = 0;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
        double run = 0;
        if (in >> run) ns += run;
    }
    closedir(dir);
    return ns / 1e6;
}

double rssMiBOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

double median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// When a program's window was mapped and when it first drew into it, in the timer's clock.
// With the CPU time the program had used at each of the two moments.
struct WindowTimes {
    double mapped = -1, drawn = -1;
    double cpuMapped = -1, cpuDrawn = -1;
};

class XWatch {
public:
    bool open() {
        m_conn = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_conn)) return false;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_conn, &xcb_damage_id);
        if (!damage || !damage->present) return false;
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(m_conn, xcb_damage_query_version(m_conn, 1, 1),
                                            nullptr));
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            m_conn, xcb_intern_atom(m_conn, 0, sizeof name - 1, name), nullptr);
        if (!atom) return false;
        m_pidAtom = atom->atom;
        free(atom);
        xcb_flush(m_conn);
        return true;
    }
    ~XWatch() {
        if (m_conn) xcb_disconnect(m_conn);
    }
    // Drops events left over from earlier runs.
    void drain() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn))
            free(e);
    }
    // Waits until a top-level window of `pid` is mapped and then drawn into. Every top-level
    // window gets a damage record when it is created, before the program can draw, so its
    // first drawing after the map is seen however early it comes. Negative times after the
    // timeout or when the process ended.
    WindowTimes waitForWindow(pid_t pid, double timeoutMs) {
        WindowTimes times;
        xcb_window_t mapped = 0;
        const double end = nowMs() + timeoutMs;
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn)) {
                const double t = nowMs();
                const uint8_t type = e->response_type & 0x7f;
                if (type == XCB_CREATE_NOTIFY) {
                    const auto* c = reinterpret_cast<xcb_create_notify_event_t*>(e);
                    if (!c->override_redirect) {
                        const xcb_damage_damage_t damage = xcb_generate_id(m_conn);
                        xcb_damage_create(m_conn, damage, c->window,
                                          XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                        xcb_flush(m_conn);
                    }
                } else if (type == XCB_MAP_NOTIFY && !mapped) {
                    const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
                    if (!m->override_redirect && ownedBy(m->window, pid)) {
                        mapped = m->window;
                        times.mapped = t;
                        times.cpuMapped = cpuMsOf(pid);
                    }
                } else if (type == m_damageEvent && mapped) {
                    const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(e);
                    if (d->drawable == mapped) {
                        times.drawn = t;
                        times.cpuDrawn = cpuMsOf(pid);
                    }
                }
                free(e);
                if (times.drawn >= 0) return times;
            }
            if (xcb_connection_has_error(m_conn)) return {};
            if (waitpid(pid, nullptr, WNOHANG) == pid) return {};
            const double left = end - nowMs();
            if (left <= 0) return {};
            pollfd p{xcb_get_file_descriptor(m_conn), POLLIN, 0};
            poll(&p, 1, static_cast<int>(std::min(left, 100.0)) + 1);
        }
    }

private:
    bool ownedBy(xcb_window_t window, pid_t pid) {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1),
            nullptr);
        bool owned = false;
        if (r && xcb_get_property_value_length(r) == 4)
            owned = *static_cast<uint32_t*>(xcb_get_property_value(r)) == uint32_t(pid);
        free(r);
        return owned;
    }

    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = 0;
    uint8_t m_damageEvent = 0;
};

bool runOnce(XWatch& x, Program& p, int rssAfterMs) {
    x.drain();
    std::vector<char*> argv;
    for (std::string& a : p.argv)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const double t0 = nowMs();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    const WindowTimes w = x.waitForWindow(pid, 30000);
    const bool ok = w.drawn >= 0;
    if (ok) {
        const double until = w.mapped + rssAfterMs;
        for (double left; (left = until - nowMs()) > 0;)
            usleep(static_cast<useconds_t>(std::min(left, 200.0) * 1000));
        const double rss = rssMiBOf(pid);
        p.mapMs.push_back(w.mapped - t0);
        p.drawMs.push_back(w.drawn - t0);
        p.cpuMapMs.push_back(w.cpuMapped);
        p.cpuDrawMs.push_back(w.cpuDrawn);
        p.rssMiB.push_back(rss);
        std::printf("  %-22s mapped %7.1f ms (CPU %5.1f), drawn %7.1f ms (CPU %5.1f), "
                    "%5.1f MiB\n",
                    p.name().c_str(), w.mapped - t0, w.cpuMapped, w.drawn - t0, w.cpuDrawn, rss);
    } else {
        std::fprintf(stderr, "%s: no window mapped and drawn\n", p.argv[0].c_str());
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::fflush(stdout);
    return ok;
}

int usage() {
    std::fprintf(stderr, "usage: bench_map_timer [--runs N] [--rss-after MS] -- PROGRAM "
                         "[ARGS...] [-- PROGRAM [ARGS...] ...]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    int runs = 15;
    int rssAfterMs = 2000;
    std::vector<Program> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (a == "--rss-after" && i + 1 < argc)
            rssAfterMs = std::atoi(argv[++i]);
        else if (a == "--")
            programs.emplace_back();
        else if (!programs.empty())
            programs.back().argv.push_back(a);
        else
            return usage();
    }
    programs.erase(std::remove_if(programs.begin(), programs.end(),
                                  [](const Program& p) { return p.argv.empty(); }),
                   programs.end());
    if (programs.empty() || runs < 1) return usage();

    XWatch x;
    if (!x.open()) {
        std::fprintf(stderr, "bench_map_timer: no X display\n");
        return 1;
    }
    // Alternating, and each round in the opposite order of the one before, so that neither
    // program always follows the other.
    for (int r = 0; r < runs; ++r) {
        std::printf("round %d\n", r + 1);
        for (std::size_t k = 0; k < programs.size(); ++k) {
            Program& p = programs[r % 2 ? programs.size() - 1 - k : k];
            if (!runOnce(x, p, rssAfterMs)) return 1;
        }
    }
    std::printf("\nmedians over %d runs each, from exec; ratio to the first program:\n", runs);
    std::printf("  %-22s %21s %21s %11s %11s %9s\n", "", "MapNotify (min)", "first drawing (min)",
                "CPU at map", "CPU drawn", "RSS");
    const Program& base = programs.front();
    for (const Program& p : programs) {
        auto fig = [](const std::vector<double>& v) {
            char text[32];
            std::snprintf(text, sizeof text, "%.1f (%.1f) ms", median(v),
                          *std::min_element(v.begin(), v.end()));
            return std::string(text);
        };
        std::printf("  %-22s %21s %21s %8.1f ms %8.1f ms %5.1f MiB\n", p.name().c_str(),
                    fig(p.mapMs).c_str(), fig(p.drawMs).c_str(), median(p.cpuMapMs),
                    median(p.cpuDrawMs), median(p.rssMiB));
        if (&p == &base) continue;
        std::printf("  %-22s %21.2f %21.2f %11.2f %11.2f %9.2f\n", "  ratio",
                    median(p.mapMs) / median(base.mapMs), median(p.drawMs) / median(base.drawMs),
                    median(p.cpuMapMs) / median(base.cpuMapMs),
                    median(p.cpuDrawMs) / median(base.cpuDrawMs),
                    median(p.rssMiB) / median(base.rssMiB));
    }
    return 0;
}
