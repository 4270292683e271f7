/*
 * Gives tests a set of managed scripts whose methods append short entries to one process-wide log,
 * and a fixture that cleans up after each test. A test makes game objects, adds scripts to them by
 * class name, triggers calls and then compares the joined log with the expected text. Other
 * helpers turn managed strings, exceptions and arrays into plain C++ values for such comparisons.
 * SetUp has to run before a test's calls because it empties the log, and TearDown destroys what
 * was recorded by instance ID.
 */
#pragma once
// Shared by the twin, search, object-operation and binding tests: a few
// managed test scripts (image "TwinsScripts") and a fixture that destroys what a test made.
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/InternalCall.h"
#include "Platform/Managed/Type.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/Transform.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/ComponentCalls.h"
#include "ScriptApi/Core/GameObjectCalls.h"
#include "ScriptApi/Core/ObjectCalls.h"
#include "ScriptApi/Core/ScriptableObjectCalls.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "ScriptApi/Core/ScriptableObject.h"

namespace twinstest
{
inline constexpr const char* kImage = "TwinsScripts";

// What the scripts were called for, in order.
inline std::vector<std::string>& Calls()
{
    // A local static of an inline function is one object for the whole program, so scripts and
    // tests in different source files share it.
    static std::vector<std::string> calls;
    return calls;
}
inline std::string JoinedCalls()
{
    std::string all;
    // Entries "ping1" and "null" give "ping1,null"; an empty log gives "".
    for (const std::string& call : Calls())
        all += (all.empty() ? "" : ",") + call;
    return all;
}

class TwinsReceiver : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", TwinsReceiver, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, m_Label)
    VELMO_METHODS(OnPing, OnValue, DestroyOwner, Explode)
    void OnPing() { Calls().push_back("ping" + std::to_string(m_Label)); }
    void OnValue(managed::Ref<managed::Object> value) { Calls().push_back(value ? "value" : "null"); }
    void DestroyOwner()
    {
        // The label is read before the destroy, which takes this component's own game object with
        // it; nothing here touches a member afterwards.
        Calls().push_back("destroy" + std::to_string(m_Label));
        VelmoEngine::Object::DestroyImmediate(get_gameObject());
    }
    void Explode();
    int32_t m_Label = 0;
};
class TwinsDerivedReceiver : public TwinsReceiver
{
    VELMO_SCRIPT("", TwinsDerivedReceiver, TwinsReceiver)
};
class TwinsOther : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", TwinsOther, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(OnPing)
    void OnPing() { Calls().push_back("other"); }
};
// A script that shares an engine class's name.
class TwinsNamedTransform : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT_AS("TwinsTest", "Transform", TwinsNamedTransform, VelmoEngine::MonoBehaviour)
};
class TwinsData : public VelmoEngine::ScriptableObject
{
    VELMO_SCRIPT("", TwinsData, VelmoEngine::ScriptableObject)
};
class TwinsState : public VelmoEngine::TrackedReference
{
};

managed::Class* ScriptClass(const char* name);
inline ScriptingObjectPtr TypeOf(managed::Class* klass)
{
    return managed::GetTypeObject(klass).Get();
}
template<class T>
ScriptingObjectPtr TypeOf()
{
    return TypeOf(managed::ClassOf<T>());
}

// A managed string as UTF-8, "<null>" for null.
inline std::string Utf8(const managed::Ref<managed::String>& text)
{
    return text.Get() != nullptr ? text->ToUtf8() : "<null>";
}

// "Namespace.Class: message" of the managed exception f raises, "" when none.
inline std::string Raised(const std::function<void()>& f)
{
    try
    {
        // Only managed exceptions are turned into text; any other C++ exception passes through to
        // the caller.
        f();
    }
    catch (const managed::ThrownException& thrown)
    {
        const managed::Exception* exception = thrown.GetException().Get();
        return exception->GetClass()->GetFullName() + ": " + exception->GetMessageUtf8();
    }
    return "";
}

inline std::vector<managed::Object*> Elements(const managed::Ref<managed::Object>& array)
{
    std::vector<managed::Object*> out;
    // A null reference and an object that is not an array both give an empty result, the same as
    // an array of length 0.
    auto* base = dynamic_cast<managed::ArrayBase*>(array.Get());
    if (base == nullptr)
        return out;
    for (int32_t i = 0; i < base->GetLength(); ++i)
        out.push_back(base->GetObjectAt(i).Get());
    return out;
}

class TwinsTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        monotest::MonoTest::SetUp();
        Calls().clear();
    }
    void TearDown() override
    {
        // Goes backwards, so a child made after its parent is destroyed first. With three entries
        // i takes 2, 1, 0, and with none the body is skipped. An ID whose object the test already
        // destroyed resolves to null and is passed over.
        for (size_t i = m_Made.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Made[i]))
                DestroyObjectChecked(object, true);
        m_Made.clear();
    }
    // The script assets made for the test scripts live in the registry until removed.
    static void TearDownTestSuite() { DeleteScriptAssets(); }
    static void DeleteScriptAssets();

    // An active game object with a Transform, destroyed after the test.
    GameObject& Make(const char* name, GameObject* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObject(EngineString(name), "Transform", nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        if (parent != nullptr)
            static_cast<Transform*>(gameObject->GetTransformComponent())
                ->SetParent(static_cast<Transform*>(parent->GetTransformComponent()));
        return *gameObject;
    }
    void Track(Object* object)
    {
        if (object != nullptr)
            m_Made.push_back(object->GetInstanceID());
    }
    // Adds the script through the by-name binding; the script component.
    MonoBehaviour* AddScript(GameObject& gameObject, const char* className, int32_t label = 0);

    // IDs rather than pointers, since an object may be gone before TearDown looks it up.
    std::vector<SInt32> m_Made;
};
} // namespace twinstest
