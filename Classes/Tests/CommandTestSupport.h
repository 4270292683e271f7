// Runs the build's programs as a user would, for the command tests.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace commandtest
{
struct CommandRun
{
    int code = -1; // -1: ended by a signal, or not started
    std::string out;
};

// Runs the shell command line with standard error joined to its output.
inline CommandRun RunShellCommand(const std::string& commandLine)
{
    CommandRun run;
    FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A whole text file (a fixture); false when it cannot be read.
inline bool ReadTextFile(const std::string& path, std::string& text)
{
    std::ifstream file(path);
    if (!file)
        return false;
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// The first sign in a run's output that a script threw or a behaviour lost its script; empty when none.
inline std::string ScriptFault(const std::string& out)
{
    for (const char* sign : {"Exception", "The referenced script on this Behaviour is missing"})
        if (out.find(sign) != std::string::npos)
            return sign;
    return {};
}
} // namespace commandtest
