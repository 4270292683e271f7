/*
 * A function-local static holds the text, so it is constructed on first use.
 */
#include "Runtime/Core/Misc/SystemCopyBuffer.h"

namespace
{
EngineString& CopyBuffer()
{
    static EngineString buffer;
    return buffer;
}
} // namespace

EngineString GetSystemCopyBuffer() { return CopyBuffer(); }
void SetSystemCopyBuffer(const EngineString& text) { CopyBuffer() = text; }
