#pragma once
// The player command's event script: lines "at <refresh> <event> [args]";
// refresh 0 runs after the first activation, before the start; refreshes do
// not decrease; '#' comments and blank lines are skipped.
#include <string>
#include <vector>

enum class ShellEventKind
{
    kTouch,      // touch <id> <phase> <x> <y> [taps]
    kAccel,      // accel <x> <y> <z>
    kRotate,     // rotate 1..4
    kResign,
    kActivate,
    kBackground,
    kForeground,
    kMemoryWarning,  // memwarn
    kKeyboardText,   // kbd-text <text>
    kKeyboardDone,   // kbd-done
    kKeyboardCancel, // kbd-cancel
    kScreenConnect,  // screen-connect <w>x<h>
    kScreenDisconnect,
    kDump,           // dump <name>
    kQuit,
};

struct ShellEvent
{
    int refresh = 0;
    int line = 0;
    ShellEventKind kind = ShellEventKind::kQuit;
    int id = 0;             // touch id, rotation, screen width
    int phase = 0;          // touch phase 0..4 (Began .. Cancelled)
    int taps = 1;           // touch taps; screen height
    float x = 0, y = 0, z = 0;
    std::string text;       // kbd-text, dump name
};

struct EventScriptResult
{
    std::vector<ShellEvent> events;
    int errorLine = 0;      // 0: parsed
    std::string error;      // what is wrong with errorLine
};

// Parses a script's text; the first bad line stops the parse.
EventScriptResult ParseEventScript(const std::string& text);
// The keyword of an event kind ("touch", "memwarn", ...).
const char* ShellEventName(ShellEventKind kind);
