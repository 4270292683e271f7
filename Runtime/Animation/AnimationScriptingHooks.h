#pragma once
// What the animation module needs of the scripting side: calling an event's
// method on a script behaviour, a behaviour's managed instance memory (the
// binding cache and curve binder animate script fields in place), and the
// release of an animation state's twin. The animation bindings install the
// real hooks; the defaults behave as a build without scripts: no method is
// found, no instance exists, there is no twin to release. Main thread only.
#include <cstddef>
#include <cstdint>

class Component;
class Object;
class AnimationState;
struct AnimationEvent;

class AnimationScriptingHooks
{
public:
    virtual ~AnimationScriptingHooks() = default;

    // Calls the method named by event's functionName on behaviour (a script
    // component, class 114) with the argument its parameter asks for, and
    // starts a coroutine when it returns an enumerator. A behaviour without a
    // managed instance or without the method is skipped silently; a bad
    // signature is reported once for the call; an exception stays inside the
    // call. The caller has set the event's firing state and forbidden
    // immediate destruction around it.
    virtual void InvokeAnimationEvent(Component& /*behaviour*/, AnimationEvent& /*event*/) {}

    // The managed instance of a script behaviour: its address and size in
    // bytes (0 and 0 when it has none). Field offsets count in [0, size).
    virtual uintptr_t GetManagedInstanceAddress(Object& /*behaviour*/) { return 0; }
    virtual size_t GetManagedInstanceSize(Object& /*behaviour*/) { return 0; }

    // The state is going: clears its twin's native pointer and frees the
    // handle held in the state's first word (which the hook sets to 0).
    virtual void ReleaseStateTwin(AnimationState& /*state*/) {}
};

// The installed hooks (the defaults until the bindings install theirs).
AnimationScriptingHooks& GetAnimationScriptingHooks();
// Null restores the defaults; the caller keeps hooks alive while installed.
void SetAnimationScriptingHooks(AnimationScriptingHooks* hooks);
