#pragma once
// The in-process copy buffer behind the GUI's copy and paste: one text for
// the whole process, empty at start. Main thread.
#include "Runtime/Core/Containers/EngineString.h"

EngineString GetSystemCopyBuffer();
void SetSystemCopyBuffer(const EngineString& text);
