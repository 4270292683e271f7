#pragma once
// The Animator component's tests: the animation and Animator classes on the
// scene runtime, a frame that runs the four Animator hooks as the player
// does, a two-state controller (Idle and Move, switched by the float
// parameter Speed), avatars from parent tables, a stand-in renderer with a
// fake visibility, and a probe component that hears the root-motion messages.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Tests/AnimationBlobTestSupport.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorManager.h"
#include "Runtime/Animator/AnimatorRegistration.h"
#include "Runtime/Animator/Evaluation/ControllerRuntime.h"
#include "Runtime/Animator/Evaluation/StateMachine.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Scene/AnimatorMoveData.h"
#include "Runtime/Scene/MeshServices.h"
#include "Runtime/Scene/ModuleHookTable.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"

namespace animatortest
{
namespace anim = tavrin::animation;

inline UInt32 Hash(const char* text) { return CRC32Final(ComputeCRC32(CRC32Init, text, std::strlen(text))); }

inline void DeclareClasses()
{
    DeclareAnimationClasses();
    DeclareAnimatorClasses();
}

// A renderer as far as the Animator's culling cares: a component of class 25.
class TestRenderer : public Component
{
    DECLARE_OBJECT_CLASS(TestRenderer, Component, kRendererClassID)
public:
    TestRenderer(MemLabelId label, int mode) : Component(label, mode) {}
};

class FakeVisibility : public MeshServices
{
public:
    bool IsRendererVisible(Component& renderer) override
    {
        for (Component* shown : visible)
            if (shown == &renderer)
                return true;
        return false;
    }
    std::vector<Component*> visible;
};

// Hears "OnAnimatorMove" (it says so in its supported messages) when
// wantsMove, and "OnAnimatorMoveBuiltin" always, consuming it when consume.
class RootMotionProbe : public Component
{
    DECLARE_OBJECT_CLASS(RootMotionProbe, Component, 226)
public:
    RootMotionProbe(MemLabelId label, int mode) : Component(label, mode) {}
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kOnAnimatorMove, &Moved, kMessageParameterNone);
        RegisterMessageHandler(kClassID, kOnAnimatorMoveBuiltin, &MovedBuiltin, kMessageParameterRootMotion);
    }
    UInt32 GetSupportedMessages() override { return wantsMove ? kHasOnAnimatorMove : 0; }
    void SetWantsMove(bool value)
    {
        wantsMove = value;
        GetGameObject()->UpdateSupportedMessages();
    }
    static void Moved(Object& receiver, int, MessageData&)
    {
        RootMotionProbe& probe = static_cast<RootMotionProbe&>(receiver);
        ++probe.moves;
        if (probe.onMove)
            probe.onMove();
    }
    static void MovedBuiltin(Object& receiver, int, MessageData& data)
    {
        RootMotionProbe& probe = static_cast<RootMotionProbe&>(receiver);
        AnimatorMoveData* move = data.GetPointer<AnimatorMoveData>();
        ++probe.builtinMoves;
        if (move != nullptr && probe.consume)
            move->handled = true;
    }

    bool wantsMove = false;
    bool consume = false;
    int moves = 0;
    int builtinMoves = 0;
    std::function<void()> onMove;
};

// A controller description: states in order, each with its transitions.
struct TransitionSpec
{
    UInt32 destination = 0;
    UInt32 mode = anim::kConditionGreater;
    float threshold = 0.0f;
    float duration = 0.0f;
};

struct StateSpec
{
    const char* name = "";
    std::vector<TransitionSpec> transitions;
};

class AnimatorTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override
    {
        scenetest::EnsureModuleRuntime<&DeclareClasses>();
        StartFrameClock(0.02f);
        GetTimeManager().ResetTime();
        GetTimeManager().SetTimeScale(1.0f);
        GetTimeManager().Update();
        GetTimeManager().Update();
        SetMeshServices(&m_Visibility);
    }

    void TearDown() override
    {
        DestroyObjects();
        for (SInt32 id : m_Assets)
            if (Object* asset = Object::IDToPointer(id))
                DestroyObjectChecked(asset);
        m_Assets.clear();
        SetMeshServices(nullptr);
        GetTimeManager().SetTimeScale(1.0f);
    }

    // The player's order: the frame clock, the fixed steps with their two
    // passes, then the normal passes.
    void RunFrame() override
    {
        scenetest::s_FrameClock += kFrameTime;
        GetTimeManager().Update();
        ModuleHookTable& hooks = GetModuleHookTable();
        while (GetTimeManager().StepFixedTime())
        {
            CallModuleHook(hooks.AnimatorFixedUpdateEarly);
            CallModuleHook(hooks.AnimatorFixedUpdateLate);
        }
        CallModuleHook(hooks.AnimatorUpdateEarly);
        CallModuleHook(hooks.AnimatorUpdateLate);
    }

    template<class T>
    T& MakeAsset()
    {
        T* asset = CreateObjectFromCode<T>();
        m_Assets.push_back(asset->GetInstanceID());
        return *asset;
    }

    // Idle (0) and Move (1) by default: Idle to Move above Speed 0.1, back below it.
    AnimatorController& MakeController(std::vector<StateSpec> states = {})
    {
        if (states.empty())
            states = {{"Idle", {{1, anim::kConditionGreater, 0.1f, 0.0f}}},
                      {"Move", {{0, anim::kConditionLess, 0.1f, 0.0f}}}};
        AnimatorController& controller = MakeAsset<AnimatorController>();
        controller.SetName("TestController");
        tavrin::memory::ChainedAllocator& arena = controller.GetAllocator();
        anim::ValueArrayConstant* layout = blobtest::NewRecords<anim::ValueArrayConstant>(arena, 1);
        layout->m_Count = 1;
        layout->m_ValueArray = blobtest::NewRecords<anim::ValueConstant>(arena, 1);
        layout->m_ValueArray[0].m_ID = Hash("Speed");
        layout->m_ValueArray[0].m_Type = kAnimatorValueFloat;
        layout->m_ValueArray[0].m_Index = 0;
        ValueArray* defaults = CreateValueArray(*layout, arena);
        std::vector<anim::StateConstant*> made;
        for (const StateSpec& state : states)
        {
            std::vector<anim::TransitionConstant*> transitions;
            for (const TransitionSpec& spec : state.transitions)
            {
                anim::ConditionConstant* condition = blobtest::NewRecords<anim::ConditionConstant>(arena, 1);
                condition->m_ConditionMode = spec.mode;
                condition->m_EventID = Hash("Speed");
                condition->m_EventThreshold = spec.threshold;
                anim::TransitionConstant* transition = blobtest::NewRecords<anim::TransitionConstant>(arena, 1);
                transition->m_ConditionConstantCount = 1;
                transition->m_ConditionConstantArray = blobtest::NewRecords<tavrin::OffsetPtr<anim::ConditionConstant>>(arena, 1);
                transition->m_ConditionConstantArray[0] = condition;
                transition->m_DestinationState = spec.destination;
                transition->m_TransitionDuration = spec.duration;
                transitions.push_back(transition);
            }
            made.push_back(anim::CreateStateConstant(transitions.data(), UInt32(transitions.size()), 1.0f, true, false,
                                                     0.0f, nullptr, 0, Hash(state.name),
                                                     Hash((std::string("Base Layer.") + state.name).c_str()), 0, true,
                                                     arena));
        }
        anim::StateMachineConstant* machine =
            anim::CreateStateMachineConstant(made.data(), UInt32(made.size()), 0, nullptr, 0, 1, arena);
        anim::LayerConstant* layer = anim::CreateLayerConstant(0, 0, arena);
        anim::ControllerConstant* constant =
            anim::CreateControllerConstant(1, &layer, 1, &machine, layout, defaults, arena);
        controller.SetControllerConstant(constant, AnimatorController::TOSMap(), 0);
        controller.PostLoad(0);
        return controller;
    }

    // An Avatar whose skeleton has these parents and path IDs (optionally a root motion bone).
    Avatar& MakeAvatar(const std::vector<SInt32>& parents, const std::vector<UInt32>& ids, SInt32 rootMotionBone = -1)
    {
        Avatar& avatar = MakeAsset<Avatar>();
        anim::AvatarConstant* constant = blobtest::MakeAvatarConstant(avatar.GetAllocator(), parents, ids);
        constant->m_Human = nullptr;
        constant->m_RootMotionBoneIndex = rootMotionBone;
        avatar.SetAvatarConstant(constant, Avatar::TOSMap());
        return avatar;
    }

    Animator& AddAnimator(GameObject& go, RuntimeAnimatorController* controller, Avatar* avatar = nullptr)
    {
        Animator* animator = CreateObjectFromCode<Animator>();
        animator->m_Controller = controller;
        animator->m_Avatar = avatar;
        go.AttachComponent(*animator);
        return *animator;
    }

    static const anim::AvatarMemory* MemoryOf(const Animator& animator)
    {
        return animator.GetEvaluationSet().memory;
    }

    static UInt32 CurrentState(Animator& animator)
    {
        AnimatorStateReport report;
        animator.GetCurrentAnimatorStateInfo(0, &report);
        return report.nameHash;
    }

    FakeVisibility m_Visibility;
    std::vector<SInt32> m_Assets;
};
} // namespace animatortest

IMPLEMENT_OBJECT_CLASS_INLINE(animatortest::TestRenderer)
IMPLEMENT_OBJECT_CLASS_INLINE(animatortest::RootMotionProbe)
inline scenetest::SceneTestClass<animatortest::TestRenderer> s_AnimatorTestRendererClass;
inline scenetest::SceneTestClass<animatortest::RootMotionProbe> s_AnimatorRootMotionProbeClass;
