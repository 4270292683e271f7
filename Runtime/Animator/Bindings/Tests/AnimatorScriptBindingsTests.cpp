// The Animator rows on the real bridge: each registered with its signature by
// the module's start hook; parameters by name and by hash through the managed
// Animator; the state info filled in place; what a bad call answers.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <string>
#include <string_view>
#include "Platform/Managed/InternalCall.h"
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorRegistration.h"
#include "Runtime/Animator/Bindings/AnimatorScriptBindings.h"
#include "Runtime/Animator/Tests/AnimatorTestControllerBuilder.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "ScriptApi/Animation/AnimationCalls.h"
#include "ScriptApi/Animation/LegacyAnimation.h"

namespace EC = VelmoEngine::EngineCall;
using managed::Ref;
using ScriptAnimator = VelmoEngine::Animator;

namespace
{
// Both modules' classes are declared, the animation ones first, because a controller refers to
// animation clips as well as to its own types.
void DeclareClassesForScripts()
{
    DeclareAnimationClasses();
    DeclareAnimatorClasses();
}

struct AnimatorClassesForScripts
{
    // The constructor runs during static initialization, so the declaration is in the fixture's
    // table before the first test starts.
    AnimatorClassesForScripts() { scenetest::TestClassDeclarations().emplace(kAnimatorClassID, &DeclareClassesForScripts); }
};
AnimatorClassesForScripts s_AnimatorClasses;

Ref<managed::String> Text(const char* text) { return managed::String::FromUtf8(text); }

// Looks a module up by its name in the built module table; null when the program was built without
// it, which callers must test.
const ModuleEntry* FindModule(const char* name)
{
    const BuiltModuleList modules = GetBuiltModules();
    for (int i = 0; i < modules.count; ++i)
        if (modules.entries[i].name != nullptr && std::string_view(modules.entries[i].name) == name)
            return &modules.entries[i];
    return nullptr;
}

// Each test gets a started scripting runtime from MonoTest, the Animator calls registered on top
// of it, and a list of the objects it made to destroy at the end.
class AnimatorScriptBindingsTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        // The runtime has to be up before any call is registered, so the base set-up comes first.
        MonoTest::SetUp();
        // The name hash is the animation module's.
        if (const ModuleEntry* animation = FindModule("Animation"); animation != nullptr && animation->startHook)
            animation->startHook();
        RegisterAnimatorScriptBindings();
    }
    void TearDown() override
    {
        // Walks the list backwards, newest object first. Instance ids are kept instead of
        // pointers, so an object the test has already destroyed is looked up, not found and passed
        // over.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectChecked(object);
        m_Made.clear();
        MonoTest::TearDown();
    }

    // A game object with an Animator playing the two-state controller (or none).
    Animator& MakeAnimator(bool withController)
    {
        AnimatorController* controller = nullptr;
        if (withController)
        {
            controller = CreateObjectFromCode<AnimatorController>();
            // Goes to the front because TearDown runs from the back: with controller 7 and game
            // object 9 the list is {7, 9}, and 9 is destroyed first.
            m_Made.insert(m_Made.begin(), controller->GetInstanceID()); // destroyed after the components
            animatortest::BuildController(*controller);
        }
        GameObject* go = CreateGameObject("Actor", "Transform", nullptr);
        m_Made.push_back(go->GetInstanceID());
        Animator* animator = CreateObjectFromCode<Animator>();
        // The controller is set before the component is attached, so the animator already has it
        // when it joins the game object.
        animator->m_Controller = controller;
        go->AttachComponent(*animator);
        return *animator;
    }
    static Ref<ScriptAnimator> Twin(Animator& animator)
    {
        // The cast gives null when the scripting object is of another type; the reference keeps
        // the managed object alive while a test uses it.
        return Ref<ScriptAnimator>(dynamic_cast<ScriptAnimator*>(GetOrCreateScriptingObject(&animator)));
    }

    std::vector<SInt32> m_Made;
};

