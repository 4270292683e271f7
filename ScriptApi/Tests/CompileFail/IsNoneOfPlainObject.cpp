// Must not compile: a plain managed object has no native side to be gone; only null makes it none (the CTest
// ScriptApiTests.IsNoneOfPlainObject expects the static assertion).
#include "ScriptApi/Prelude.h"

bool TextIsNone(const managed::Ref<managed::String>& text)
{
    return VelmoEngine::IsNone(text);
}
