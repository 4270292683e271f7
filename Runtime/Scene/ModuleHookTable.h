#pragma once
// The per-frame entry points of the optional modules (3D and 2D physics,
// animator, legacy animation, navigation, UI canvases, test modules). Each module fills its
// hooks when its manager is created and clears them when it goes; the player
// loop calls a hook only when it is set, so an absent module costs one null
// test. One global record; main thread only.

typedef void (*ModuleHook)();

struct ModuleHookTable
{
    // In each fixed step, after the physics step: animators that animate physics.
    ModuleHook AnimatorFixedUpdateLate = nullptr;
    // In the update phase, after the legacy animation.
    ModuleHook AnimatorUpdateLate = nullptr;
    // In the update phase, first: state machines and root motion.
    ModuleHook AnimatorUpdateEarly = nullptr;
    // In each fixed step, before the legacy animation.
    ModuleHook AnimatorFixedUpdateEarly = nullptr;
    // In each fixed step: simulate.
    ModuleHook PhysicsFixedUpdate = nullptr;
    // After the fixed loop.
    ModuleHook PhysicsInterpolate = nullptr;
    // While the time scale is (nearly) zero.
    ModuleHook PhysicsZeroTimeStep = nullptr;
    // After the late update, while rendering with a valid device.
    ModuleHook PhysicsClothUpdate = nullptr;
    // Before the first fixed step of a frame.
    ModuleHook PhysicsRestorePoses = nullptr;
    // After the fixed loop.
    ModuleHook Physics2DInterpolate = nullptr;
    // In each fixed step, after the 3D simulation.
    ModuleHook Physics2DFixedUpdate = nullptr;
    // Before the script update phase.
    ModuleHook NavigationUpdate = nullptr;
    // In each fixed step and in the update phase; the module asks the time
    // manager which of the two is running.
    ModuleHook AnimationUpdate = nullptr;
    // Just before rendering: canvases drawn by a camera.
    ModuleHook CanvasBeforeRendering = nullptr;
    // Inside rendering, after all cameras: screen-overlay canvases.
    ModuleHook CanvasRenderOverlays = nullptr;
    // Early in the frame: screen-overlay canvases take the screen size.
    ModuleHook CanvasLayoutUpdate = nullptr;
    // A point for test modules; no module of the program fills it. Right
    // after the canvas layout, in the same step.
    ModuleHook TestModuleFrame = nullptr;
};

ModuleHookTable& GetModuleHookTable();

// Calls the hook when it is set.
inline void CallModuleHook(ModuleHook hook)
{
    if (hook != nullptr)
        hook();
}
