#pragma once
// The animation and Animator classes started once per process, and an
// AnimatorController made from the sample blob with its clips and name table.
#include <gtest/gtest.h>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorRegistration.h"
#include "Runtime/Animator/Evaluation/Tests/ControllerConstantTestSupport.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Physics/PhysicsRegistration.h"
#include "Runtime/Physics2D/Physics2DRegistration.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"

namespace animatortest
{
// One class start per test program: the mesh and physics modules come along
// for the consumers of the Animator's output (AnimatorConsumerTests).
inline void DeclareAnimatorTestClasses()
{
    DeclareAnimationClasses();
    DeclareAnimatorClasses();
    DeclareMeshClasses();
    DeclarePhysicsClasses();
    DeclarePhysics2DClasses();
}
inline void EnsureAnimatorRuntime() { scenetest::EnsureModuleRuntime<&DeclareAnimatorTestClasses>(); }
// Declared here until the module's registration declares it.
inline scenetest::SceneTestClass<AnimatorController> s_AnimatorControllerClass;

class AnimatorControllerTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override
    {
        EnsureAnimatorRuntime();
        InstallAnimatorControllerServices();
    }
    void TearDown() override
    {
        DestroyObjects();
        UninstallAnimatorControllerServices();
    }
    void RunFrame() override {}

    // The sample blob, a name for each state and parameter, ctrlblobtest::kSampleClipCount clips.
    AnimatorController& NewSampleController(const char* name = "Locomotion")
    {
        AnimatorController& controller = MakeObject<AnimatorController>();
        controller.SetName(name);
        AnimatorControllerConstant* constant = ctrlblobtest::MakeSampleController(controller.GetAllocator());
        AnimatorController::TOSMap tos;
        for (const char* text : {"Idle", "Move", "Strafe", "Speed", "Jump", "Count"})
            tos.emplace(ctrlblobtest::Hash(text), text);
        controller.SetControllerConstant(constant, tos, 4096);
        for (UInt32 i = 0; i < ctrlblobtest::kSampleClipCount; ++i)
            controller.GetClips().push_back(PPtr<AnimationClip>(&MakeObject<AnimationClip>()));
        return controller;
    }
};
} // namespace animatortest
