#include "app/app_parts.h"


#include "app/service/clip_trash_moves.h"
#include "app/library_startup_check.h"
#include "app/shell/window_facilities.h"
#include "core/data_dir.h"
#include "core/desktop_language.h"
#include "core/log.h"
#include "core/settings_file.h"
#include "media/background_task.h"
#include "media/scanning/clip_facts.h"
#include "media/scanning/scanner.h"
#include "media/serving/video_server.h"
#include "store/play_history.h"

namespace tessel {
namespace {

// The data directory, found or created; its failure ends the program.
std::string dataDirOrExit() {
    auto dir = getAppDataDir();
    logLine("UserConfigDir: " + (dir ? dir.value : std::string()));
    if (!dir) fatal("Failed to get user config dir: " + *dir.error);
    return dir.value;
}

void loadSettingsOrExit(Config& settings, const std::string& dataDir) {
    removeLeftoverSaves(dataDir);
    auto result = settings.load(
        dataDir + "/config.yaml",
        [] { logLine("Config file not found, creating a default one..."); }, desktopLanguage());
    switch (result.failure) {
        case Config::LoadFailure::None:
            break;
        case Config::LoadFailure::CannotCreate:
            // No break follows the failing cases, because fatal ends the program.
            fatal("Failed to create default config: " + result.error);
        case Config::LoadFailure::Unreadable:
            fatal("Error reading config file: " + result.error);
        case Config::LoadFailure::Undecodable:
            fatal("Unable to decode into struct, " + result.error);
    }
}

void createTablesOrExit(Library& library) {
    std::string table;
    if (Error err = createTables(library, &table)) {
        fatal("Error creating " + table + " table: " + *err);
    }
    if (Error err = createPlayHistoryTables(library, &table)) {
        fatal("Error creating " + table + " table: " + *err);
    }
}

// Copies of the library in the data directory; a failed copy is told on
// standard error and, once the page runs, in a toast.
LibraryBackupSchedule::Options backupOptions(const std::string& dataDir, EventSink& events) {
    LibraryBackupSchedule::Options options;
    options.libraryPath = dataDir + "/tessel.db";
    options.folder = backupFolder(dataDir);
    options.onFailure = [&events](const std::string& error) {
        logLine("Library backup failed: " + error);
        events.emit("library-backup-failed", {{"error", error}});
    };
    return options;
}

}  // namespace

// The `::tessel::` prefix matters: a bare selectDirectory() would find this member first and call
// itself without end.
std::string ShellWindowFacilities::selectDirectory() { return ::tessel::selectDirectory(); }

bool ShellWindowFacilities::toggleFullscreen() { return ::tessel::toggleFullscreen(); }

void CurrentAppEvents::emit(const std::string& name, const nlohmann::json& datum) {
    appEvents().emit(name, datum);
}

AppParts::AppParts()
    : dataDir_(dataDirOrExit()),
      library_(dataDir_ + "/tessel.db"),
      backups_(backupOptions(dataDir_, events_)),
      duplicates_(settings_, library_, events_),
      service_(settings_, library_, windows_,
               ServiceTasks{
                   [this] { startVideoServer(); }, [this] { startScan(); },
                   [this](int64_t videoId, const std::string& filePath, const std::string& size) {
                       return pictures().request(videoId, filePath, size);
                   },
                   [this](int64_t videoId, const std::string& filePath) {
                       return previews().request(videoId, filePath);
                   },
                   &duplicates_,
                   [this](size_t clipCount) { backups_.beforeChangeOfClips(clipCount); }}) {
    loadSettingsOrExit(settings_, dataDir_);
    if (auto unusable = checkLibraryAtStart(dataDir_, settings_.language())) {
        // Declined: it ends as opening such a file always has.
        createTablesOrExit(library_);
        fatal("Error creating videos table: " + *unusable);
    }
    createTablesOrExit(library_);
}

void AppParts::registerServices(ServiceRegistry& registry) {
    registerAppService(registry, service_);
}

void AppParts::start() {
    startVideoServer();
    startScan();
    backups_.start();
}

void AppParts::stop() {
    // Pictures never asked for were never made.
    if (ClipPictures* made = madePictures_.load()) made->stop();
    std::unique_ptr<FolderWatch> watch;
    {
        std::lock_guard lock(watchLock_);
        stopped_ = true;
        watch = std::move(watch_);
    }
    if (ClipPreviews* made = madePreviews_.load()) made->stop();
    duplicates_.stop();
    backups_.stop();
}

void AppParts::startVideoServer() {
    startBackgroundTask("tessel-server", [this] { runVideoServer(settings_, appEvents()); });
}

void AppParts::startScan() {
    // The folder of the moment the scan starts. The watch is up before the
    // walk, so that nothing changed during the walk goes unseen; the length
    // pass follows the scan and never delays it. A move to the Trash that an
    // earlier run was stopped in is finished first, so the scan sees its end.
    startBackgroundTask("tessel-scan", [this] {
        if (Error error = finishInterruptedTrashMoves(library_))
            logLine("cannot finish an interrupted move to the Trash: " + *error);
        const std::string folder = settings_.videoPath();
        watchFolder(folder);
        scanFolder(folder, library_);
        recordClipFacts(folder, library_);
    });
}

void AppParts::watchFolder(const std::string& folder) {
    std::unique_ptr<FolderWatch> previous;
    std::lock_guard lock(watchLock_);
    if (stopped_) return;
    // The old watch stops (and is waited for) before the new one starts.
    previous = std::move(watch_);
    previous.reset();
    if (folder.empty()) return;
    FolderWatch::Hooks hooks;
    hooks.onChanged = [this] { events_.emit("library-changed", nullptr); };
    hooks.onFollowedAgain = [this](bool folderThere) {
        events_.emit("clip-folder-followed-again", {{"there", folderThere}});
    };
    hooks.onWatchFailed = [this](const std::string& problem) {
        std::call_once(watchFailureTold_, [&] {
            logLine(watchLimitNote(problem));
            events_.emit("folder-watch-failed", nullptr);
        });
    };
    watch_ = std::make_unique<FolderWatch>(folder, library_, std::move(hooks));
}

ClipPictures& AppParts::pictures() {
    std::call_once(picturesMade_, [this] {
        pictures_ = std::make_unique<ClipPictures>(settings_, events_);
        // stop() reads this atomic copy, because going through pictures() would build the object
        // just to stop it.
        madePictures_ = pictures_.get();
    });
    return *pictures_;
}

ClipPreviews& AppParts::previews() {
    std::call_once(previewsMade_, [this] {
        previews_ = std::make_unique<ClipPreviews>(settings_, events_);
        madePreviews_ = previews_.get();
    });
    return *previews_;
}

}  // namespace tessel
