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
    std::vector<double> mapMs, cpuMs, rssMiB;
};

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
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

class XWatch {
public:
    bool open() {
        m_conn = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_conn)) return false;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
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
    // Waits until a top-level window of `pid` is mapped; the time of the event's arrival,
    // or a negative value after the timeout or when the process ended.
    double waitForMap(pid_t pid, double timeoutMs) {
        const double end = nowMs() + timeoutMs;
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn)) {
                const double t = nowMs();
                const bool map = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
                const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
                const bool ours = map && !m->override_redirect && ownedBy(m->window, pid);
                free(e);
                if (ours) return t;
            }
            if (xcb_connection_has_error(m_conn)) return -1;
            if (waitpid(pid, nullptr, WNOHANG) == pid) return -1;
            const double left = end - nowMs();
            if (left <= 0) return -1;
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
    const double t1 = x.waitForMap(pid, 30000);
    const double cpu = cpuMsOf(pid);
    bool ok = t1 >= 0;
    if (ok) {
        const double until = t1 + rssAfterMs;
        for (double left; (left = until - nowMs()) > 0;)
            usleep(static_cast<useconds_t>(std::min(left, 200.0) * 1000));
        const double rss = rssMiBOf(pid);
        p.mapMs.push_back(t1 - t0);
        p.cpuMs.push_back(cpu);
        p.rssMiB.push_back(rss);
        std::printf("  %-28s mapped after %7.1f ms (CPU %6.1f ms), %5.1f MiB after %d ms\n",
                    p.argv[0].substr(p.argv[0].rfind('/') + 1).c_str(), t1 - t0, cpu, rss,
                    rssAfterMs);
    } else {
        std::fprintf(stderr, "%s: no window mapped\n", p.argv[0].c_str());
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
    std::printf("\nmedians over %d runs each (exec to MapNotify; CPU time used by then; "
                "resident memory %d ms after mapping):\n",
                runs, rssAfterMs);
    const double base = median(programs.front().mapMs);
    const double baseCpu = median(programs.front().cpuMs);
    for (const Program& p : programs) {
        const double m = median(p.mapMs);
        const double c = median(p.cpuMs);
        std::printf("  %-28s %7.1f ms (min %6.1f)  CPU %6.1f ms  %5.1f MiB   ratio %.2f "
                    "(CPU %.2f)\n",
                    p.argv[0].substr(p.argv[0].rfind('/') + 1).c_str(), m,
                    *std::min_element(p.mapMs.begin(), p.mapMs.end()), c, median(p.rssMiB),
                    m / base, c / baseCpu);
    }
    return 0;
}
