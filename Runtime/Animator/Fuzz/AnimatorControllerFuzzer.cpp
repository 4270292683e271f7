// libFuzzer target: the AnimatorController reader. Each input is read as a serialized file with the animation and
// Animator classes declared (every object it lists read by the file reader), then as the stream of one
// AnimatorController. Every controller that loads with a constant gets its bindings built and its state machines
// stepped a few times through its layers over its parameter defaults, so an index the load check let through
// shows here; then it is written again. Any crash, leak, hang or sanitizer report is a fault; each one found becomes a test
// (Tests/AnimatorControllerTests.cpp).
// Seeds: the content builder's seeds (its animator file among them).
#include <cstdint>
#include <vector>
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Memory/TavrinAllocator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorRegistration.h"
#include "Runtime/Animator/Evaluation/ControllerEvaluation.h"
#include "Runtime/Animator/Evaluation/ControllerRuntime.h"
#include "Runtime/Animator/Evaluation/StateMachine.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Serialize/Fuzz/SerializedFileFuzzSupport.h"

namespace
{
using namespace tavrin::animation;

void DeclareClasses()
{
    DeclareAnimationClasses();
    DeclareAnimatorClasses();
}

bool StartEngine()
{
    RuntimeInitialize();
    SetConsolePrintHook(&fuzzsupport::SwallowConsole);
    StartEngineClasses(&DeclareClasses);
    InstallAnimatorControllerServices();
    return true;
}

// A few state machine passes of the whole controller on a generic avatar, as the Animator runs them: layers
// reach their machines' motion sets and the leaf offsets.
void StepStateMachines(AnimatorController& controller)
{
    const ControllerConstant* constant = controller.GetControllerConstant();
    AnimationSetBindings* bindings = controller.GetAnimationSetBindings();
    if (constant == nullptr || bindings == nullptr || bindings->animationSet == nullptr)
        return;
    tavrin::memory::TavrinAllocator allocator(kMemAnimation);
    AvatarConstant* avatar = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, tavrin::math::xform(),
                                                 allocator);
    AvatarInput* input = CreateAvatarInput(allocator);
    AvatarMemory* memory = CreateAvatarMemory(allocator);
    AvatarWorkspace* workspace = avatar != nullptr ? CreateAvatarWorkspace(*avatar, allocator) : nullptr;
    AvatarOutput* output = avatar != nullptr ? CreateAvatarOutput(*avatar, true, allocator) : nullptr;
    std::vector<GotoStateRequest> requests(constant->m_LayerCount);
    if (input != nullptr && memory != nullptr && workspace != nullptr && output != nullptr)
    {
        memory->m_ControllerMemory = CreateControllerMemory(*constant, *avatar, bindings->valueLayout, allocator);
        workspace->m_ControllerWorkspace = CreateControllerWorkspace(
            *constant, *avatar, bindings->animationSet->clipCount, bindings->valueLayout, allocator);
        input->m_GotoStateInfos = requests.data();
        input->m_DeltaTime = 0.4f;
        if (!memory->m_ControllerMemory.IsNull() && workspace->m_ControllerWorkspace != nullptr)
            for (int step = 0; step < 4; ++step)
                EvaluateStateMachines(*avatar, *input, *output, *memory, *workspace, constant, bindings->animationSet);
        DestroyControllerWorkspace(workspace->m_ControllerWorkspace, allocator);
        DestroyControllerMemory(memory->m_ControllerMemory.Get(), allocator);
    }
    DestroyAvatarOutput(output, allocator);
    DestroyAvatarWorkspace(workspace, allocator);
    DestroyAvatarMemory(memory, allocator);
    DestroyAvatarInput(input, allocator);
    DestroyAvatarConstant(avatar, allocator);
}

void Exercise(Object& object)
{
    if (object.GetClassID() == kAnimatorControllerClassID)
    {
        AnimatorController& controller = static_cast<AnimatorController&>(object);
        controller.PostLoad(0);
        StepStateMachines(controller);
    }
    fuzzsupport::WriteObjectAgain(object);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = StartEngine();
    (void)started;
    fuzzsupport::ReadEveryObject(data, size, [](Object& object) { Exercise(object); });
    fuzzsupport::ReadObjectStream(kAnimatorControllerClassID, data, size, &Exercise);
    return 0;
}
