#pragma once
// Fixed lists of up to six functions run at fixed moments of the player's
// life. Main thread only; no locks.

class CallbackArray
{
public:
    typedef void (*Function)();
    static constexpr int kMaxCallbacks = 6;

    constexpr CallbackArray() = default;

    // Stores the function in the first empty slot; a full list drops it
    // silently. Registering twice takes two slots. Null is ignored.
    void Register(Function function);
    // Empties every slot that holds the function.
    void Unregister(Function function);
    // Calls each taken slot, slot 0 first.
    void Invoke();

private:
    Function m_Callbacks[kMaxCallbacks] = {};
};

enum GlobalCallbackList
{
    kDidLoadSceneCallbacks = 0,        // after a loaded scene is set up, before the time manager resets
    kAnimationModuleCallbacks = 1,     // kept by the animation module; never run
    kDidUnloadSceneCallbacks = 2,      // during a scene unload, after the old objects are destroyed
    kAfterGraphicsInitializeCallbacks = 5, // at the end of the graphics initialisation
    kGlobalCallbackListCount = 8,      // lists 3, 4, 6 and 7 are unused
};

struct GlobalCallbacks
{
    CallbackArray lists[kGlobalCallbackListCount];
};

// The eight process-wide lists, indexed by GlobalCallbackList.
GlobalCallbacks& GetGlobalCallbacks();
