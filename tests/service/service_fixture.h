#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/bridge/call_dispatcher.h"
#include "app/service/app_service.h"
#include "tests/support/temp_dir.h"

namespace tessel::testing {

// Window facilities whose answers the test sets.
class FakeWindowFacilities final : public WindowFacilities {
  public:
    std::string chosenFolder;
    bool fullscreen = false;
    std::string selectDirectory() override { return chosenFolder; }
    bool toggleFullscreen() override { return fullscreen = !fullscreen; }
};

// What the interface receives for one call.
struct Reply {
    nlohmann::json result;  // parsed result JSON (null when nothing is sent)
    Error error;
    std::string text;  // the result's JSON text as it crosses the bridge
};

// A service over a temp settings file and a temp library database, called
// through the bridge's dispatcher with JSON messages.
class ServiceTest : public ::testing::Test {
  protected:
    void SetUp() override { start(""); }

    // (Re)starts with the given settings file text; "" lets Config create it.
    void start(const std::string& settingsText) {
        dispatcher.reset();
        service.reset();
        config = std::make_unique<Config>();
        if (!settingsText.empty()) writeFile(settingsPath(), settingsText);
        auto loaded = config->load(settingsPath());
        ASSERT_EQ(loaded.failure, Config::LoadFailure::None) << loaded.error;
        if (!library) {
            library = std::make_unique<Library>(dir / "tessel.db");
            ASSERT_EQ(createTables(*library), std::nullopt);
            ASSERT_EQ(createPlayHistoryTables(*library), std::nullopt);
        }
        service = std::make_unique<AppService>(
            *config, *library, windows,
            ServiceTasks{[this] { ++serversStarted; }, [this] { ++scansStarted; }});
        registry = ServiceRegistry();
        registerAppService(registry, *service);
        dispatcher = std::make_unique<CallDispatcher>(registry);
    }

    std::string settingsPath() const { return dir / "config.yaml"; }

    // Sends {"id", "service", "method", "args"} and waits for the answer.
    Reply call(const std::string& method, nlohmann::json args = nlohmann::json::array()) {
        nlohmann::json message = {{"id", ++nextId},
                                  {"service", "AppService"},
                                  {"method", method},
                                  {"args", std::move(args)}};
        auto request = parseCallRequest(message);
        EXPECT_FALSE(request.error) << *request.error;
        std::promise<CallOutcome> answered;
        auto outcome = answered.get_future();
        dispatcher->dispatch(request.value,
                             [&answered](CallOutcome o) { answered.set_value(std::move(o)); });
        CallOutcome done = outcome.get();
        return Reply{nlohmann::json::parse(done.resultJson), done.error, done.resultJson};
    }

    // A call that must succeed; returns its result.
    nlohmann::json ok(const std::string& method, nlohmann::json args = nlohmann::json::array()) {
        Reply reply = call(method, std::move(args));
        EXPECT_EQ(reply.error, std::nullopt) << method;
        return reply.result;
    }

    void sql(const std::string& statement, const std::vector<SqlValue>& values = {}) {
        ASSERT_EQ(library->exec(statement, values), std::nullopt) << statement;
    }

    int64_t count(const std::string& query, const std::vector<SqlValue>& values = {}) {
        int64_t n = -1;
        EXPECT_EQ(library->query(query, values,
                                 [&](const Statement& row) -> Error {
                                     n = row.columnInt(0);
                                     return std::nullopt;
                                 }),
                  std::nullopt);
        return n;
    }

    // Adds a clip row; created_at orders the lists.
    int64_t addClip(const std::string& filePath, int64_t createdAt, int64_t canPlay = 1,
                    int64_t score = 0) {
        sql("INSERT INTO videos (title, file_path, can_play, quality_score, created_at) VALUES (?, "
            "?, ?, ?, ?)",
            {filePath + " title", filePath, canPlay, score, createdAt});
        return count("SELECT id FROM videos WHERE file_path = ?", {filePath});
    }

    static std::vector<int64_t> ids(const nlohmann::json& list) {
        std::vector<int64_t> out;
        if (list.is_array())
            for (const auto& item : list) out.push_back(item.at("id").get<int64_t>());
        return out;
    }

    TempDir dir;
    FakeWindowFacilities windows;
    std::atomic<int> serversStarted{0};
    std::atomic<int> scansStarted{0};
    std::unique_ptr<Config> config;
    std::unique_ptr<Library> library;
    std::unique_ptr<AppService> service;
    ServiceRegistry registry;
    std::unique_ptr<CallDispatcher> dispatcher;
    std::atomic<int> nextId{0};
};

}  // namespace tessel::testing