TEST_F(AnimatorScriptBindingsTest, TheModuleStartRegistersItsRowsWithTheirSignatures)
{
    const ModuleEntry* entry = FindModule("Animator");
    // Asserted, not just expected, since the next line reads through the pointer.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->startHook, &RegisterAnimatorScriptBindings);
    int ours = 0;
    for (const EC::CallRow& row : EC::kAnimatorCalls)
    {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.boundLater);
        if (std::string_view(row.name) == "VelmoEngine.Animator::StringToHash")
            continue; // the animation module's
        ++ours;
        const std::type_info* signature = managed::GetInternalCallSignature(row.name);
        ASSERT_NE(signature, nullptr);
        // Compares the type registered by the binding with the one the script API declares, so a
        // changed parameter type on either side fails here.
        EXPECT_TRUE(*signature == *row.signature);
    }
    // Matches the four VELMO_BIND lines of RegisterAnimatorScriptBindings; another bound call
    // needs this number raised.
    EXPECT_EQ(ours, 4);
}

TEST_F(AnimatorScriptBindingsTest, ParametersByNameAndByHashReachTheSameValue)
{
    Animator& animator = MakeAnimator(true);
    Ref<ScriptAnimator> twin = Twin(animator);
    ASSERT_NE(twin.Get(), nullptr);
    // Writes by name and reads by hash, then the other way round, so both overloads must end at
    // the same parameter. 0.5 and 0.25 are exact in binary, which is why plain equality holds.
    twin->SetFloat(Text("Speed"), 0.5f);
    EXPECT_EQ(twin->GetFloat(int32_t(animatortest::IdOf("Speed"))), 0.5f);
    twin->SetFloat(int32_t(animatortest::IdOf("Speed")), 0.25f);
    EXPECT_EQ(twin->GetFloat(Text("Speed")), 0.25f);
    float native = 0.0f;
    ASSERT_TRUE(animator.GetFloat(animatortest::IdOf("Speed"), &native));
    EXPECT_EQ(native, 0.25f);

    LogCapture log;
    // A missing parameter answers 0 and raises nothing; the log line names it by its hash, since
    // the hash is all the engine call receives.
    EXPECT_EQ(twin->GetFloat(Text("Missing")), 0.0f);
    EXPECT_TRUE(log.Contains("Animator parameter " + std::to_string(animatortest::IdOf("Missing")) + " does not exist"));
}

TEST_F(AnimatorScriptBindingsTest, TheStateInfoIsFilledFromTheCurrentState)
{
    Animator& animator = MakeAnimator(true);
    Ref<ScriptAnimator> twin = Twin(animator);
    const VelmoEngine::AnimatorStateInfo info = twin->GetCurrentAnimatorStateInfo(0);
    // IsName accepts the short name as well as the full path, which is the layer's name, a dot and
    // the state's name.
    EXPECT_TRUE(info.IsName(Text("Idle")));
    EXPECT_TRUE(info.IsName(Text("Base Layer.Idle")));
    EXPECT_FALSE(info.IsName(Text("Move")));
    EXPECT_TRUE(info.get_loop());
    EXPECT_FALSE(twin->IsInTransition(0));
}

TEST_F(AnimatorScriptBindingsTest, WithoutControllerGettersAnswerZeroAndFalse)
{
    Animator& animator = MakeAnimator(false);
    Ref<ScriptAnimator> twin = Twin(animator);
    LogCapture log;
    // The write is refused too, so the read after it gives 0 and not 1.
    twin->SetFloat(Text("Speed"), 1.0f);
    EXPECT_EQ(twin->GetFloat(Text("Speed")), 0.0f);
    const VelmoEngine::AnimatorStateInfo info = twin->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(info.m_Name, 0);
    EXPECT_EQ(info.m_Path, 0);
    EXPECT_FALSE(twin->IsInTransition(0));
    EXPECT_TRUE(log.Contains("Animator has no controller to play"));
}

TEST_F(AnimatorScriptBindingsTest, ACallOnADestroyedAnimatorRaisesNullReference)
{
    Animator& animator = MakeAnimator(false);
    Ref<ScriptAnimator> twin = Twin(animator);
    // Only the native component goes; the managed twin is still held and callable, which is the
    // case under test.
    DestroyObjectChecked(&animator);
    // The id 1 names no parameter, but it does not matter: the animator is resolved before the id
    // is used.
    const auto raised = monotest::RaisedBy([&] { twin->SetFloat(1, 1.0f); });
    EXPECT_EQ(raised.first, "NullReferenceException");
}
} // namespace
