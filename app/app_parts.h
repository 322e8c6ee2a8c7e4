#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "app/bridge/service_registry.h"
#include "app/service/app_service.h"
#include "core/config.h"
#include "core/events.h"
#include "media/pictures/clip_pictures.h"
#include "media/pictures/clip_previews.h"
#include "media/scanning/folder_watch.h"
#include "store/library.h"
#include "store/library_backup_schedule.h"

namespace tessel {

// The service's window and dialog facilities, done by the shell.
class ShellWindowFacilities final : public WindowFacilities {
  public:
    std::string selectDirectory() override;
    bool toggleFullscreen() override;
};

// Hands each event to the page's channel of the moment: the shell installs
// it after the program's parts are built.
class CurrentAppEvents final : public EventSink {
  public:
    void emit(const std::string& name, const nlohmann::json& datum) override;
};

// The program's parts, built once at start-up and wired together here: the
// settings record, the library handle, the shell's window facilities, the clip
// pictures and the service over them, and the background tasks that get
// their inputs from these. Lives until the process ends: background tasks
// and calls still running use it.
class AppParts {
  public:
    // Reads the settings file (creating it when missing) in the data
    // directory, then opens the library there. A failure ends the program
    // with its log line.
    AppParts();
    AppParts(const AppParts&) = delete;
    AppParts& operator=(const AppParts&) = delete;

    // Makes the interface's operations callable.
    void registerServices(ServiceRegistry& registry);
    // Starts the clip server, then one scan of the clip folder, each on a
    // background thread of its own, and watches the folder; returns at once.
    void start();
    // The window has closed: no clip picture is made and the folder is no
    // longer watched after it returns.
    void stop();

    const Config& settings() const { return settings_; }
    Config& settings() { return settings_; }
    Library& library() { return library_; }

  private:
    void startVideoServer();
    void startScan();
    // Watches `folder` instead of the folder watched so far.
    void watchFolder(const std::string& folder);
    ClipPictures& pictures();
    ClipPreviews& previews();

    std::string dataDir_;
    Config settings_;
    Library library_;
    ShellWindowFacilities windows_;
    CurrentAppEvents events_;
    // The automatic copies of the library, started with the service.
    LibraryBackupSchedule backups_;
    // Made at the first picture asked for: its threads wait for work.
    std::once_flag picturesMade_;
    std::unique_ptr<ClipPictures> pictures_;
    std::atomic<ClipPictures*> madePictures_{nullptr};
    // The same for the preview sheets.
    std::once_flag previewsMade_;
    std::unique_ptr<ClipPreviews> previews_;
    std::atomic<ClipPreviews*> madePreviews_{nullptr};
    DuplicateSearches duplicates_;
    AppService service_;
    std::mutex watchLock_;
    std::unique_ptr<FolderWatch> watch_;
    bool stopped_ = false;
    std::once_flag watchFailureTold_;
};

}  // namespace tessel
