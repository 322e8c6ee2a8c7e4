#include "app/shell/page_answer_watch.h"

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "app/shell/web_process_activity.h"
#include "app/shell/window_shown.h"
#include "core/gobject_ptr.h"
#include "core/log.h"

namespace tessel {
namespace {

constexpr guint kAskEveryMs = 1000;
// A living page answers within milliseconds; on a loaded two-core machine
// its main thread has been seen held for a second or two (a long list
// parsed, the first screen). Five seconds leave that a wide margin and are
// still well before a user gives up on a window.
constexpr int kAnswerWithinSeconds = 5;
// A main thread that used this share of one processor over the wait was at
// work (a long script, a slow machine), not stuck.
constexpr double kBusyShare = 0.2;

// A page that hangs again this soon after it was brought back may hang on
// what it was given back: the next one starts afresh.
constexpr gint64 kRepeatedHangUs = 60 * G_USEC_PER_SEC;

constexpr char kAskState[] = "window.__tesselPageState ? window.__tesselPageState() : null";
constexpr char kWatchKey[] = "tessel-page-answer-watch";

struct Watch {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    guint timer = 0;
    bool loaded = false;
    int generation = 0;  // answers of an earlier page are not this one's
    bool asking = false;
    gint64 askedAt = 0;  // when the unanswered question went out, or its wait began again
    gint64 lateSince = 0;  // when the answer was last found late; 0 while it is not
    std::optional<WebProcessActivity> activityWhenLate;
    std::string lastState;       // the page's last answer, as JSON
    std::string stateToGiveBack;  // for the page that loads after a replacement or crash
    gint64 replacedAt = 0;        // 0 before the first replacement
};

Watch* watchOf(GObject* view) { return static_cast<Watch*>(g_object_get_data(view, kWatchKey)); }

void forgetQuestion(Watch& watch) {
    watch.asking = false;
    ++watch.generation;
}

void onAnswer(GObject* view, GAsyncResult* result, gpointer data) {
    const int generation = GPOINTER_TO_INT(data);
    GErrorSlot error;
    GObjectPtr<JSCValue> value(
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.out()));
    Watch* watch = watchOf(view);
    if (!watch || generation != watch->generation) return;
    // Any answer, an error too, came from a main thread that runs.
    watch->asking = false;
    if (value && jsc_value_is_object(value.get())) {
        GCharPtr json(jsc_value_to_json(value.get(), 0));
        if (json) watch->lastState = json.get();
    }
}

void ask(Watch& watch) {
    watch.asking = true;
    watch.askedAt = g_get_monotonic_time();
    watch.lateSince = 0;
    webkit_web_view_evaluate_javascript(watch.view, kAskState, -1, nullptr, nullptr, nullptr,
                                        onAnswer, GINT_TO_POINTER(watch.generation));
}

// Whether the web process's main thread was at work over the last look:
// running now, or it used a share of a processor since.
bool keptBusy(const std::optional<WebProcessActivity>& before,
              const std::optional<WebProcessActivity>& now, double seconds) {
    if (!now) return false;
    if (now->running) return true;
    return before && now->cpuSeconds - before->cpuSeconds >= kBusyShare * seconds;
}

void replace(Watch& watch) {
    const gint64 now = g_get_monotonic_time();
    const bool again = watch.replacedAt != 0 && now - watch.replacedAt < kRepeatedHangUs;
    watch.replacedAt = now;
    logLine("the page's web process did not answer within " + std::to_string(kAnswerWithinSeconds) +
            " s: the page loads again in a new web process" +
            (again ? ", without the clip it played" : ""));
    watch.stateToGiveBack = again ? std::string() : watch.lastState;
    watch.lastState.clear();
    watch.loaded = false;
    forgetQuestion(watch);
    webkit_web_view_terminate_web_process(watch.view);
    webkit_web_view_reload(watch.view);
}

gboolean check(gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    const gint64 now = g_get_monotonic_time();
    // A page that is not shown may be held back by the engine: its wait
    // starts again when it is shown.
    if (!watch->loaded || !windowShown(watch->window)) {
        if (watch->asking) {
            watch->askedAt = now;
            watch->lateSince = 0;
        }
        return G_SOURCE_CONTINUE;
    }
    if (!watch->asking) {
        ask(*watch);
        return G_SOURCE_CONTINUE;
    }
    if (now - watch->askedAt < gint64{kAnswerWithinSeconds} * G_USEC_PER_SEC)
        return G_SOURCE_CONTINUE;
    // Late: the main thread's work is looked at over the next second (and
    // each second after while it stays late), only now, as /proc is read
    // whole for it.
    const auto activity = webProcessActivity(getpid());
    if (!watch->lateSince) {
        watch->lateSince = now;
        watch->activityWhenLate = activity;
        return G_SOURCE_CONTINUE;
    }
    const double looked = static_cast<double>(now - watch->lateSince) / G_USEC_PER_SEC;
    if (keptBusy(watch->activityWhenLate, activity, looked)) {
        watch->lateSince = now;
        watch->activityWhenLate = activity;
        return G_SOURCE_CONTINUE;
    }
    replace(*watch);
    return G_SOURCE_CONTINUE;
}

// The page takes the state once its script has set up the taker: asked
// again a few times until it has.
constexpr guint kGiveBackEveryMs = 200;
constexpr int kGiveBackTries = 50;

struct GiveBack {
    GWeakRef view;
    int generation;
    std::string script;
    int triesLeft = kGiveBackTries;
};

void tryGiveBack(std::unique_ptr<GiveBack> giveBack);

void onGiveBackAnswer(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<GiveBack> giveBack(static_cast<GiveBack*>(data));
    GErrorSlot error;
    GObjectPtr<JSCValue> value(
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.out()));
    if (value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get())) {
        g_weak_ref_clear(&giveBack->view);
        return;
    }
    if (--giveBack->triesLeft <= 0) {
        g_weak_ref_clear(&giveBack->view);
        return;
    }
    g_timeout_add_once(
        kGiveBackEveryMs,
        [](gpointer data) { tryGiveBack(std::unique_ptr<GiveBack>(static_cast<GiveBack*>(data))); },
        giveBack.release());
}

