#pragma once
// The native halves of the object operations scripts perform: destroying
// (delayed or at once), unloading assets, creating scriptable objects and
// sending a message by name to the script components of game objects; and
// LogScriptingException, the one report of a managed exception that every
// call from the engine into managed code uses. Main thread only.
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Mono/ScriptingTypes.h"

class Object;
class GameObject;

// "VelmoEngine.Object::Destroy": instanceID is the twin's identifier (0 or an
// unresolvable one does nothing). With delay <= 0 a behaviour is disabled at
// once, a game object's behaviours and those of its direct children too; then
// the destruction is scheduled after delay seconds whatever the delay.
void ScriptingDestroyObject(SInt32 instanceID, float delay);
// "VelmoEngine.Object::DestroyImmediate": DestroyObjectChecked(object, false);
// the flag has no effect. Null does nothing.
void ScriptingDestroyObjectImmediate(Object* object, bool allowDestroyingAssets);
// "VelmoEngine.Resources::UnloadAsset": null does nothing, otherwise the
// object is unloaded (its file mapping stays, so its ID loads it again).
void ScriptingUnloadAsset(Object* object);

// "VelmoEngine.ScriptableObject::CreateInstanceFromType": a new script
// component (114) with a run-time ID whose script class is the type's class;
// its managed instance, or null (no class, or no instance could be made).
ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType);
// "VelmoEngine.ScriptableObject::Internal_CreateScriptableObject": a managed
// scriptable object made with new gets a native half (with a warning); one
// that already names a native object is left alone.
void CreateScriptableObjectForInstance(ScriptingObjectPtr instance);

// Messages by method name to the script components (114) that have a method
// of that name: value is passed as the argument (may be null). A game object
// not active in the hierarchy receives nothing. A receiver that destroys the
// game object ends the send (answer true). The answer is whether any
// receiver was found. Upwards: the game object, then each parent up to the
// root. Broadcast: the game object, then its descendants depth first.
bool SendMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value);
bool SendMessageUpwards(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value);
bool BroadcastMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value);

// Reports a managed exception through the central log (mode 0x20104, error
// number 0, context as the object): its message (prefix + message when prefix
// is not empty), the post-processed managed stack trace and its first file and
// line. Null exception does nothing. prefix may be null.
void LogScriptingException(managed::Exception* exception, Object* context, const char* prefix);
inline void LogScriptingException(const ScriptingExceptionRef& exception, Object* context, const char* prefix)
{
    LogScriptingException(exception.Get(), context, prefix);
}
