#pragma once
// The component rules: which classes a component class requires (added
// first), which it conflicts with (refused while present), and which may sit
// more than once on one game object; and AddComponent, the one entry point
// through which engine code and scripts add a component. AddComponent checks
// the whole chain of required components before creating anything, so a
// refusal leaves the game object unchanged.
//
// The tables are built on the first query, from the classes registered at
// that moment, and never change afterwards. Main thread only.
#include <cstdarg>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Scene/ScriptingBridgeHooks.h"

class Component;
class GameObject;

// Sorted, distinct class IDs the class requires / conflicts with (empty for
// none and for unknown IDs). The arrays live until the runtime clean-up.
const dynamic_array<SInt32>& GetComponentRequirements(int classID);
const dynamic_array<SInt32>& GetComponentConflicts(int classID);
// True when exactly this class may sit more than once on a game object.
bool DoesComponentAllowMultipleInclusion(int classID);

// Adds a component of classID (for MonoBehaviour, 114, with scriptClass) and
// first every component it requires that is missing. Returns the new
// component, or null with the reason written into error (when error is not
// null; without it a refusal is silent). Refused on a game object that is
// being destroyed.
Component* AddComponent(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, EngineString* error);
// The class by name ("VelmoEngine." prefix allowed), else a script registered
// under that class name; as AddComponent.
Component* AddComponentByName(GameObject& gameObject, const char* name, EngineString* error);
// AddComponentByName for every name up to the terminating null; each failure
// is logged as an error and the rest are still added.
void AddComponentsByName(GameObject& gameObject, const char* firstName, ...);
void AddComponentsByNameV(GameObject& gameObject, const char* firstName, va_list furtherNames);
// Creates one component without any rule check: produce, Reset, attach,
// script set-up (script, else scriptClass, for script components), Reset,
// ContextualReset, PostLoad 4. Null when it cannot be produced, when the
// script destroyed it, or when the game object is being destroyed.
Component* AddComponentInternal(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                                MonoScript* script, EngineString* error);

// The component's script class (script components), else the managed class
// of its class ID, equals or derives from klass.
bool ComponentIsOfScriptingClass(Component& component, ScriptingClassPtr klass);
