/*
 * Registers the "TesselTest" methods through which a scenario script drives and inspects the
 * running program: child processes and their descriptors, the window, reloads, slow lists, timings
 * and screenshots. Work on the window or the page is handed to the main thread, and the method
 * waits for it where it needs the result. TestServiceState is shared with the test driver: the
 * methods set its expectation flags and read the window, settings and recorded addresses from it,
 * so it must outlive the registered methods.
 */
#include "tests/e2e/test_service.h"

#include <gtk/gtk.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "app/desktop/dropped_items.h"
#include "app/service/clip_list_query.h"
#include "app/service/json_text.h"
#include "app/service/record_json.h"
#include "app/desktop/folder_drop.h"
#include "app/shell/main_thread.h"
#include "app/shell/window_facilities.h"
#include "core/events.h"
#include "core/gobject_ptr.h"
#include "media/clip_url.h"
#include "store/videos.h"

namespace tessel::e2e {
namespace {

// Carries one screenshot from the Screenshot method to onSnapshot: the file to write, and the
// promise on which the method waits.
struct SnapshotRun {
    std::string path;
    std::promise<Error> done;
};

// Takes back ownership of the SnapshotRun that Screenshot allocated. Each way out sets the promise
// exactly once; a new early return must do so too, or the waiting method gets a broken promise
// instead of an error text.
void onSnapshot(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<SnapshotRun> run(static_cast<SnapshotRun*>(data));
    GErrorSlot error;
    GObjectPtr<GdkTexture> texture(
        webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, error.out()));
    if (!texture) {
        GErrorPtr failure = error.take();
        run->done.set_value(std::string("snapshot failed: ") + (failure ? failure->message : "?"));
        return;
    }
    if (!gdk_texture_save_to_png(texture.get(), run->path.c_str())) {
        run->done.set_value("cannot write " + run->path);
        return;
    }
    // An empty Error means success.
    run->done.set_value(std::nullopt);
}

// Runs a command to its end (no shell, no standard input); the scenario
// reads its status and output.
nlohmann::json runCommand(const std::vector<std::string>& argv) {
    // Without a first element there is no program to start, so this is answered in the same shape
    // as a failed start, with status -1.
    if (argv.empty()) return {{"status", -1}, {"stdout", ""}, {"stderr", "no command"}};
    std::vector<char*> args;
    // GLib wants an array of non-const pointers that ends in null. The pointers refer to the
    // caller's strings, which stay alive for the whole synchronous call.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint wait = 0;
    GErrorSlot error;
    // False means that the command could not be started or its output not be read; a command that
    // ran and exited with an error still gets to the result below.
    if (!g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                      &err, &wait, error.out())) {
        GErrorPtr failure = error.take();
        return {{"status", -1}, {"stdout", ""}, {"stderr", failure ? failure->message : "?"}};
    }
    nlohmann::json result{
        {"status", g_spawn_check_wait_status(wait, nullptr) ? 0 : WEXITSTATUS(wait)},
        {"stdout", out ? out : ""},
        {"stderr", err ? err : ""}};
    g_free(out);
    g_free(err);
    return result;
}

// readlink adds no closing zero, so the length comes from its return value. A link that can't be
// read, such as one of a descriptor closed in the meantime, gives an empty text.
std::string linkTarget(const std::string& path) {
    char target[4096];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// Every process below this one, found through the parents that /proc gives.
std::vector<pid_t> descendants() {
    // First maps each parent to its children in one pass over /proc, then walks down from this
    // process. This process itself is not in the result.
    std::map<pid_t, std::vector<pid_t>> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Only the entries whose names are all digits are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The line reads "PID (NAME) STATE PARENT ...", and the name may itself hold spaces and
        // brackets, so the last ')' marks its end. From "12 (a) b) S 7" the rest is "S 7", which
        // gives parent 7.
        const size_t close = line.rfind(')');
        // A process that ended since the directory was listed leaves an empty line and is passed
        // over.
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        pid_t parent = 0;
        rest >> state >> parent;
        children[parent].push_back(static_cast<pid_t>(std::stol(name)));
    }
    std::vector<pid_t> found;
    std::vector<pid_t> queue = {getpid()};
    // A process has one parent in the map, so it is found once. The order of the result is that of
    // the walk, not of age or number.
    while (!queue.empty()) {
        const pid_t next = queue.back();
        queue.pop_back();
        for (pid_t child : children[next]) {
            found.push_back(child);
            queue.push_back(child);
        }
    }
    return found;
}

