/*
 * Puts the player on the session's D-Bus as an MPRIS media player and relays what the desktop asks
 * back to the page. State flows one way: update() stores the page's report with its arrival time,
 * and the property reads, change signals and position estimates are worked out from that pair.
 * Requests flow the other way through ask(), which emits an event and leaves the stored state
 * alone, so a new volume or pause becomes visible on the bus once the page reports it. Both
 * interfaces must be registered before a bus name is requested.
 */
#include "app/desktop/mpris_service.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/desktop/mpris_interfaces.h"
#include "core/gobject_ptr.h"
#include "core/log.h"

namespace tessel {
namespace {

constexpr const char* kBusName = "org.mpris.MediaPlayer2.tesselview";
constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
constexpr const char* kDesktopEntry = "io.brindlework.tesselview";
// The player library's speed menu goes from half to twice the normal rate.
constexpr double kMinimumRate = 0.5;
// Both bounds are announced to clients and also clamp the rates that onSetProperty passes on, so
// the two uses must stay in step.
constexpr double kMaximumRate = 2.0;
// A reported position this far from where playback should be is a seek.
constexpr int64_t kSeekJumpMicroseconds = 1'000'000;

// New GVariants start with a floating reference that the first taker absorbs. Sinking it here
// gives the map a full reference, so a value survives being added to a builder and is released by
// exactly one unref.
GVariant* owned(GVariant* value) { return g_variant_ref_sink(value); }

// The explicit length 0 is what permits the null pointer; a length of -1 would make GLib walk the
// array for its terminator.
GVariant* emptyStrings() { return g_variant_new_strv(nullptr, 0); }

// The clip's file as a file: address, from the clip folder of the moment.
std::string clipFileUri(const std::string& folder, const std::string& filePath) {
    if (folder.empty() || filePath.empty()) return {};
    GCharPtr path(g_build_filename(folder.c_str(), filePath.c_str(), nullptr));
    GCharPtr uri(g_filename_to_uri(path.get(), nullptr, nullptr));
    return uri ? uri.get() : std::string();
}

}  // namespace

// Registers the root object, then the player object, and takes the name last, so a client that
// sees the name appear finds both interfaces answering. The callbacks receive this object's bare
// pointer, so it must stay at its address until the destructor has withdrawn them.
MprisService::MprisService(GDBusConnection* bus, GtkWindow* window, EventSink& events,
                           std::function<std::string()> clipFolder)
    : bus_(bus), window_(window), events_(events), clipFolder_(std::move(clipFolder)) {
    // The interfaces as gdbus-codegen read them from mpris_interfaces.xml.
    // GDBus wants them writable for its reference count only.
    auto* root = const_cast<GDBusInterfaceInfo*>(&tessel_mpris_media_player2_interface);
    auto* player = const_cast<GDBusInterfaceInfo*>(&tessel_mpris_media_player2_player_interface);
    GError* error = nullptr;
    rootRegistration_ = g_dbus_connection_register_object(bus_, kObjectPath, root, vtable(), this,
                                                          nullptr, &error);
    if (rootRegistration_)
        playerRegistration_ = g_dbus_connection_register_object(bus_, kObjectPath, player,
                                                                vtable(), this, nullptr, &error);
    // The player id stays 0 when either registration fails, because the second is tried only after
    // the first succeeds. No name is taken then, and the destructor skips the ids that are still
    // 0.
    if (!playerRegistration_) {
        logLine(std::string("media controls are off: ") +
                (error ? error->message : "no interface"));
        if (error) g_error_free(error);
        return;
    }
    ownName(kBusName);
}

// Gives up the name before the objects behind it, the reverse of the constructor's order.
MprisService::~MprisService() {
    if (nameOwner_) g_bus_unown_name(nameOwner_);
    if (playerRegistration_) g_dbus_connection_unregister_object(bus_, playerRegistration_);
    if (rootRegistration_) g_dbus_connection_unregister_object(bus_, rootRegistration_);
}

void MprisService::ownName(const std::string& name) {
    // Without queueing, a name that is already held is reported through onNameLost at once,
    // instead of this process waiting in line for it.
    nameOwner_ =
        g_bus_own_name_on_connection(bus_, name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                     nullptr, onNameLost, this, nullptr);
}

// Another process (a second window run by the test driver, say) holds the
// plain name: the MPRIS way is a name of one's own below it.
void MprisService::onNameLost(GDBusConnection* bus, const gchar*, gpointer self) {
    auto* service = static_cast<MprisService*>(self);
    // A null bus means the connection itself is gone, so another name would not help. The flag
    // limits the fallback to one attempt; losing the second name as well ends the matter.
    if (!bus || service->triedInstanceName_) return;
    service->triedInstanceName_ = true;
    // The old request has to be withdrawn even though it holds no name, since ownName overwrites
    // its id. Process 4211 then asks for "org.mpris.MediaPlayer2.tesselview.instance4211".
    g_bus_unown_name(service->nameOwner_);
    service->ownName(std::string(kBusName) + ".instance" + std::to_string(getpid()));
}

// Captures the old properties and the old position estimate before replacing the state, as both
// are computed from state_ and reportedAt_. With the old report at 10 s, rate 2 and 3 s elapsed,
// 16 s is expected: a report of 16.4 s passes as drift, while one of 40 s sends Seeked with
// 40000000. A change of clip sends no Seeked, because the new track id in Metadata already tells
// clients.
void MprisService::update(const PlaybackState& state) {
    auto before = properties(kPlayerInterface);
    const auto now = std::chrono::steady_clock::now();
    const bool sameClip = state.clip && state_.clip && state.clip->id == state_.clip->id;
    const int64_t expected = positionMicroseconds(state_, reportedAt_, now);
    state_ = state;
    reportedAt_ = now;
    announceChanges(kPlayerInterface, before);
    const int64_t reported = positionMicroseconds(state_, reportedAt_, now);
    if (sameClip && std::llabs(reported - expected) > kSeekJumpMicroseconds)
        g_dbus_connection_emit_signal(bus_, nullptr, kObjectPath, kPlayerInterface, "Seeked",
                                      g_variant_new("(x)", reported), nullptr);
}

// Builds the values afresh from state_; the caller must unref each one. Any interface name but the
// root one gets the player's set. Position is left out on purpose: it moves constantly while
// playing and would make every update count as a change, so onGetProperty answers it separately.
std::map<std::string, GVariant*> MprisService::properties(const std::string& interface) const {
    std::map<std::string, GVariant*> values;
    if (interface == kRootInterface) {
        values["CanQuit"] = owned(g_variant_new_boolean(TRUE));
        values["CanRaise"] = owned(g_variant_new_boolean(TRUE));
        values["HasTrackList"] = owned(g_variant_new_boolean(FALSE));
        values["Identity"] = owned(g_variant_new_string("Tesselview"));
        values["DesktopEntry"] = owned(g_variant_new_string(kDesktopEntry));
        values["SupportedUriSchemes"] = owned(emptyStrings());
        values["SupportedMimeTypes"] = owned(emptyStrings());
        return values;
    }
    const bool hasClip = state_.clip.has_value();
    GVariantBuilder metadata;
    g_variant_builder_init(&metadata, G_VARIANT_TYPE("a{sv}"));
    if (hasClip) {
        std::string trackId = clipTrackId(state_.clip->id);
        g_variant_builder_add(&metadata, "{sv}", "mpris:trackid",
                              g_variant_new_object_path(trackId.c_str()));
        g_variant_builder_add(&metadata, "{sv}", "xesam:title",
                              g_variant_new_string(state_.clip->title.c_str()));
        std::string uri =
            clipFileUri(clipFolder_ ? clipFolder_() : std::string(), state_.clip->filePath);
        if (!uri.empty())
            g_variant_builder_add(&metadata, "{sv}", "xesam:url",
                                  g_variant_new_string(uri.c_str()));
        if (auto length = lengthMicroseconds(state_))
            g_variant_builder_add(&metadata, "{sv}", "mpris:length", g_variant_new_int64(*length));
        // MPRIS wants a 32-bit count here, so the 64-bit one is capped rather than cut to its low
        // bits.
        g_variant_builder_add(&metadata, "{sv}", "xesam:useCount",
                              g_variant_new_int32(static_cast<gint32>(
                                  std::min<int64_t>(state_.clip->playCount, G_MAXINT32))));
        if (auto lastUsed = lastUsedText(*state_.clip))
            g_variant_builder_add(&metadata, "{sv}", "xesam:lastUsed",
                                  g_variant_new_string(lastUsed->c_str()));
    } else {
        // A player without a track still names one, using the path MPRIS reserves for that case.
        g_variant_builder_add(&metadata, "{sv}", "mpris:trackid",
                              g_variant_new_object_path(kNoTrack));
    }
    values["PlaybackStatus"] = owned(g_variant_new_string(playbackStatus(state_)));
    // A report may carry rate 0, which MPRIS does not allow as a Rate, so it is shown as 1.0.
    values["Rate"] = owned(g_variant_new_double(state_.rate > 0 ? state_.rate : 1.0));
    values["Metadata"] = owned(g_variant_builder_end(&metadata));
    values["Volume"] = owned(g_variant_new_double(state_.volume));
    values["MinimumRate"] = owned(g_variant_new_double(kMinimumRate));
    values["MaximumRate"] = owned(g_variant_new_double(kMaximumRate));
    values["CanGoNext"] = owned(g_variant_new_boolean(state_.canNext));
    values["CanGoPrevious"] = owned(g_variant_new_boolean(state_.canPrevious));
    values["CanPlay"] = owned(g_variant_new_boolean(state_.canPlay && !state_.boss));
    values["CanPause"] = owned(g_variant_new_boolean(hasClip));
    values["CanSeek"] = owned(g_variant_new_boolean(lengthMicroseconds(state_).has_value()));
    values["CanControl"] = owned(g_variant_new_boolean(TRUE));
    return values;
}

// Sends one PropertiesChanged signal with just the values that differ, and takes over the
// references in `before`, which must not be used afterwards. When volume goes from 0.8 to 0.5,
// Volume alone is sent; Metadata is compared as a whole, so a newly known length resends the
// entire map.
void MprisService::announceChanges(const std::string& interface,
                                   std::map<std::string, GVariant*>& before) {
    auto after = properties(interface);
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    bool any = false;
    for (auto& [name, value] : after) {
        // Indexing adds a null entry for a name that was absent before, which is why the release
        // loop below tests for null.
        GVariant* old = before[name];
        if (!old || !g_variant_equal(old, value)) {
            g_variant_builder_add(&changed, "{sv}", name.c_str(), value);
            any = true;
        }
    }
    if (any) {
        g_dbus_connection_emit_signal(
            bus_, nullptr, kObjectPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
            g_variant_new("(sa{sv}as)", interface.c_str(), &changed, nullptr), nullptr);
    } else {
        // g_variant_new consumes the builder when a signal is sent; on this path nothing does, so
        // it must be cleared to free its memory.
        g_variant_builder_clear(&changed);
    }
    for (auto& entry : before)
        if (entry.second) g_variant_unref(entry.second);
    for (auto& entry : after) g_variant_unref(entry.second);
}

int64_t MprisService::positionNow() const {
    return positionMicroseconds(state_, reportedAt_, std::chrono::steady_clock::now());
}

// The value goes along for the four actions that need one; the others are sent without the default
// 0.
void MprisService::ask(const std::string& action, double value) {
    nlohmann::json datum{{"action", action}};
    if (action == "seek" || action == "set-position" || action == "volume" || action == "rate")
        datum["value"] = value;
    events_.emit("media-control", datum);
}

// Each invocation must be answered exactly once. The methods share the empty reply at the end,
// even when a request was ignored, and OpenUri returns early because it has already replied with
// an error.
void MprisService::callMethod(const std::string& interface, const std::string& method,
                              GVariant* parameters, GDBusMethodInvocation* invocation) {
    if (interface == kRootInterface) {
        if (method == "Raise") gtk_window_present(window_);
        if (method == "Quit") gtk_window_close(window_);  // as the window's own close
    } else if (method == "Next") {
        ask("next");
    } else if (method == "Previous") {
        ask("previous");
    } else if (method == "Pause") {
        ask("pause");
    } else if (method == "PlayPause") {
        ask("play-pause");
    } else if (method == "Stop") {
        ask("stop");
    } else if (method == "Play") {
        ask("play");
    } else if (method == "Seek") {
        gint64 offset = 0;
        g_variant_get(parameters, "(x)", &offset);
        // The offset is relative and may be negative: -5000000 microseconds is passed on as -5
        // seconds.
        if (state_.clip) ask("seek", static_cast<double>(offset) / 1e6);
    } else if (method == "SetPosition") {
        const gchar* trackId = nullptr;
        gint64 position = 0;
        // The "&" borrows the track id from `parameters`, so it must not be freed. Comparing it
        // drops a request made against an earlier clip's metadata. With a length of 60 s, position
        // 60000000 is still accepted and 60000001 is ignored; with no known length the upper check
        // is skipped.
        g_variant_get(parameters, "(&ox)", &trackId, &position);
        // Only for the clip that plays now, and within it.
        auto length = lengthMicroseconds(state_);
        if (state_.clip && clipTrackId(state_.clip->id) == trackId && position >= 0 &&
            (!length || position <= *length))
            ask("set-position", static_cast<double>(position) / 1e6);
    } else if (method == "OpenUri") {
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.DBus.Error.NotSupported",
            "Tesselview plays the clips of its own folder only");
        return;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

void MprisService::onMethodCall(GDBusConnection*, const gchar*, const gchar*,
                                const gchar* interface, const gchar* method, GVariant* parameters,
                                GDBusMethodInvocation* invocation, gpointer self) {
    static_cast<MprisService*>(self)->callMethod(interface, method, parameters, invocation);
}

GVariant* MprisService::onGetProperty(GDBusConnection*, const gchar*, const gchar*,
                                      const gchar* interface, const gchar* property, GError** error,
                                      gpointer self) {
    auto* service = static_cast<MprisService*>(self);
    if (g_strcmp0(property, "Position") == 0) return g_variant_new_int64(service->positionNow());
    // The whole set is built to answer one name. The match gets an extra reference, which outlives
    // the unref in the loop and passes to GDBus with the return; a null return must come with
    // `error` set.
    auto values = service->properties(interface);
    GVariant* found = nullptr;
    for (auto& [name, value] : values) {
        if (name == property) found = g_variant_ref(value);
        g_variant_unref(value);
    }
    if (!found)
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return found;
}

gboolean MprisService::onSetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* property, GVariant* value, GError**,
                                     gpointer self) {
    auto* service = static_cast<MprisService*>(self);
    double wanted = g_variant_get_double(value);
    // NaN compares false with everything, so it would slip through the clamps below and reach the
    // page.
    if (std::isnan(wanted)) return TRUE;
    if (g_strcmp0(property, "Volume") == 0) {
        // The player's volume runs from silence to full; beyond is full.
        service->ask("volume", std::clamp(wanted, 0.0, 1.0));
    } else if (g_strcmp0(property, "Rate") == 0) {
        // A rate of zero means pause; others are held to what the player offers.
        if (wanted <= 0)
            service->ask("pause");
        else
            service->ask("rate", std::clamp(wanted, kMinimumRate, kMaximumRate));
    }
    // TRUE means the request was taken, not that the value has changed. A rate of 0.2 is asked for
    // as 0.5, and a volume of 1.4 as 1.0.
    return TRUE;
}

// One table serves both registrations; the callbacks tell them apart by the interface name they
// are given.
const GDBusInterfaceVTable* MprisService::vtable() {
    static const GDBusInterfaceVTable table{&MprisService::onMethodCall,
                                            &MprisService::onGetProperty,
                                            &MprisService::onSetProperty,
                                            {}};
    return &table;
}

}  // namespace tessel
