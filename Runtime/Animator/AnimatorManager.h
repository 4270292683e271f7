#pragma once
// The Animator manager: two lists of Animators (normal and animate-physics)
// and the four frame passes the player loop calls through the module hook
// table. Pass 1 evaluates every listed Animator as one job each, then fires
// events and applies root motion on the main thread; pass 2 writes the
// results to transforms and properties (visible Animators only). Every
// batch is waited for before the next step. Main thread only.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Animator;

class AnimatorManager
{
public:
    AnimatorManager();
    virtual ~AnimatorManager();
    AnimatorManager(const AnimatorManager&) = delete;
    AnimatorManager& operator=(const AnimatorManager&) = delete;

    virtual void UpdateFixedPass1();
    virtual void UpdateFixedPass2();
    virtual void UpdatePass1();
    virtual void UpdatePass2();

    // Only an enabled Animator on an active game object with a controller reference joins.
    void AddAnimator(Animator& animator);
    // Swap-removal from every list it is in.
    void RemoveAnimator(Animator& animator);

    // A frame advances when its delta is positive, or the time scale is 0 and real time passes.
    static bool ShouldUpdate(float deltaTime, float timeScale, float unscaledDeltaTime);

    const dynamic_array<Animator*>& GetNormalList() const { return m_Normal; }
    const dynamic_array<Animator*>& GetPhysicsList() const { return m_Physics; }

private:
    dynamic_array<Animator*> m_Normal;
    dynamic_array<Animator*> m_Physics;
};

// Null outside the Animator class's life.
AnimatorManager* GetAnimatorManagerPtr();
// Creates the manager and installs the four hooks; a second call does nothing.
void InitializeAnimatorManager();
// Removes the hooks (when still ours) and frees the manager.
void CleanupAnimatorManager();

// The time manager's frame delta (0 without one).
float AnimatorFrameDeltaTime();

// Pass 1 and/or pass 2 over animators (count entries); also used for one
// Animator that just became visible.
void UpdateAnimators(Animator* const* animators, size_t count, float deltaTime, bool doPass1, bool doPass2,
                     float unscaledDeltaTime);
