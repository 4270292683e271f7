// "VelmoEngine.Behaviour::..." and "VelmoEngine.MonoBehaviour::..." bindings.
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/Transform.h"
#include "ScriptApi/Core/MonoBehaviourCalls.h"
#include "ScriptApi/Core/MonoBehaviour.h"

using managed::Ref;

namespace
{
// Reads the behaviour's own flag only; the game object's active state plays no part here.
bool Behaviour_get_enabled(managed::Object* self)
{
    return ScriptingObjectToObjectChecked<Behaviour>(self).GetEnabled();
}

void Behaviour_set_enabled(managed::Object* self, bool value)
{
    ScriptingObjectToObjectChecked<Behaviour>(self).SetEnabled(value);
}

// enabled, then the game object's own flag, then the matrix: what get_enabled, activeSelf and
// localToWorldMatrix answer one after the other.
bool Behaviour_INTERNAL_GetDrawnAndLocalToWorld(managed::Object* self, VelmoEngine::Matrix4x4* localToWorld)
{
    Behaviour& behaviour = ScriptingObjectToObjectChecked<Behaviour>(self);
    // On each false return the caller's matrix is left untouched, so it may be read only after
    // true.
    if (!behaviour.GetEnabled())
        return false;
    // A behaviour without a game object answers false here instead of raising.
    GameObject* gameObject = behaviour.GetGameObject();
    if (gameObject == nullptr || !gameObject->IsSelfActive())
        return false;
    // With a null matrix the caller gets just the flag, and a missing transform goes unnoticed.
    // Otherwise the matrix is written through a reinterpret_cast, so the managed and native matrix
    // types must keep the same layout.
    if (localToWorld != nullptr)
    {
        Transform* transform = static_cast<Transform*>(gameObject->GetTransformComponent());
        if (transform == nullptr)
            RaiseEngineException("The game object has no transform!");
        // Straight into the caller's matrix: no identity set first, no copy.
        transform->CalculateTransformMatrix(*reinterpret_cast<Matrix4x4f*>(localToWorld));
    }
    return true;
}

// The script component's native half is made by the engine, never by a managed constructor.
void MonoBehaviour_Ctor(managed::Object*)
{
}

// The coroutine receiver test: a bound engine object that is a script component.
MonoBehaviour& CoroutineReceiver(managed::Object* self)
{
    // Resolved as a plain Object first because a cached pointer gets no class test; the explicit
    // test below is what makes the final static_cast valid. A null receiver still raises
    // NullReferenceException, a wrong class the argument exception.
    Object& object = ScriptingObjectToObjectChecked<Object>(self);
    if (object.GetInstanceID() == 0 || !IsDerivedFromClassID(object.GetCachedClassID(), MonoBehaviour::kClassID))
        RaiseArgumentException("Coroutines can only be started from a MonoBehaviour");
    return static_cast<MonoBehaviour&>(object);
}

// A null handle, or one that is not a Coroutine, becomes a null result. The parameter keeps the
// object referenced until the new Ref has been built.
Ref<VelmoEngine::Coroutine> AsCoroutineHandle(Ref<managed::Object> handle)
{
    return Ref<VelmoEngine::Coroutine>(dynamic_cast<VelmoEngine::Coroutine*>(handle.Get()));
}

Ref<managed::Object> MonoBehaviour_StartCoroutine_Auto(managed::Object* self,
                                                              managed::Object* routine)
{
    // Checked before the receiver, so a null routine is reported first even when the receiver is
    // wrong as well.
    CheckNotNull(routine);
    MonoBehaviour& behaviour = CoroutineReceiver(self);
    return AsCoroutineHandle(behaviour.StartCoroutineManaged(routine));
}

Ref<managed::Object> MonoBehaviour_StartCoroutine(managed::Object* self, const managed::String* methodName,
                                                         managed::Object* value)
{
    CheckNotNull(methodName);
    MonoBehaviour& behaviour = CoroutineReceiver(self);
    const EngineString name = BindingStringArgument(methodName);
    // A null value is still wrapped and its address passed, so the call by name gets an argument
    // pointer in either case.
    const managed::Value argument = managed::Value::FromObject(Ref<managed::Object>(value));
    return AsCoroutineHandle(behaviour.StartCoroutineManagedByName(name.c_str(), &argument));
}

// Unlike StartCoroutine, a null method name does not raise here but reads as an empty string. A
// bad receiver gives NullReferenceException, not the argument exception of CoroutineReceiver.
void MonoBehaviour_StopCoroutine(managed::Object* self, const managed::String* methodName)
{
    MonoBehaviour& behaviour = ScriptingObjectToObjectChecked<MonoBehaviour>(self);
    behaviour.StopCoroutineByName(BindingStringArgument(methodName).c_str());
}

void MonoBehaviour_StopAllCoroutines(managed::Object* self)
{
    ScriptingObjectToObjectChecked<MonoBehaviour>(self).StopAllCoroutines();
}
} // namespace

// The member names are those of the call table rows, accessor prefixes included; the C++ functions
// can be renamed freely, the rows cannot.
void RegisterBehaviourBindings()
{
    VELMO_BIND(Behaviour, get_enabled, &Behaviour_get_enabled);
    VELMO_BIND(Behaviour, set_enabled, &Behaviour_set_enabled);
    VELMO_BIND(Behaviour, INTERNAL_GetDrawnAndLocalToWorld, &Behaviour_INTERNAL_GetDrawnAndLocalToWorld);
    VELMO_BIND(MonoBehaviour, ctor, &MonoBehaviour_Ctor);
    VELMO_BIND(MonoBehaviour, StartCoroutine_Auto, &MonoBehaviour_StartCoroutine_Auto);
    VELMO_BIND(MonoBehaviour, StartCoroutine, &MonoBehaviour_StartCoroutine);
    VELMO_BIND(MonoBehaviour, StopCoroutine, &MonoBehaviour_StopCoroutine);
    VELMO_BIND(MonoBehaviour, StopAllCoroutines, &MonoBehaviour_StopAllCoroutines);
}
