#pragma once
// Leaves the engine's console lines out while a benchmark runs (collections
// and level loads print a line each time).
#include <cstdarg>
#include "Runtime/Core/Log/Log.h"

class QuietConsole
{
public:
    QuietConsole() : m_Previous(GetConsolePrintHook()) { SetConsolePrintHook(&Swallow); }
    ~QuietConsole() { SetConsolePrintHook(m_Previous); }
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;

private:
    static int Swallow(int, const char*, va_list) { return 0; }
    ConsolePrintHook m_Previous;
};
