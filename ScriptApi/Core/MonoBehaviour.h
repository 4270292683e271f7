#pragma once

// Behaviour, MonoBehaviour and the coroutine objects: the Coroutine handle the engine hands back, the yield values
// the engine recognises by class (YieldInstruction and its subclasses), and SetupCoroutine, whose two methods the
// engine calls by name to invoke a method by name.

#include "ScriptApi/Core/Component.h"

#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class Coroutine;

class Behaviour : public Component
{
    VELMO_MEMBERS(Behaviour)
    VELMO_PROPERTIES(enabled)

public:
    Behaviour() = default;

    bool get_enabled();
    // Adds the behaviour to or removes it from its update lists.
    void set_enabled(bool value);
};

// Base of every script component. Its constructor body (".ctor") is the engine's, which does nothing: the native
// half of a script component is made by the engine, never by a managed constructor.
class MonoBehaviour : public Behaviour
{
    VELMO_MEMBERS(MonoBehaviour)
    VELMO_METHOD_AS(Ctor, ".ctor")
    VELMO_OVERLOADS(StartCoroutine, managed::Ref<Coroutine>(managed::Ref<managed::IEnumerator>), managed::Ref<Coroutine>(managed::Ref<managed::String>),
        managed::Ref<Coroutine>(managed::Ref<managed::String>, managed::Ref<managed::Object>))
    VELMO_METHODS(StartCoroutine_Auto, StopCoroutine, StopAllCoroutines, print)

public:
    MonoBehaviour() = default;
    void Ctor();

    // Starts a coroutine over routine; the handle, or null when the engine refused (inactive game object).
    managed::Ref<Coroutine> StartCoroutine(managed::Ref<managed::IEnumerator> routine);
    managed::Ref<Coroutine> StartCoroutine_Auto(managed::Ref<managed::IEnumerator> routine);
    // Starts the coroutine method methodName (with one argument, or none when value is null).
    managed::Ref<Coroutine> StartCoroutine(managed::Ref<managed::String> methodName);
    managed::Ref<Coroutine> StartCoroutine(managed::Ref<managed::String> methodName,
                                           managed::Ref<managed::Object> value);
    // Stops the coroutines started by that name.
    void StopCoroutine(managed::Ref<managed::String> methodName);
    void StopAllCoroutines();

    // Debug.Log of message.
    static void print(managed::Ref<managed::Object> message);
};

// Base of the values a coroutine yields to wait.
class YieldInstruction : public managed::Object
{
public:
    YieldInstruction() = default;
};

class WaitForSeconds : public YieldInstruction
{
    VELMO_MEMBERS(WaitForSeconds)
    VELMO_FIELDS(0, m_Seconds)
    VELMO_METHOD_AS(Ctor, ".ctor")

public:
    WaitForSeconds() = default;
    // Stores seconds unchanged (0 and negative values included).
    explicit WaitForSeconds(float seconds) : m_Seconds(seconds) {}
    static managed::Ref<WaitForSeconds> Create(float seconds) { return managed::New<WaitForSeconds>(seconds); }
    void Ctor(float seconds) { m_Seconds = seconds; }

    float m_Seconds = 0.0f;  // read by the engine when the coroutine yields this
};

// Recognised by the engine by class; nothing creates it in this system.
class WaitForFixedUpdate : public YieldInstruction
{
public:
    WaitForFixedUpdate() = default;
};

class WaitForEndOfFrame : public YieldInstruction
{
public:
    WaitForEndOfFrame() = default;
};

// Handle of a running coroutine, made by the engine. Its finalizer tells the engine to release the native record
// ("VelmoEngine.Coroutine::ReleaseCoroutine"); a handle the engine never filled releases nothing.
class Coroutine : public YieldInstruction
{
public:
    Coroutine() { RegisterForFinalization(); }

    void* m_Ptr = nullptr;  // the native coroutine record; written by the engine, the first member

protected:
    void Finalize() override;
};

// Invokes a method by name through reflection (called by the engine by name). A null argument selects a method
// without parameters, another one a method with one parameter. Exceptions propagate to the caller.
class SetupCoroutine : public managed::Object
{
    VELMO_MEMBERS(SetupCoroutine)
    VELMO_METHODS(InvokeMember, InvokeStatic)

public:
    static managed::Ref<managed::Object> InvokeMember(managed::Ref<managed::Object> behaviour,
                                                      managed::Ref<managed::String> name,
                                                      managed::Ref<managed::Object> variable);
    static managed::Ref<managed::Object> InvokeStatic(managed::Ref<managed::Type> klass,
                                                      managed::Ref<managed::String> name,
                                                      managed::Ref<managed::Object> variable);
};

} // namespace VelmoEngine
