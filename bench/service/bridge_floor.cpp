// WebKitGTK's own cost of carrying a long text from a script-message reply
// into a bare page, and of JSON.parse on it there, with nothing of
// Tesselview in between: no service, no dispatcher, no runtime, no Vue.
// The floor under the clip list's crossing and parse stages.
//
//   bridge_floor [RUNS [MEGABYTES [PIECE_KIB]]]   (needs a display; prints
//                                      one JSON line of medians in ms)
//
// The texts are JSON arrays of clip-like records cut to about 1, 2, 4, 8 and
// 17 MB, pure ASCII ("ascii") or with a CJK title in every tenth record
// ("cjk"). For each text the page asks for it in one of these ways, in
// turns, and times from its postMessage to the parsed array:
//   whole     one reply, the text made with jsc_value_new_string_from_bytes
//   pieces    the same text in slices of about 1 MB cut at record
//             boundaries, asked for one after the other; the page asks for
//             the next slice before it parses the one it holds
//   object    one reply made with jsc_value_new_from_json (the page gets
//             the array itself and parses nothing)
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

size_t kPieceBytes = 1 << 20;

struct Text {
    std::string json;
    std::vector<size_t> cuts;  // slice starts at record boundaries, then json.size()
};

std::map<std::string, Text> texts;  // "ascii:17" -> text
double lastMakeMs = 0;
int runs = 5;

std::string record(int id, bool cjk) {
    const std::string n = std::to_string(id);
    const std::string title = cjk && id % 10 == 0 ? "夏の海 片段 " + n : "clip " + n;
    return "{\"id\":" + n + ",\"title\":\"" + title + "\",\"file_path\":\"folder " +
           std::to_string(id % 100) + "/clip " + n +
           ".mp4\",\"vertical_screen\":0,\"quality_score\":" + std::to_string(id % 6) +
           ",\"can_play\":1,\"url\":\"http://127.0.0.1:19790/video/folder%20" +
           std::to_string(id % 100) + "/clip%20" + n + ".mp4\"}";
}

Text makeText(size_t megabytes, bool cjk) {
    Text text;
    text.json = "[";
    text.cuts.push_back(0);
    size_t pieceStart = 0;
    for (int id = 1; text.json.size() < megabytes * 1000000; ++id) {
        if (id > 1) text.json += ',';
        if (text.json.size() - pieceStart >= kPieceBytes) {
            pieceStart = text.json.size();
            text.cuts.push_back(pieceStart);
        }
        text.json += record(id, cjk);
    }
    text.json += ']';
    text.cuts.push_back(text.json.size());
    return text;
}

JSCValue* stringValue(JSCContext* context, const char* data, size_t size) {
    GBytes* bytes = g_bytes_new_static(data, size);
    JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
    g_bytes_unref(bytes);
    return value;
}

std::string member(JSCValue* message, const char* name) {
    JSCValue* value = jsc_value_object_get_property(message, name);
    char* text = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_string(value);
    std::string result = text ? text : "";
    g_free(text);
    g_object_unref(value);
    return result;
}

gboolean onMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                   gpointer app) {
    JSCContext* context = jsc_value_get_context(message);
    const std::string ask = member(message, "ask");
    if (ask == "done") {
        std::printf("%s\n", member(message, "results").c_str());
        g_application_quit(G_APPLICATION(app));
        JSCValue* none = jsc_value_new_null(context);
        webkit_script_message_reply_return_value(reply, none);
        g_object_unref(none);
        return TRUE;
    }
    if (ask == "made") {
        JSCValue* ms = jsc_value_new_number(context, lastMakeMs);
        webkit_script_message_reply_return_value(reply, ms);
        g_object_unref(ms);
        return TRUE;
    }
    const Text& text = texts.at(member(message, "text"));
    const auto start = Clock::now();
    JSCValue* value = nullptr;
    if (ask == "whole") {
        value = stringValue(context, text.json.data(), text.json.size());
    } else if (ask == "piece") {
        const size_t index = std::stoul(member(message, "index"));
        if (index + 1 >= text.cuts.size()) {
            value = jsc_value_new_null(context);
        } else {
            const size_t from = text.cuts[index], to = text.cuts[index + 1];
            value = stringValue(context, text.json.data() + from, to - from);
        }
    } else {
        value = jsc_value_new_from_json(context, text.json.c_str());
    }
    lastMakeMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    return TRUE;
}

