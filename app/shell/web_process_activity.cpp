#include "app/shell/web_process_activity.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tessel {
namespace {

// The kernel cuts a thread's name to 15 characters.
constexpr char kWebProcessName[] = "WebKitWebProces";

struct ProcessLine {
    pid_t parent = 0;
    char state = '?';
    unsigned long long ticks = 0;  // user and system time of the main thread
};

// /proc/PID/stat: "PID (NAME) STATE PPID ... UTIME STIME ...", fields 14 and
// 15; the name may hold spaces and brackets, so it ends at the last ')'.
std::optional<ProcessLine> readStat(const std::string& path, std::string& name) {
    std::ifstream file(path);
    std::string text;
    if (!std::getline(file, text)) return std::nullopt;
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;
    name = text.substr(open + 1, close - open - 1);
    std::istringstream rest(text.substr(close + 1));
    ProcessLine line;
    std::vector<std::string> fields;
    for (std::string field; rest >> field;) fields.push_back(field);
    // fields[0] is the state (field 3), so field N is fields[N - 3].
    if (fields.size() < 13) return std::nullopt;
    line.state = fields[0].empty() ? '?' : fields[0][0];
    line.parent = static_cast<pid_t>(std::stol(fields[1]));
    line.ticks = std::stoull(fields[11]) + std::stoull(fields[12]);
    return line;
}

}  // namespace

std::optional<WebProcessActivity> webProcessActivity(pid_t parent) {
    std::map<pid_t, ProcessLine> processes;
    std::map<pid_t, std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pidText = entry.path().filename().string();
        if (pidText.empty() || pidText.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string name;
        try {
            // The main thread's own line, not the whole process's sum.
            auto line = readStat(entry.path().string() + "/task/" + pidText + "/stat", name);
            if (!line) continue;
            const pid_t pid = static_cast<pid_t>(std::stol(pidText));
            processes[pid] = *line;
            names[pid] = name;
        } catch (const std::exception&) {
            continue;  // a process that ended while it was read
        }
    }
    auto descends = [&](pid_t pid) {
        for (int depth = 0; depth < 16 && pid > 1; ++depth) {
            const auto found = processes.find(pid);
            if (found == processes.end()) return false;
            pid = found->second.parent;
            if (pid == parent) return true;
        }
        return false;
    };
    std::optional<WebProcessActivity> activity;
    const double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    for (const auto& [pid, line] : processes) {
        if (names[pid] != kWebProcessName || !descends(pid)) continue;
        if (!activity) activity = WebProcessActivity{};
        activity->cpuSeconds += static_cast<double>(line.ticks) * tick;
        if (line.state == 'R') activity->running = true;
    }
    return activity;
}

}  // namespace tessel
