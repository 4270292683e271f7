#include "Runtime/Core/Log/Log.h"
#include <atomic>
#include <cstdio>
#include <cstring>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CurrentThread.h"

// Settings that may change at any time from any thread. The callback's
// thread-safe flag is written before the callback is published, so a reader
// that sees a callback sees at least the flag it was installed with.
static std::atomic<LogMessageCallback> s_LogCallback{nullptr};
static std::atomic<bool> s_LogCallbackThreadSafe{false};
static std::atomic<ConsolePrintHook> s_ConsolePrintHook{nullptr};

// Set while this thread is inside ReportMessage: anything reported from the
// callback, the hook or what they call is dropped instead of recursing.
static thread_local bool t_InLog = false;

LogType LogTypeFromMode(SInt32 mode)
{
    if (mode & 0x20000)
        return kLogTypeException;
    if (mode & 0x102951)
        return kLogTypeError;
    if (mode & 0x2)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

int ConsoleLevelFromMode(SInt32 mode)
{
    if (mode & 0x404)
        return 3;
    if (mode & 0x280)
        return 2;
    if (mode & 0x2)
        return 1;
    return 0;
}

static void PrintConsoleAtLevelFormatted(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintConsoleAtLevel(level, format, args);
    va_end(args);
}

void ReportMessage(const char* message, SInt32 errorNumber, const char* file, SInt32 line,
                   SInt32 mode, const Object*, SInt32)
{
    LogType type = LogTypeFromMode(mode);
    if (t_InLog)
        return;
    t_InLog = true;

    if (message == nullptr)
        message = "";
    if (file == nullptr)
        file = "";

    LogMessageCallback callback = s_LogCallback.load(std::memory_order_acquire);
    if (callback != nullptr && (s_LogCallbackThreadSafe.load(std::memory_order_relaxed) || CurrentThreadIsMainThread()))
        callback(message, "", type);

    // The message gets its line break here; the format adds " \n" after it.
    size_t length = strlen(message);
    char stackText[1024];
    char* text = stackText;
    if (length + 2 > sizeof(stackText))
        text = static_cast<char*>(MallocWithLabel(length + 2, 16, kMemString, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    const char* consoleText = message;
    if (text != nullptr)
    {
        memcpy(text, message, length);
        text[length] = '\n';
        text[length + 1] = '\0';
        consoleText = text;
    }

    int level = ConsoleLevelFromMode(mode);
    if (errorNumber != 0)
        PrintConsoleAtLevelFormatted(level, "%s \n(Error: %li Filename: %s Line: %li)\n\n", consoleText, (long)errorNumber, file, (long)line);
    else
        PrintConsoleAtLevelFormatted(level, "%s \n(Filename: %s Line: %li)\n\n", consoleText, file, (long)line);

    if (text != stackText)
        FreeWithLabel(text, kMemString);
    t_InLog = false;
}

void SetLogMessageCallback(LogMessageCallback callback, bool threadSafe)
{
    s_LogCallback.store(nullptr, std::memory_order_release);
    s_LogCallbackThreadSafe.store(threadSafe, std::memory_order_relaxed);
    s_LogCallback.store(callback, std::memory_order_release);
}

void SetConsolePrintHook(ConsolePrintHook hook) { s_ConsolePrintHook.store(hook, std::memory_order_release); }
ConsolePrintHook GetConsolePrintHook() { return s_ConsolePrintHook.load(std::memory_order_acquire); }

void PrintConsoleAtLevel(int level, const char* format, va_list args)
{
    if (format == nullptr)
        return;
    ConsolePrintHook hook = s_ConsolePrintHook.load(std::memory_order_acquire);
    if (hook != nullptr)
    {
        // The hook consumes its own copy; the list is still needed for standard output.
        va_list hookArgs;
        va_copy(hookArgs, args);
        int answer = hook(level, format, hookArgs);
        va_end(hookArgs);
        if (answer != 1)
            return;
    }
    vfprintf(stdout, format, args);
    fflush(stdout);
}

void PrintConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintConsoleAtLevel(5, format, args);
    va_end(args);
}

static bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

void PrintConsoleLines(const char* text, int maxLineLength)
{
    if (text == nullptr)
        return;
    // A maximum below 1 would never advance; it reads like the default.
    size_t maximum = maxLineLength < 1 ? 1023 : static_cast<size_t>(maxLineLength);

    char stackPiece[1024];
    char* piece = stackPiece;
    if (maximum + 1 > sizeof(stackPiece))
    {
        piece = static_cast<char*>(MallocWithLabel(maximum + 1, 16, kMemString, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (piece == nullptr)
            return;
    }

    const char* cursor = text;
    while (IsLineBreak(*cursor))
        ++cursor;
    while (*cursor != '\0')
    {
        size_t length = 0;
        while (cursor[length] != '\0' && !IsLineBreak(cursor[length]) && length < maximum)
            ++length;
        memcpy(piece, cursor, length);
        piece[length] = '\0';
        PrintConsole("%s\n", piece);
        cursor += length;
        while (IsLineBreak(*cursor))
            ++cursor;
    }

    if (piece != stackPiece)
        FreeWithLabel(piece, kMemString);
}
