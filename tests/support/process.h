#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace tessel::testing {

struct ProcessOutcome {
    int exitStatus = -1;  // -1 when the process died by a signal
    std::string standardOutput;
    std::string standardError;
};

inline std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

// Runs a program with exactly the given environment and no standard input;
// the output must be small enough for a pipe (the programs under test write a
// few lines).
inline ProcessOutcome runProcess(const std::vector<std::string>& argv,
                                 const std::map<std::string, std::string>& environment) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    pid_t child = ::fork();
    if (child == 0) {
        int devnull = ::open("/dev/null", O_RDONLY);
        ::dup2(devnull, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        std::vector<std::string> envText;
        for (const auto& [key, value] : environment) envText.push_back(key + "=" + value);
        std::vector<char*> args, env;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        for (auto& e : envText) env.push_back(e.data());
        args.push_back(nullptr);
        env.push_back(nullptr);
        ::execve(args[0], args.data(), env.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    ProcessOutcome outcome;
    outcome.standardOutput = drain(out[0]);
    outcome.standardError = drain(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// The argument list that runs a program as the unprivileged user "nobody".
inline std::vector<std::string> asNobody(std::vector<std::string> argv) {
    std::vector<std::string> wrapped = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                        "--clear-groups"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

}  // namespace tessel::testing