// The page: a bare document whose script asks for every text in every way,
// taking turns, and sends the medians back.
const char* kPage = R"HTML(<!doctype html><meta charset="utf-8"><body><script>
const RUNS = __RUNS__
const handler = window.webkit.messageHandlers.floor
const ask = (m) => handler.postMessage(m)
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]
// A slice holds whole records: the first begins with "[", the last ends
// with "]", the others end with the "," before the next record.
const parseSlice = (s) => JSON.parse('[' + s.slice(s[0] === '[' ? 1 : 0, -1) + ']')
const ways = {
  async whole(text) {
    let t = performance.now()
    const s = await ask({ ask: 'whole', text })
    const carried = performance.now() - t
    const made = await ask({ ask: 'made' })
    t = performance.now()
    const list = JSON.parse(s)
    return { carried, made, parse: performance.now() - t, total: carried + performance.now() - t, n: list.length, chars: s.length }
  },
  async pieces(text) {
    const t = performance.now()
    const list = []
    let next = ask({ ask: 'piece', text, index: 0 })
    for (let i = 1; ; i++) {
      const s = await next
      if (s === null) break
      next = ask({ ask: 'piece', text, index: i })
      const part = parseSlice(s)
      for (const r of part) list.push(r)
    }
    return { total: performance.now() - t, n: list.length }
  },
  async object(text) {
    const t = performance.now()
    const list = await ask({ ask: 'object', text })
    return { total: performance.now() - t, n: list.length }
  },
}
async function main() {
  const results = []
  for (const text of __TEXTS__) {
    const samples = {}
    // Made into objects in our process, a list costs seconds per megabyte:
    // that way is timed on the smallest text only.
    const order = Object.keys(ways).filter((way) => way !== 'object' || text.endsWith(':1'))
    for (let r = 0; r < RUNS; r++) {
      const turn = r % 2 ? [...order].reverse() : order
      for (const way of turn) {
        const got = await ways[way](text)
        for (const [k, v] of Object.entries(got)) (samples[way + '.' + k] ??= []).push(v)
      }
    }
    const medians = Object.fromEntries(Object.entries(samples).map(([k, v]) => [k, median(v)]))
    results.push({ text, ...medians })
  }
  ask({ ask: 'done', results: JSON.stringify(results) })
}
main().catch((e) => ask({ ask: 'done', results: JSON.stringify({ error: String(e) }) }))
</script>)HTML";

void activate(GtkApplication* app, gpointer) {
    std::string page = kPage;
    std::string names = "[";
    for (const auto& [name, text] : texts) names += (names.size() > 1 ? ",\"" : "\"") + name + "\"";
    names += "]";
    page.replace(page.find("__RUNS__"), 8, std::to_string(runs));
    page.replace(page.find("__TEXTS__"), 9, names);

    GtkWidget* window = gtk_application_window_new(app);
    WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "floor",
                                                                           nullptr);
    g_signal_connect(manager, "script-message-with-reply-received::floor", G_CALLBACK(onMessage),
                     app);
    gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
    gtk_window_present(GTK_WINDOW(window));
    webkit_web_view_load_html(view, page.c_str(), "http://floor.invalid/");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) runs = std::atoi(argv[1]);
    std::vector<size_t> sizes = {1, 2, 4, 8, 17};
    if (argc > 2) sizes = {size_t(std::atoi(argv[2]))};
    if (argc > 3) kPieceBytes = size_t(std::atoi(argv[3])) << 10;
    for (size_t mb : sizes) {
        texts["ascii:" + std::to_string(mb)] = makeText(mb, false);
        texts["cjk:" + std::to_string(mb)] = makeText(mb, true);
    }
    GtkApplication* app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(activate), nullptr);
    char* noArgs[] = {argv[0], nullptr};
    const int status = g_application_run(G_APPLICATION(app), 1, noArgs);
    g_object_unref(app);
    return status;
}
