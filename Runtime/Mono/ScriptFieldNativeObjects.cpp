/*
 * Holds the one process-wide slot through which script field code reaches the installed native GUI
 * objects interface.
 */
#include "Runtime/Mono/ScriptFieldNativeObjects.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<ScriptFieldNativeObjects> s_NativeObjects;
}

void SetScriptFieldNativeObjects(ScriptFieldNativeObjects* objects)
{
    s_NativeObjects.Set(objects);
}

ScriptFieldNativeObjects& GetScriptFieldNativeObjects()
{
    return s_NativeObjects.Get();
}
