// The event script's parser: one event per line, checked whole.
#include "Classes/EventScript.h"
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace
{
struct EventName
{
    const char* name;
    ShellEventKind kind;
};
// Read both ways: the parser goes from keyword to kind, ShellEventName from kind to keyword. A
// kind without a row could not be written in a script and would be named "?".
constexpr EventName kEventNames[] = {
    {"touch", ShellEventKind::kTouch},
    {"accel", ShellEventKind::kAccel},
    {"rotate", ShellEventKind::kRotate},
    {"resign", ShellEventKind::kResign},
    {"activate", ShellEventKind::kActivate},
    {"background", ShellEventKind::kBackground},
    {"foreground", ShellEventKind::kForeground},
    {"memwarn", ShellEventKind::kMemoryWarning},
    {"kbd-text", ShellEventKind::kKeyboardText},
    {"kbd-done", ShellEventKind::kKeyboardDone},
    {"kbd-cancel", ShellEventKind::kKeyboardCancel},
    {"screen-connect", ShellEventKind::kScreenConnect},
    {"screen-disconnect", ShellEventKind::kScreenDisconnect},
    {"dump", ShellEventKind::kDump},
    {"quit", ShellEventKind::kQuit},
};
// The index is the phase number, so the order matters, and ParsePhase relies on there being five.
constexpr const char* kPhaseNames[] = {"began", "moved", "stationary", "ended", "cancelled"};

bool ParseInt(const std::string& word, int& value)
{
    if (word.empty())
        return false;
    // strtol sets errno on overflow but does not clear it, so an old error would otherwise reject
    // a good number.
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(word.c_str(), &end, 10);
    // The whole word must be used up, so "12a" fails. The explicit limits matter where long is
    // wider than int; value is written only on success.
    if (*end != '\0' || errno != 0 || parsed < -2147483647L || parsed > 2147483647L)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

bool ParseFloat(const std::string& word, float& value)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    value = std::strtof(word.c_str(), &end);
    // Rejects "nan", "inf" and numbers too large for a float, which strtof turns into infinity.
    // Unlike in ParseInt, value has been overwritten even when this fails.
    return *end == '\0' && std::isfinite(value);
}

// A phase by number (0..4) or name.
bool ParsePhase(const std::string& word, int& phase)
{
    for (int i = 0; i < 5; ++i)
        if (word == kPhaseNames[i])
            return phase = i, true;
    // Both "ended" and "3" give 3. For "5" the result is false although phase already holds 5, so
    // use it only after true.
    return ParseInt(word, phase) && phase >= 0 && phase <= 4;
}

// "<w>x<h>", both positive.
bool ParseSize(const std::string& word, int& width, int& height)
{
    // Splits at the first 'x': "960x640" gives 960 and 640. "960x" fails on the empty second
    // number, "1x2x3" on the leftover "2x3".
    const size_t x = word.find('x');
    return x != std::string::npos && ParseInt(word.substr(0, x), width) && ParseInt(word.substr(x + 1), height) &&
           width > 0 && height > 0;
}

// The arguments of one event; an error text when they are wrong.
std::string ParseArguments(ShellEvent& event, const std::vector<std::string>& args, const std::string& rest)
{
    switch (event.kind)
    {
        case ShellEventKind::kTouch:
            // The count is checked first because the lines below index args directly.
            if (args.size() != 4 && args.size() != 5)
                return "touch takes <id> <phase> <x> <y> [taps]";
            if (!ParseInt(args[0], event.id) || event.id < 0)
                return "bad touch id '" + args[0] + "'";
            if (!ParsePhase(args[1], event.phase))
                return "bad touch phase '" + args[1] + "'";
            if (!ParseFloat(args[2], event.x) || !ParseFloat(args[3], event.y))
                return "bad touch position";
            // Without a fifth word, taps keeps its default of 1.
            if (args.size() == 5 && (!ParseInt(args[4], event.taps) || event.taps < 0))
                return "bad tap count '" + args[4] + "'";
            return {};
        case ShellEventKind::kAccel:
            if (args.size() != 3 || !ParseFloat(args[0], event.x) || !ParseFloat(args[1], event.y) ||
                !ParseFloat(args[2], event.z))
                return "accel takes <x> <y> <z>";
            return {};
        case ShellEventKind::kRotate:
            if (args.size() != 1 || !ParseInt(args[0], event.id) || event.id < 1 || event.id > 4)
                return "rotate takes an orientation 1..4";
            return {};
        case ShellEventKind::kKeyboardText:
            event.text = rest; // the rest of the line as it stands (may be empty)
            return {};
        case ShellEventKind::kScreenConnect:
            if (args.size() != 1 || !ParseSize(args[0], event.id, event.taps))
                return "screen-connect takes <w>x<h>";
            return {};
        case ShellEventKind::kDump:
            // The name must be a single word without a slash and not a directory reference, so it
            // names one plain entry.
            if (args.size() != 1 || args[0].find('/') != std::string::npos || args[0] == "." || args[0] == "..")
                return "dump takes a file name";
            event.text = args[0];
            return {};
        default:
            // Kinds without a case of their own end up here and accept no words after the keyword.
            if (!args.empty())
                return std::string(ShellEventName(event.kind)) + " takes no arguments";
            return {};
    }
}
} // namespace

