/*
 * Builds the fixture for tests that drive animation from scripts. A static object adds the
 * animation classes to the engine start of the scripting tests, and the fixture registers the
 * bindings before each test. Helpers then make game objects, scripts, Animation components and
 * clips, and record the instance IDs of the objects and clips they make. Event scripts report
 * through one process-wide list of strings, which the fixture empties before and after each test.
 * Teardown walks the recorded IDs backwards, so the order of that list decides the order of
 * destruction.
 */
#pragma once
// Test support of the animation bindings: the scripting runtime with the
// animation classes declared, game objects with scripts and an Animation,
// clips made from code, and what the event scripts saw.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "Platform/Managed/Exception.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/Bindings/AnimationScriptBindings.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"

namespace animscripttest
{
// The module's classes join the engine start of the scripting tests.
struct AnimationClassesForScripts
{
    AnimationClassesForScripts()
    {
        scenetest::TestClassDeclarations().emplace(kAnimationClassID, &DeclareAnimationClasses);
    }
};
// An inline variable is one object for the whole program, however many test sources include the
// header, so the declaration is added once, during static initialization.
inline AnimationClassesForScripts s_AnimationClasses;

inline std::vector<std::string>& Seen()
{
    // Built on the first call, so the list exists whenever a caller reaches it, whatever the order
    // of static initialization.
    static std::vector<std::string> seen;
    return seen;
}
inline void See(std::string what) { Seen().push_back(std::move(what)); }

// The raised exception's class and message; empty when nothing was raised.
inline std::pair<std::string, std::string> Raised(const std::function<void()>& call)
{
    return monotest::RaisedBy(call);
}

inline managed::Ref<managed::String> Text(const char* text) { return managed::String::FromUtf8(text); }

class AnimationScriptTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        MonoTest::SetUp();
        RegisterAnimationScriptBindings();
        Seen().clear();
    }
    void TearDown() override
    {
        // IDs are resolved again here, so an object that the test has already destroyed gives null
        // and is skipped.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectChecked(object);
        m_Made.clear();
        Seen().clear();
        MonoTest::TearDown();
    }

    GameObject& MakeGameObject(const char* name)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(go->GetInstanceID());
        return *go;
    }
    MonoBehaviour& AddScript(GameObject& go, const char* className)
    {
        managed::Class* klass = monotest::FindScriptClass(className);
        EXPECT_NE(klass, nullptr) << className;
        EngineString error;
        Component* component = AddComponent(go, kMonoBehaviourClassID, ToScriptingClass(klass), &error);
        EXPECT_NE(component, nullptr) << error;
        return *static_cast<MonoBehaviour*>(component);
    }
    Animation& AddAnimation(GameObject& go, const std::vector<AnimationClip*>& clips)
    {
        EngineString error;
        auto* animation = static_cast<Animation*>(AddComponent(go, kAnimationClassID, nullptr, &error));
        EXPECT_NE(animation, nullptr) << error;
        // Switched off before any clip is set, so that playback does not start by itself and the
        // test decides when it begins.
        animation->SetPlayAutomatically(false);
        Animation::Animations list;
        for (AnimationClip* clip : clips)
            list.push_back(PPtr<AnimationClip>(clip));
        animation->SetClips(list);
        // The first clip also becomes the component's own clip; with an empty vector it is left as
        // it was.
        if (!clips.empty())
            animation->SetClip(clips[0]);
        return *animation;
    }
    AnimationClip& MakeClip(const char* name)
    {
        AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
        clip->SetName(name);
        m_Made.insert(m_Made.begin(), clip->GetInstanceID()); // destroyed after the components
        return *clip;
    }
    // The engine object's twin (made on first request).
    static managed::Ref<managed::Object> Twin(Object& object)
    {
        return managed::Ref<managed::Object>(GetOrCreateScriptingObject(&object));
    }

    // Clips go in at the front and game objects at the back. Making object G, clip A, then object
    // H gives A, G, H, which teardown destroys as H, G, A.
    std::vector<SInt32> m_Made;
};
} // namespace animscripttest
