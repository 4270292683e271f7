// libFuzzer target: the AnimatorController reader. Each input is read as a serialized file with the animation and
// Animator classes declared (every object it lists read by the file reader), then as the stream of one
// AnimatorController. Every controller that loads with a constant gets its bindings built and each of its state
// machines stepped a few times over its parameter defaults, so an index the load check let through shows here;
// then it is written again. Any crash, leak, hang or sanitizer report is a fault; each one found becomes a test
// (Tests/AnimatorControllerTests.cpp).
// Seeds: the content builder's seeds (its animator file among them).
#include <cstdint>
#include <vector>
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Memory/TavrinAllocator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorRegistration.h"
#include "Runtime/Animator/Evaluation/StateMachine.h"
#include "Runtime/Animator/Evaluation/ValueArrayOps.h"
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

// A few steps of every state machine, as the Animator's first pass would run them.
void StepStateMachines(AnimatorController& controller)
{
    const ControllerConstant* constant = controller.GetControllerConstant();
    AnimationSetBindings* bindings = controller.GetAnimationSetBindings();
    if (constant == nullptr || bindings == nullptr || constant->m_Values.IsNull())
        return;
    tavrin::memory::TavrinAllocator allocator(kMemAnimation);
    ValueArray* parameters = CreateValueArray(*constant->m_Values, allocator);
    if (parameters == nullptr)
        return;
    if (!constant->m_DefaultValues.IsNull())
        CopyValueArray(*constant->m_DefaultValues, *parameters);
    const UInt32 leafCapacity = ComputeLeafCapacity(*constant);
    for (UInt32 i = 0; i < constant->m_StateMachineCount; ++i)
    {
        const StateMachineConstant& machine = *constant->m_StateMachineArray[i];
        StateMachineMemory* memory = CreateStateMachineMemory(machine, allocator);
        StateMachineWorkspace* workspace = CreateStateMachineWorkspace(machine, leafCapacity, allocator);
        StateMachineOutput* output = CreateStateMachineOutput(machine, leafCapacity, allocator);
        if (memory != nullptr && workspace != nullptr && output != nullptr)
        {
            std::vector<float> weights(machine.m_MotionSetCount, 1.0f);
            GotoStateRequest request;
            StateMachineInput input;
            input.deltaTime = 0.4f;
            input.values = parameters;
            input.motionSetWeights = weights.data();
            input.gotoRequest = &request;
            workspace->values = constant->m_Values.Get();
            for (int step = 0; step < 4; ++step)
                EvaluateStateMachine(machine, input, *output, *memory, *workspace, bindings->animationSet);
        }
        DestroyStateMachineOutput(output, allocator);
        DestroyStateMachineWorkspace(workspace, allocator);
        DestroyStateMachineMemory(memory, allocator);
    }
    DestroyValueArray(parameters, allocator);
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
