/*
 * Works by replacing two global hooks of the log for the lifetime of one object: the console hook
 * gathers formatted text and levels, the message callback gathers entries with their type. Both
 * are static functions that reach the object through s_Current, so only one capture may be alive
 * at a time. A mutex guards the gathered data, as messages may arrive from other threads.
 */
#pragma once
// Test helper: while alive, collects what the central log prints (instead of
// printing it) and what the log callback receives.
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>
#include "Runtime/Core/Log/Log.h"

class LogCapture
{
public:
    struct Entry
    {
        std::string message;
        LogType type;
    };

    LogCapture()
    {
        // Set before the hooks go in, because they use s_Current without a null check.
        s_Current = this;
        m_PreviousHook = GetConsolePrintHook();
        SetConsolePrintHook(&LogCapture::Hook);
        SetLogMessageCallback(&LogCapture::Callback, true);
    }
    ~LogCapture()
    {
        // The hooks come out before s_Current is cleared, for the same reason. The callback is set
        // to null, not to an earlier one.
        SetLogMessageCallback(nullptr, false);
        SetConsolePrintHook(m_PreviousHook);
        s_Current = nullptr;
    }

    std::string Console() { std::lock_guard<std::mutex> g(m_Lock); return m_Console; }
    std::vector<Entry> Entries() { std::lock_guard<std::mutex> g(m_Lock); return m_Entries; }
    std::vector<int> Levels() { std::lock_guard<std::mutex> g(m_Lock); return m_Levels; }
    size_t Count() { std::lock_guard<std::mutex> g(m_Lock); return m_Entries.size(); }
    bool Contains(const std::string& text) { return Console().find(text) != std::string::npos; }
    // How many times the text stands in what was printed.
    size_t Occurrences(std::string_view text)
    {
        const std::string console = Console();
        size_t count = 0;
        // Matches are counted without overlap. The text must not be empty, since the search moves
        // on by its length.
        for (size_t at = console.find(text); at != std::string::npos; at = console.find(text, at + text.size()))
            ++count;
        return count;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> g(m_Lock);
        m_Console.clear();
        m_Entries.clear();
        m_Levels.clear();
    }

private:
    // Keeps at most 16383 characters of one print. The answer 0 stops the text from also going to
    // standard output.
    static int Hook(int level, const char* format, va_list args)
    {
        char buffer[16384];
        vsnprintf(buffer, sizeof(buffer), format, args);
        std::lock_guard<std::mutex> g(s_Current->m_Lock);
        s_Current->m_Console += buffer;
        s_Current->m_Levels.push_back(level);
        return 0;
    }
    static void Callback(const char* message, const char*, LogType type)
    {
        std::lock_guard<std::mutex> g(s_Current->m_Lock);
        s_Current->m_Entries.push_back({message, type});
    }

    static inline LogCapture* s_Current = nullptr;
    ConsolePrintHook m_PreviousHook = nullptr;
    std::mutex m_Lock;
    std::string m_Console;
    std::vector<Entry> m_Entries;
    std::vector<int> m_Levels;
};
