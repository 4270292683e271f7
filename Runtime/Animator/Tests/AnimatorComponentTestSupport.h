#pragma once
// The Animator component's tests: the animation and Animator classes on the
// scene runtime, a frame that runs the four Animator hooks as the player
// does, a two-state controller (Idle and Move, switched by the float
// parameter Speed), avatars from parent tables, a fake renderer visibility,
// and a probe component that hears the root-motion and IK messages.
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
#include "Runtime/Animator/Tests/AnimatorControllerTestSupport.h"
#include "Runtime/Animator/Evaluation/ControllerRuntime.h"
#include "Runtime/Animator/Tests/AnimatorTestControllerBuilder.h"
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
// wantsMove, "OnAnimatorIK" when wantsIK, and "OnAnimatorMoveBuiltin"
// always, consuming it when consume.
class RootMotionProbe : public Component
{
    DECLARE_OBJECT_CLASS(RootMotionProbe, Component, 226)
public:
    RootMotionProbe(MemLabelId label, int mode) : Component(label, mode) {}
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kOnAnimatorMove, &Moved, kMessageParameterNone);
        RegisterMessageHandler(kClassID, kOnAnimatorMoveBuiltin, &MovedBuiltin, kMessageParameterRootMotion);
        RegisterMessageHandler(kClassID, kOnAnimatorIK, &HeardIK, kMessageParameterInt);
    }
    UInt32 GetSupportedMessages() override
    {
        return (wantsMove ? kHasOnAnimatorMove : 0) | (wantsIK ? kHasOnAnimatorIK : 0);
    }
    void SetWantsMove(bool value)
    {
        wantsMove = value;
        GetGameObject()->UpdateSupportedMessages();
    }
    void SetWantsIK(bool value)
    {
        wantsIK = value;
        GetGameObject()->UpdateSupportedMessages();
    }
    static void Moved(Object& receiver, int, MessageData&)
    {
        RootMotionProbe& probe = static_cast<RootMotionProbe&>(receiver);
        ++probe.moves;
        Call(probe.onMove);
    }
    static void MovedBuiltin(Object& receiver, int, MessageData& data)
    {
        RootMotionProbe& probe = static_cast<RootMotionProbe&>(receiver);
        AnimatorMoveData* move = data.GetPointer<AnimatorMoveData>();
        ++probe.builtinMoves;
        if (move != nullptr)
        {
            probe.sawHandled = move->handled;
            if (probe.consume)
                move->handled = true;
        }
        Call(probe.onBuiltinMove);
    }
    static void HeardIK(Object& receiver, int, MessageData& data)
    {
        RootMotionProbe& probe = static_cast<RootMotionProbe&>(receiver);
        ++probe.iks;
        probe.ikLayers.push_back(data.GetInt());
        Call(probe.onIK);
    }
    // From a copy, last: the callback may destroy the probe.
    static void Call(std::function<void()> callback)
    {
        if (callback)
            callback();
    }

    bool wantsMove = false;
    bool wantsIK = false;
    bool consume = false;
    bool sawHandled = false; // as it arrived here: set by a component before this one
    int moves = 0;
    int builtinMoves = 0;
    int iks = 0;
    std::vector<int> ikLayers; // the layer index of each "OnAnimatorIK"
    std::function<void()> onMove;
    std::function<void()> onBuiltinMove;
    std::function<void()> onIK;
};

class AnimatorTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override
    {
        EnsureAnimatorRuntime();
        StartFrameClock(0.02f);
        GetTimeManager().ResetTime();
        GetTimeManager().SetTimeScale(1.0f);
        GetTimeManager().Update();
        GetTimeManager().Update();
        m_PreviousServices = &GetMeshServices();
        SetMeshServices(&m_Visibility);
    }

    void TearDown() override
    {
        DestroyObjects();
        for (SInt32 id : m_Assets)
            if (Object* asset = Object::IDToPointer(id))
                DestroyObjectChecked(asset);
        m_Assets.clear();
        SetMeshServices(m_PreviousServices);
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

    AnimatorController& MakeController(const std::vector<StateSetup>& states = {})
    {
        AnimatorController& controller = MakeAsset<AnimatorController>();
        BuildController(controller, states);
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
    MeshServices* m_PreviousServices = nullptr;
    std::vector<SInt32> m_Assets;
};
} // namespace animatortest

IMPLEMENT_OBJECT_CLASS_INLINE(animatortest::RootMotionProbe)
inline scenetest::SceneTestClass<animatortest::RootMotionProbe> s_AnimatorRootMotionProbeClass;
