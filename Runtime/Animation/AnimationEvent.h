#pragma once
// One event of a clip's event list: a script method called by name when
// playback passes its time, with one argument of the method's choosing.
// The clip owns the records; the animation module fires them.
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class AnimationState;
class Component;
class Object;

struct AnimationEvent
{
    float time = 0.0f;
    EngineString functionName;
    EngineString data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    SInt32 intParameter = 0;
    SInt32 messageOptions = 0; // stored only; firing ignores it
    // In memory only: the state whose playback fires the event, set just for
    // the length of the method's call (null when the clip fires it itself).
    AnimationState* stateSender = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};

// time, the two string lengths, the reference and the three numbers.
template<> struct TransferMinimumStreamSize<AnimationEvent> { static constexpr size_t Get() { return 32; } };

// How one event reaches the scripts of a component's game object (state
// null when a clip fires its own events for a non-legacy user). The legacy
// module installs it when it starts; null uninstalls. Without one, firing
// does nothing.
typedef void (*FireAnimationEventFunction)(AnimationEvent& event, AnimationState* state, Component& target);
void SetFireAnimationEventFunction(FireAnimationEventFunction function);
FireAnimationEventFunction GetFireAnimationEventFunction();
