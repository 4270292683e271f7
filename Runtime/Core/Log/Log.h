#pragma once
// The central log: every error, warning, assertion and message of the engine
// is reported through ReportMessage. Reporting never stops the caller.
#include <cstdarg>
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;

enum LogType : SInt32
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
};

// Mode words the engine passes (see LogTypeFromMode for how they read).
enum LogMode : SInt32
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeWarning = 0x200,
    kLogModeOutOfMemory = 0x8011,
    kLogModeScriptProblem = 0x804,
    kLogModeScriptError = 0x4100,
    kLogModeScriptWarning = 0x4200,
    kLogModeScriptLog = 0x4400,
    kLogModeException = 0x20000,
};

LogType LogTypeFromMode(SInt32 mode);
int ConsoleLevelFromMode(SInt32 mode);

// Classifies the message by mode, passes it to the log callback and prints it
// with its source position. Any thread may call it; a message reported while
// the same thread is already inside ReportMessage is dropped. object and
// identifier are accepted for callers and not interpreted here.
void ReportMessage(const char* message, SInt32 errorNumber, const char* file, SInt32 line,
                   SInt32 mode, const Object* object, SInt32 identifier);

// callback(message, stackTrace, type). Off the main thread it runs only when
// installed as thread-safe. Null removes it.
typedef void (*LogMessageCallback)(const char* message, const char* stackTrace, LogType type);
void SetLogMessageCallback(LogMessageCallback callback, bool threadSafe);

// hook(level, format, args): anything but 1 means the hook took the output.
typedef int (*ConsolePrintHook)(int level, const char* format, va_list args);
void SetConsolePrintHook(ConsolePrintHook hook);
ConsolePrintHook GetConsolePrintHook();

// The console primitive: the hook first, then standard output (flushed).
void PrintConsoleAtLevel(int level, const char* format, va_list args);
// printf-style output at console level 5.
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints a long text one line per PrintConsole call, splitting lines longer
// than maxLineLength; -1 (or any value below 1) means 1023 characters.
void PrintConsoleLines(const char* text, int maxLineLength);

#define VELMO_REPORT(message, mode, object) ReportMessage((message), 0, __FILE__, __LINE__, (mode), (object), 0)
#define ErrorString(message) VELMO_REPORT(message, kLogModeError, nullptr)
#define ErrorStringObject(message, object) VELMO_REPORT(message, kLogModeError, object)
#define WarningString(message) VELMO_REPORT(message, kLogModeWarning, nullptr)
#define LogString(message) VELMO_REPORT(message, kLogModeLog, nullptr)
#define AssertString(message) VELMO_REPORT(message, kLogModeAssert, nullptr)
