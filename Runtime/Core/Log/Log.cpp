// Provisional log until the full central log lands.
#include "Runtime/Core/Log/Log.h"
#include <cstdio>

static ConsolePrintHook s_Hook = nullptr;
static LogMessageCallback s_Callback = nullptr;
static bool s_CallbackThreadSafe = false;
static thread_local bool t_InLog = false;

LogType LogTypeFromMode(SInt32 mode)
{
    if (mode & 0x20000) return kLogTypeException;
    if (mode & 0x102951) return kLogTypeError;
    if (mode & 0x2) return kLogTypeAssert;
    if (mode & 0x1280) return kLogTypeWarning;
    return kLogTypeLog;
}

int ConsoleLevelFromMode(SInt32 mode)
{
    if (mode & 0x404) return 3;
    if (mode & 0x280) return 2;
    if (mode & 0x2) return 1;
    return 0;
}

static void PrintAtLevel(int level, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    PrintConsoleAtLevel(level, format, ap);
    va_end(ap);
}

void ReportMessage(const char* message, SInt32 errorNumber, const char* file, SInt32 line,
                   SInt32 mode, const Object*, SInt32)
{
    LogType type = LogTypeFromMode(mode);
    if (t_InLog)
        return;
    t_InLog = true;
    if (s_Callback)
        s_Callback(message, "", type);
    if (errorNumber != 0)
        PrintAtLevel(ConsoleLevelFromMode(mode), "%s\n \n(Error: %li Filename: %s Line: %li)\n\n", message, (long)errorNumber, file ? file : "", (long)line);
    else
        PrintAtLevel(ConsoleLevelFromMode(mode), "%s\n \n(Filename: %s Line: %li)\n\n", message, file ? file : "", (long)line);
    t_InLog = false;
}

void SetLogMessageCallback(LogMessageCallback callback, bool threadSafe)
{
    s_Callback = callback;
    s_CallbackThreadSafe = threadSafe;
}
void SetConsolePrintHook(ConsolePrintHook hook) { s_Hook = hook; }
ConsolePrintHook GetConsolePrintHook() { return s_Hook; }

void PrintConsoleAtLevel(int level, const char* format, va_list args)
{
    if (s_Hook)
    {
        va_list copy;
        va_copy(copy, args);
        int r = s_Hook(level, format, copy);
        va_end(copy);
        if (r != 1)
            return;
    }
    vfprintf(stdout, format, args);
    fflush(stdout);
}

void PrintConsole(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    PrintConsoleAtLevel(5, format, ap);
    va_end(ap);
}

void PrintConsoleLines(const char* text, int) { PrintConsole("%s\n", text); }