// The added slash keeps "/a/clips2/x" from counting as inside "/a/clips". An empty folder must
// match nothing, since "/" alone would match every absolute path.
bool startsWithFolder(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.rfind(folder + "/", 0) == 0;
}

bool isProgramFile(const std::string& path, const std::string& clipFolder) {
    const char* configHome = g_getenv("XDG_CONFIG_HOME");
    return startsWithFolder(path, configHome ? configHome : "") ||
           startsWithFolder(path, clipFolder);
}

// Sockets and files that a child process holds and that are also open here,
// other than the standard three streams, which children inherit on purpose.
// Each as "PID (NAME) fd N: TARGET".
std::vector<std::string> descriptorsSharedWithChildren(const std::string& clipFolder) {
    // Descriptors are compared by their link targets. A socket's target holds its inode number, so
    // equal texts mean the same socket; for a file they mean the same path, even if each process
    // opened it by itself.
    std::set<std::string> ours;
    std::set<std::string> standard;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const std::string target = linkTarget(entry.path());
        const int fd = std::stoi(entry.path().filename());
        (fd <= 2 ? standard : ours).insert(target);
    }
    std::vector<std::string> shared;
    for (pid_t child : descendants()) {
        const std::string dir = "/proc/" + std::to_string(child);
        std::ifstream commFile(dir + "/comm");
        std::string comm;
        std::getline(commFile, comm);
        std::error_code error;
        // With an error code given, a child that has ended or whose descriptors can't be listed
        // yields no entries instead of throwing.
        for (const auto& entry : std::filesystem::directory_iterator(dir + "/fd", error)) {
            const std::string target = linkTarget(entry.path());
            // A target that is also one of the standard streams is left out whatever number it has
            // in the child.
            if (target.empty() || standard.count(target) || !ours.count(target)) continue;
            // What the program itself opens are sockets and files in its data
            // directory and clip folder; WebKit hands its processes shared
            // memory, pipes and files of its own on purpose.
            if (target.rfind("socket:", 0) != 0 && !isProgramFile(target, clipFolder)) continue;
            shared.push_back(std::to_string(child) + " (" + comm + ") fd " +
                             entry.path().filename().string() + ": " + target);
        }
    }
    return shared;
}

// A helper process that opens `count` connections to the port, sends
// nothing on them and holds them until this process ends. It raises its own
// descriptor limit to the hard one first, whatever this process set.
constexpr const char* kIdleClients = R"(
import os, resource, socket, sys, time
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
port, count = int(sys.argv[1]), int(sys.argv[2])
held = []
for _ in range(count):
    client = socket.socket()
    client.connect(("127.0.0.1", port))
    held.append(client)
print("ready", len(held), flush=True)
parent = os.getppid()
while os.getppid() == parent:
    time.sleep(0.5)
)";

// Starts the helper and blocks until it has printed its first line, so on success the connections
// are already open. The result is the number that the helper says it holds.
Result<int64_t> holdIdleConnections(int64_t port, int64_t count) {
    const std::string portText = std::to_string(port), countText = std::to_string(count);
    const char* argv[] = {"python3", "-c", kIdleClients, portText.c_str(), countText.c_str(),
                          nullptr};
    GErrorSlot error;
    int out = -1;
    // A direct child (not reaped through an intermediate one), so that it
    // sees this process end.
    GPid pid = 0;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH |
                                                           G_SPAWN_DO_NOT_REAP_CHILD),
                                  nullptr, nullptr, &pid, nullptr, &out, nullptr, error.out())) {
        GErrorPtr failure = error.take();
        return Result<int64_t>::fail(failure ? failure->message : "cannot start the helper");
    }
    // Reads byte by byte up to the line end, because the helper keeps running and its output would
    // not come to an end. If it dies first, the read stops at the end of the pipe and the line
    // lacks "ready".
    std::string line;
    char c;
    while (read(out, &c, 1) == 1 && c != '\n') line += c;
    close(out);
    if (line.rfind("ready ", 0) != 0) return Result<int64_t>::fail("helper said: " + line);
    // "ready 50" gives "50" after its first six characters, and so 50.
    return Result<int64_t>::ok(std::stoll(line.substr(6)));
}

