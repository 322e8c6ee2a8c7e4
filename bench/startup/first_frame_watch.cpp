// Starts a program and watches, from outside, what its user sees: when its
// window is mapped, when a helper process of a given name appears, and when
// the window first shows what it is waiting for (a video frame, or a bar of
// a given colour at the bottom). Optionally it then waits a while and sums
// the proportional set size (PSS) of the program's whole process tree.
//
//   first_frame_watch [--video | --bar RRGGBB] [--helper NAME]... [--timeout S]
//                     [--pss-after S] [--wait-exit] -- COMMAND [ARGS...]
//
// Prints one JSON object: times in seconds from just before exec, the exec
// moment as Unix milliseconds (to line up marks the program takes itself),
// and the PSS of each process of the tree in KiB. The program is ended with
// SIGTERM (then SIGKILL) once everything is measured, or, with --wait-exit,
// left to end by itself within the time-out. Needs $DISPLAY and a
// window manager that keeps _NET_CLIENT_LIST (openbox does).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    bool video = false;
    bool bar = false;
    unsigned long barColour = 0;
    std::vector<std::string> helpers;
    double timeout = 30;
    double pssAfter = -1;
    bool waitExit = false;
    std::vector<char*> command;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: first_frame_watch [--video | --bar RRGGBB] [--helper NAME]... "
                 "[--timeout S] [--pss-after S] [--wait-exit] -- COMMAND [ARGS...]\n");
    std::exit(64);
}

Options parse(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : (usage(), ""); };
        if (arg == "--") {
            ++i;
            break;
        } else if (arg == "--video") {
            options.video = true;
        } else if (arg == "--bar") {
            options.bar = true;
            options.barColour = std::stoul(next(), nullptr, 16);
        } else if (arg == "--helper") {
            options.helpers.push_back(next());
        } else if (arg == "--timeout") {
            options.timeout = std::stod(next());
        } else if (arg == "--wait-exit") {
            options.waitExit = true;
        } else if (arg == "--pss-after") {
            options.pssAfter = std::stod(next());
        } else {
            usage();
        }
    }
    for (; i < argc; ++i) options.command.push_back(argv[i]);
    if (options.command.empty() || options.video == options.bar) usage();
    options.command.push_back(nullptr);
    return options;
}

// --- Process tree ------------------------------------------------------------

struct ProcessInfo {
    pid_t parent = 0;
    std::string name;
};

std::map<pid_t, ProcessInfo> readProcesses() {
    std::map<pid_t, ProcessInfo> processes;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pidText = entry.path().filename();
        if (pidText.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...: comm may hold spaces and parentheses.
        size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        ProcessInfo info;
        info.name = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 2));
        char state;
        rest >> state >> info.parent;
        processes[std::stoi(pidText)] = info;
    }
    return processes;
}

std::set<pid_t> processTree(pid_t root, const std::map<pid_t, ProcessInfo>& processes) {
    std::set<pid_t> tree{root};
    for (bool grown = true; grown;) {
        grown = false;
        for (const auto& [pid, info] : processes)
            if (tree.count(info.parent) && tree.insert(pid).second) grown = true;
    }
    return tree;
}

long pssKiB(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value;
    while (rollup >> key) {
        if (key == "Pss:" && rollup >> value) return value;
        rollup.ignore(1 << 16, '\n');
    }
    return 0;
}

// --- The window ----------------------------------------------------------------

std::vector<Window> clientWindows(Display* display) {
    Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", True);
    std::vector<Window> windows;
    if (clientList == None) return windows;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), clientList, 0, 4096, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data) {
        auto* list = reinterpret_cast<Window*>(data);
        windows.assign(list, list + count);
        XFree(data);
    }
    return windows;
}

pid_t windowPid(Display* display, Window window) {
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None) return 0;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (count == 1) pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

bool viewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) &&
           attributes.map_state == IsViewable && attributes.width > 1 && attributes.height > 1;
}

// The picture shows a video frame when a good part of the window is in
// strong colours (the test pattern): players show flat greys or black
// before the first frame, and our interface is grey and dark blue.
bool showsVideo(XImage* image) {
    int strong = 0, sampled = 0;
    for (int y = 0; y < image->height; y += 4)
        for (int x = 0; x < image->width; x += 4) {
            unsigned long p = XGetPixel(image, x, y);
            int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            strong += std::max({r, g, b}) - std::min({r, g, b}) > 120;
            ++sampled;
        }
    return strong * 100 >= sampled * 15;
}