void tryGiveBack(std::unique_ptr<GiveBack> giveBack) {
    GObjectPtr<GObject> view(static_cast<GObject*>(g_weak_ref_get(&giveBack->view)));
    Watch* watch = view ? watchOf(view.get()) : nullptr;
    if (!watch || watch->generation != giveBack->generation) {
        g_weak_ref_clear(&giveBack->view);
        return;
    }
    GiveBack* asking = giveBack.release();  // the answer's callback owns it
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view.get()), asking->script.c_str(), -1,
                                        nullptr, nullptr, nullptr, onGiveBackAnswer, asking);
}

void giveBackState(Watch& watch) {
    if (watch.stateToGiveBack.empty()) return;
    auto giveBack = std::make_unique<GiveBack>();
    g_weak_ref_init(&giveBack->view, watch.view);
    giveBack->generation = watch.generation;
    giveBack->script = "typeof window.__tesselRestorePage === 'function' ? "
                       "(window.__tesselRestorePage(" +
                       watch.stateToGiveBack + "), true) : false";
    watch.stateToGiveBack.clear();
    tryGiveBack(std::move(giveBack));
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    if (event == WEBKIT_LOAD_STARTED) {
        watch->loaded = false;
        forgetQuestion(*watch);
    }
    if (event == WEBKIT_LOAD_FINISHED) {
        watch->loaded = true;
        giveBackState(*watch);
    }
}

void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                            gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    watch->loaded = false;
    forgetQuestion(*watch);
    // An end asked for through the API is a replacement's own, or a reload's.
    if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) watch->stateToGiveBack = watch->lastState;
}

void onViewDestroyed(GtkWidget* view, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    g_source_remove(watch->timer);
    g_signal_handlers_disconnect_by_data(view, watch);
    g_object_set_data(G_OBJECT(view), kWatchKey, nullptr);
    delete watch;
}

}  // namespace

void replaceWhenPageHangs(GtkWindow* window, WebKitWebView* view) {
    auto* watch = new Watch;
    watch->window = window;
    watch->view = view;
    g_object_set_data(G_OBJECT(view), kWatchKey, watch);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), watch);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), watch);
    g_signal_connect(view, "destroy", G_CALLBACK(onViewDestroyed), watch);
    watch->timer = g_timeout_add(kAskEveryMs, check, watch);
}

}  // namespace tessel