// The name becomes part of a file path, so it may hold no slash or dot and stays a single name in
// the screenshot folder.
bool safeName(const std::string& name) {
    if (name.empty()) return false;
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // have for bytes above 127.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
    return true;
}

}  // namespace

void registerTestService(ServiceRegistry& registry, TestServiceState& state) {
    registry.add("TesselTest", "Echo", [](nlohmann::json value) { return value; });
    // The text is returned as an Error, so the call fails with a message that the scenario chose.
    registry.add("TesselTest", "Fail", [](std::string text) -> Error { return text; });
    registry.add("TesselTest", "Sleep", [](int64_t ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return true;
    });
    // True when the call itself runs off the main thread.
    registry.add("TesselTest", "MainThreadFree", [] { return !onMainThread(); });
    // Joining before returning keeps the captured references valid and means that emit has
    // returned by the time the scenario gets its answer.
    registry.add("TesselTest", "EmitFromThread", [](std::string name, nlohmann::json datum) {
        std::thread emitter([&] { appEvents().emit(name, datum); });
        emitter.join();
        return true;
    });
    registry.add("TesselTest", "DescriptorsSharedWithChildren", [&state] {
        return descriptorsSharedWithChildren(state.parts->settings().videoPath());
    });
    // Reads the present limits first so that only the soft one changes. The hard one stays, which
    // lets a later call raise the soft limit again; a value above the hard limit makes the call
    // return false.
    registry.add("TesselTest", "LimitDescriptors", [](int64_t limit) {
        rlimit descriptors{};
        getrlimit(RLIMIT_NOFILE, &descriptors);
        descriptors.rlim_cur = static_cast<rlim_t>(limit);
        return setrlimit(RLIMIT_NOFILE, &descriptors) == 0;
    });
    registry.add("TesselTest", "HoldIdleConnections", holdIdleConnections);
    registry.add("TesselTest", "IsFullscreen", [] { return isFullscreen(); });
    registry.add("TesselTest", "ToggleFullscreen", [] { return toggleFullscreen(); });
    // GTK may only be used from the main thread, so the size is read there while this call waits.
    registry.add("TesselTest", "WindowSize", [&state] {
        return runOnMainThreadAndWait([&state] {
            GtkWidget* window = GTK_WIDGET(state.window.window);
            return std::vector<int64_t>{gtk_widget_get_width(window),
                                        gtk_widget_get_height(window)};
        });
    });
    // A drop as a file manager makes it (text/uri-list), handed to the
    // window's drop handling without an X drag.
    registry.add("TesselTest", "DropUriList", [](std::string uriList) {
        std::vector<std::string> uris = parseUriList(uriList);
        // Waiting is what allows the list to be captured by reference, and it means that the drop
        // has been handed over before the count is returned.
        runOnMainThreadAndWait([&uris] { handleDroppedUris(uris, appEvents()); });
        return uris.size();
    });
    registry.add("TesselTest", "Command",
                 [](std::vector<std::string> argv) { return runCommand(argv); });
    // A scenario whose window closes can't return a result of its own. With this flag set
    // beforehand, the driver ends with status 0 instead of the default 1.
    registry.add("TesselTest", "ExpectWindowClose", [&state] {
        state.windowCloseExpected = true;
        return true;
    });
    // Returns only the description of the list; writeJsonPieces makes the elements. All lists
    // report into the same watch, so two written at once would mix their progress.
    registry.add("TesselTest", "SlowList",
                 [&state](int64_t count, int64_t pauseMs, int64_t failAt) {
                     return SlowList{count, pauseMs, failAt, &state.slowList};
                 });
    // The three values are loaded one after another, so they may belong to slightly different
    // moments of the writing.
    registry.add("TesselTest", "SlowListWriter", [&state] {
        return nlohmann::json{{"written", state.slowList.written.load()},
                              {"writing", state.slowList.writing.load()},
                              {"stopped", state.slowList.stopped.load()}};
    });
    // The flag has to be set before the reload is asked for. Otherwise the page could finish
    // loading first, and the driver would take no notice and not run the scenario again.
    registry.add("TesselTest", "ReloadPage", [&state] {
        state.reloadExpected = true;
        runOnMainThread([&state] { webkit_web_view_reload(state.window.view); });
        return true;
    });
    // For a reload that something other than ReloadPage brings about: only the flag is set, and
    // the driver clears it when the next load finishes.
    registry.add("TesselTest", "ExpectReload", [&state] {
        state.reloadExpected = true;
        return true;
    });
    registry.add("TesselTest", "ExternalUris", [&state] {
        // The guard is held until the copy for the caller has been made, so the list can't change
        // during copying by anyone who takes the same lock.
        std::lock_guard guard(state.lock);
        return state.externalUris;
    });
    // Runs a command (found on PATH) to its end, its output read whole: the
    // reference that page benchmarks time in turn with their own calls.
    registry.add(
        "TesselTest", "TimeCommand", [](std::vector<std::string> argv) -> Result<nlohmann::json> {
            if (argv.empty()) return Result<nlohmann::json>::fail("no command given");
            std::vector<char*> args;
            for (std::string& arg : argv) args.push_back(arg.data());
            args.push_back(nullptr);
            gchar* outText = nullptr;
            gchar* errText = nullptr;
            int status = 0;
            GErrorSlot error;
            // The measured time covers starting the process, reading its output and waiting for
            // its end.
            const auto start = std::chrono::steady_clock::now();
            const bool ran =
                g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                             &outText, &errText, &status, error.out());
            // Ownership is taken before the check for failure, so the early return frees both
            // texts too.
            GCharPtr out(outText), err(errText);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            // A command that exits with anything but 0 gives no timing, so a quick failure can't
            // pass for a fast run.
            if (!ran || !g_spawn_check_wait_status(status, nullptr))
                return Result<nlohmann::json>::fail(argv[0] + " failed");
            return Result<nlohmann::json>::ok(
                {{"ms", ms}, {"bytes", out ? std::strlen(out.get()) : 0}});
        });
    // The back end's own stages of a clip list, on the program's library:
    // the query read into records, then the JSON text (milliseconds); and
    // both as the program runs them, the text written in pieces while the
    // rows are read ("written").
    registry.add("TesselTest", "ListStages",
                 [&state](std::vector<CategoryTagFilter> filters, int64_t minRating) {
                     using Clock = std::chrono::steady_clock;
                     // Made before the clock starts, so that reading the settings is not counted
                     // as part of the query.
                     const ClipUrlBuilder urlFor =
                         clipUrlBuilder(state.parts->settings().effectivePort());
                     const auto start = Clock::now();
                     auto videos =
                         getFilteredVideos(state.parts->library(), urlFor, filters, minRating);
                     const auto queried = Clock::now();
                     const std::string text = videoListJson(videos.value);
                     const auto written = Clock::now();
                     JsonArrayPieces pieces([](std::string) { return true; });
                     // A start of its own, so that "written" covers only the combined way and can
                     // be set against "query" plus "text".
                     const auto piecedStart = Clock::now();
                     // Timed only: the pieces and the rest are dropped.
                     static_cast<void>(writeJsonPieces(
                         ClipListQuery{&state.parts->library(),
                                       filteredVideosQuery(filters, minRating), urlFor},
                         pieces));
                     const auto pieced = Clock::now();
                     auto ms = [](auto from, auto to) {
                         return std::chrono::duration<double, std::milli>(to - from).count();
                     };
                     return nlohmann::json{{"query", ms(start, queried)},
                                           {"text", ms(queried, written)},
                                           {"written", ms(piecedStart, pieced)},
                                           {"bytes", text.size()}};
                 });
    registry.add("TesselTest", "Screenshot", [&state](std::string name) -> Result<std::string> {
        if (state.screenshotDir.empty())
            return Result<std::string>::fail("no --screenshot-dir given");
        if (!safeName(name))
            return Result<std::string>::fail("screenshot names use a-z, 0-9, - and _");
        // onSnapshot deletes this object, perhaps before the method goes on, so the path and the
        // future are taken out of it before the work is posted.
        auto* run = new SnapshotRun{state.screenshotDir + "/" + name + ".png", {}};
        std::string path = run->path;
        auto done = run->done.get_future();
        runOnMainThread([&state, run] {
            webkit_web_view_get_snapshot(state.window.view, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                         WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, onSnapshot, run);
        });
        // Blocks until onSnapshot sets the promise. That callback needs the main loop, so this
        // method must not itself run on the main thread, or the wait would never end.
        if (Error error = done.get()) return Result<std::string>::fail(*error);
        return Result<std::string>::ok(path);
    });
}

}  // namespace tessel::e2e
