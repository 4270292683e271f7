#pragma once
// Searches for engine objects by managed type: every loaded object of a type,
// the components of a type on a game object (alone, with its children, or up
// its parents), the first component of a type and a component by class name.
// Results are managed twins; arrays are new managed arrays whose element
// class is the searched class (the caller owns them). Main thread only.
#include "Runtime/Mono/ScriptingTypes.h"
#include "ScriptApi/Core/Object.h"

class GameObject;
class Transform;
namespace managed
{
class Type;
}
namespace VelmoEngine
{
class Component;
}

// Search modes of FindAllObjectsOfType.
enum FindObjectsMode
{
    kFindActiveSceneObjects = 1, // "VelmoEngine.Object::FindObjectsOfType"
    kFindAssetsAndHidden = 2,    // "VelmoEngine.Resources::FindObjectsOfTypeAll"
};

// The engine class a managed class stands for, walking up its bases: a script
// class (derived from the managed MonoBehaviour) gives 114 even when its name
// is an engine class name, ScriptableObject gives 114, an engine API class its
// own engine class. -1 for classes not derived from VelmoEngine.Object.
int FindNativeClassIDForScriptingClass(ScriptingClassPtr klass);

// Every live object of the type in ascending instance-ID order (so the newest
// run-time object comes first). Mode 1 leaves out assets, objects hidden with
// hide flag 4, inactive game objects and components on them (scriptable
// objects are kept); mode 2 only filters the exact managed class of script
// components and cube maps. Null, with an error, for a null type or a type
// not derived from VelmoEngine.Object.
managed::Ref<VelmoEngine::ObjectArray> FindAllObjectsOfType(ScriptingObjectPtr type, int mode);

// The components of the type on the game object, its children (recursive,
// depth first) or its parents (recursive and towardsParents). Without
// includeInactive game objects inactive in the hierarchy contribute nothing.
// Engine classes match by class ID (derived classes too, except for
// Transform, Animation and Camera, which match exactly); script classes by
// the script's managed class. Elements are twins (a script component without
// one gives null). A null or unknown type gives an empty array.
managed::Ref<VelmoEngine::ObjectArray> ScriptingGetComponentsOfType(GameObject& gameObject, ScriptingObjectPtr type,
                                                                    bool elementIsSearchedType, bool recursive,
                                                                    bool includeInactive, bool towardsParents);

// The components GetComponents(type) finds on the game object alone, inactive
// or not, into the managed list (cleared first): the caller keeps the list, so
// no array is made. A null list raises ArgumentNullException, an object that
// is no List<Component> ArgumentException (the list is left as it was).
void ScriptingGetComponentsOfTypeIntoList(GameObject& gameObject, ScriptingObjectPtr type, ScriptingObjectPtr list);

// Of each child of parent in order whose game object's own flag is set, the
// first component of the type (its twin, as GetComponent answers it; null when
// no twin can be made; a child without one adds nothing), into the managed list
// (cleared first): what GetChild, gameObject, activeSelf and GetComponent
// answer child by child, in one call. The list is checked as above; a null
// type raises ArgumentException "Type cannot be null.", a child that cannot be
// resolved NullReferenceException, as the call on it would.
void ScriptingGetActiveChildrenComponentsIntoList(Transform& parent, ScriptingObjectPtr type, ScriptingObjectPtr list);

// The first component of the type on the game object alone, inactive or not;
// null when none. A null type raises ArgumentException "Type cannot be null.".
managed::Ref<VelmoEngine::Component> ScriptingGetComponentOfType(GameObject& gameObject, ScriptingObjectPtr type);

// An engine component class name gives the first component of that class or
// a derived one; any other name a script component of that script class
// (its existing twin, none is made). Null when nothing matches.
managed::Ref<VelmoEngine::Component> ScriptingGetComponentByName(GameObject& gameObject, const char* name);

// A new managed array of length count (0 or more) with reference elements of
// elementClass (all null at first); its class is elementClass's array class.
// Elements are set with SetObjectAt, which refuses objects of other classes.
// Null element class: VelmoEngine.Object. The caller owns the array.
managed::Ref<VelmoEngine::ObjectArray> CreateScriptingObjectArray(ScriptingClassPtr elementClass, int count);

// The scripting manager's class-table entry (null without a manager).
ScriptingClassPtr GetScriptingClassForClassID(int classID);

// Size in 16-byte blocks of the stack buffer that holds FindAllObjectsOfType's
// object pointers; larger searches take temporary memory.
constexpr int kFindObjectsStackBlocks = 124;