const char* ShellEventName(ShellEventKind kind)
{
    for (const EventName& entry : kEventNames)
        if (entry.kind == kind)
            return entry.name;
    return "?";
}

EventScriptResult ParseEventScript(const std::string& text)
{
    EventScriptResult result;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    int lastRefresh = 0;
    // Drops the events parsed so far, so a caller gets either the whole script or none of it, with
    // the number of the line being read.
    auto fail = [&](const std::string& error) {
        result.events.clear();
        result.errorLine = number;
        result.error = error;
        return result;
    };
    while (std::getline(lines, line))
    {
        // Counted before any line is skipped, so errors give the line's place in the text,
        // starting at 1.
        ++number;
        // getline removes only the '\n'; without this, text with "\r\n" line ends would leave a
        // '\r' at the end of the keyboard text.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string at;
        // A blank line yields no word, and the test order keeps at[0] from being read then. A '#'
        // counts as a comment only at the start of the first word.
        if (!(words >> at) || at[0] == '#')
            continue;
        if (at != "at")
            return fail("a line starts with 'at <refresh>'");
        std::string refreshWord, name;
        ShellEvent event;
        event.line = number;
        if (!(words >> refreshWord) || !ParseInt(refreshWord, event.refresh) || event.refresh < 0)
            return fail("bad refresh '" + refreshWord + "'");
        // Equal refreshes pass: 10, 10, 12 is accepted, 10 followed by 9 is not.
        if (event.refresh < lastRefresh)
            return fail("refresh " + refreshWord + " is before the previous line's");
        if (!(words >> name))
            return fail("no event");
        bool known = false;
        for (const EventName& entry : kEventNames)
            if (name == entry.name)
                event.kind = entry.kind, known = true;
        if (!known)
            return fail("unknown event '" + name + "'");
        std::string rest;
        // Takes what follows the keyword, including the blanks before the text. Those are stripped
        // next but trailing ones stay, so "kbd-text  a b " gives "a b ".
        std::getline(words, rest);
        const size_t start = rest.find_first_not_of(" \t");
        rest = start == std::string::npos ? std::string() : rest.substr(start);
        std::vector<std::string> args;
        // The same remainder is also split into words, because keyboard text needs it unsplit
        // while the other events check single arguments.
        std::istringstream argWords(rest);
        for (std::string word; argWords >> word;)
            args.push_back(word);
        const std::string error = ParseArguments(event, args, rest);
        if (!error.empty())
            return fail(error);
        lastRefresh = event.refresh;
        result.events.push_back(std::move(event));
    }
    // A script with only comments or blank lines also ends here, with no events and errorLine 0.
    return result;
}