bool near(unsigned long a, unsigned long b) {
    for (int shift : {16, 8, 0})
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 6) return false;
    return true;
}

// The bar has painted when most of a row near the bottom has its colour.
bool showsBar(XImage* image, unsigned long colour) {
    int y = image->height - 20, matching = 0;
    for (int x = 0; x < image->width; ++x) matching += near(XGetPixel(image, x, y), colour);
    return matching * 2 > image->width;
}

// The window's picture as the screen shows it: read from the root window,
// since reading a window whose rectangle leaves the screen fails.
XImage* grabOnScreen(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return nullptr;
    Window root = DefaultRootWindow(display), unused;
    int x, y;
    if (!XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &unused)) return nullptr;
    int left = std::max(x, 0), top = std::max(y, 0);
    int right = std::min(x + attributes.width, DisplayWidth(display, DefaultScreen(display)));
    int bottom = std::min(y + attributes.height, DisplayHeight(display, DefaultScreen(display)));
    if (right - left < 2 || bottom - top < 2) return nullptr;
    return XGetImage(display, root, left, top, right - left, bottom - top, AllPlanes, ZPixmap);
}

int errorsIgnored(Display*, XErrorEvent*) { return 0; }  // windows may go away between calls

pid_t watched = 0;

// Ending the watcher ends the program it started.
void endWatched(int signal) {
    if (watched > 0) kill(watched, SIGTERM);
    _exit(128 + signal);
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first_frame_watch: cannot open display\n");
        return 1;
    }
    XSetErrorHandler(errorsIgnored);

    auto execWall = std::chrono::system_clock::now();
    auto start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        execvp(options.command[0], options.command.data());
        std::perror("exec");
        _exit(127);
    }
    watched = child;
    signal(SIGTERM, endWatched);
    signal(SIGINT, endWatched);
    auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };

    double mapped = -1, shown = -1;
    std::map<std::string, double> helperSeen;
    bool exited = false;
    while (seconds() < options.timeout) {
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            break;
        }
        if (helperSeen.size() < options.helpers.size()) {
            auto processes = readProcesses();
            for (pid_t pid : processTree(child, processes))
                for (const auto& name : options.helpers)
                    if (!helperSeen.count(name) && processes[pid].name.rfind(name, 0) == 0)
                        helperSeen[name] = seconds();
        }
        // Every viewable window of the tree counts: a player may map a first
        // window and replace it (mpv does while it picks a video output).
        if (shown < 0) {
            auto tree = processTree(child, readProcesses());
            for (Window candidate : clientWindows(display)) {
                if (!tree.count(windowPid(display, candidate)) || !viewable(display, candidate))
                    continue;
                if (mapped < 0) mapped = seconds();
                XImage* image = grabOnScreen(display, candidate);
                if (!image) continue;
                bool seen = options.video ? showsVideo(image) : showsBar(image, options.barColour);
                XDestroyImage(image);
                if (seen) {
                    shown = seconds();
                    break;
                }
            }
        }
        if (shown >= 0 && helperSeen.size() == options.helpers.size()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }

    std::ostringstream pss;
    if (options.pssAfter >= 0 && shown >= 0 && !exited) {
        std::this_thread::sleep_for(std::chrono::duration<double>(options.pssAfter));
        auto processes = readProcesses();
        long total = 0;
        pss << ", \"pss_kib\": {";
        bool first = true;
        for (pid_t pid : processTree(child, processes)) {
            long kib = pssKiB(pid);
            total += kib;
            pss << (first ? "" : ", ") << "\"" << processes[pid].name << " " << pid
                << "\": " << kib;
            first = false;
        }
        pss << "}, \"pss_total_kib\": " << total;
    }

    if (!exited && options.waitExit) {
        while (seconds() < options.timeout && waitpid(child, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!exited) {
        kill(child, SIGTERM);
        for (int i = 0; i < 100 && waitpid(child, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }

    auto field = [](double value) {
        return value < 0 ? std::string("null") : std::to_string(value);
    };
    std::printf("{\"exec_unix_ms\": %.3f, \"mapped\": %s, \"shown\": %s",
                std::chrono::duration<double, std::milli>(execWall.time_since_epoch()).count(),
                field(mapped).c_str(), field(shown).c_str());
    for (const auto& name : options.helpers)
        std::printf(", \"%s\": %s", name.c_str(),
                    field(helperSeen.count(name) ? helperSeen[name] : -1).c_str());
    std::printf("%s, \"exited_early\": %s}\n", pss.str().c_str(), exited ? "true" : "false");
    return 0;
}
