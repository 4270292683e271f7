/*
 * Keeps one pointer, null until set, and hands it out without ever deleting it.
 */
#include "Runtime/Physics/PhysicsModuleScripting.h"

namespace
{
PhysicsScriptObjects* s_ScriptObjects = nullptr;
}

PhysicsScriptObjects* GetPhysicsScriptObjects() { return s_ScriptObjects; }
void SetPhysicsScriptObjects(PhysicsScriptObjects* objects) { s_ScriptObjects = objects; }
