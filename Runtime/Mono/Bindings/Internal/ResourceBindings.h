#pragma once
// Resources.Load's look-up: the first entry registered under the path
// (compared in lower case) whose twin is of the requested type, or, for a
// game object, its first component of that type. Null when none is (an entry
// of another type is never the answer) or without a resource manager.
// A null type raises NullReferenceException "(null)". Main thread only.
#include "Runtime/Mono/ScriptingTypes.h"
#include "ScriptApi/Core/Object.h"

managed::Ref<VelmoEngine::Object> LoadResource(const char* path, ScriptingObjectPtr type);
