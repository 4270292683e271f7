#pragma once
// Animation (class 111): plays legacy clips on its game object and the
// object's children. One AnimationState per clip of m_Animations (built
// lazily), queued clones for queued plays; the animation manager calls
// UpdateAnimation once per frame (or per fixed step with m_AnimatePhysics),
// which advances the enabled states, starts queued ones and samples the
// clips (AnimationSampling.h). With culling type 1 the component takes part
// only while one of its renderers is visible. Main thread only; event
// methods may call any control during an update.
#include <set>
#include <vector>
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Scene/Behaviour.h"

class AnimationClip;
class AnimationState;
class Component;
class Object;
class Transform;
struct BoundCurve;

class Animation : public Behaviour
{
    DECLARE_OBJECT_CLASS(Animation, Behaviour, kAnimationClassID)
public:
    enum PlayMode
    {
        kStopSameLayer = 0,
        kPlayQueuedMode = 1, // Play and PlayDefaultAnimation queue a clone instead
        kStopAll = 4,        // bit 2 tested
    };
    enum QueueMode
    {
        kCompleteOthers = 0,
        kPlayNow = 2, // any value but 0 plays at once
    };
    enum CullingType
    {
        kCullingAlwaysAnimate = 0,
        kCullingBasedOnRenderers = 1,
    };
    enum DirtyFlags
    {
        kRebindDirtyMask = 1,
        kLayersDirtyMask = 2,
    };
    // The first and last frame that mean "the whole clip" to AddClip.
    static constexpr int kAddClipWholeFirst = -2147483647 - 1;
    static constexpr int kAddClipWholeLast = 2147483647;
    static constexpr int kMaxActiveStates = 32;
    static constexpr float kActiveWeight = 0.0001f;

    struct QueuedAnimation
    {
        int mode = kStopSameLayer; // play mode
        float fadeTime = 0.0f;
        AnimationState* state = nullptr; // the queued clone, one of the states
    };

    typedef std::vector<AnimationState*> AnimationStates;
    typedef std::vector<PPtr<AnimationClip>> Animations;
    typedef IntrusiveListNode<Animation> ManagerNode;

    Animation(MemLabelId label, int mode);
    // Removes the renderer watch, destroys the states, leaves the manager.
    ~Animation() override;

    // Awake: the behaviour's PostLoad, the renderer watch again (culling 1
    // with states), then the default clip with StopAll when playing
    // automatically and the game object is active.
    void PostLoad(int mode) override;
    // Unless mode 1: stops everything, empties the queue, drops the bound curves.
    void Deactivate(int deactivationMode) override;
    // Leaves any list; joins one when enabled, visible (or culling 0),
    // active and with states.
    void AddToManager() override;
    void RemoveFromManager() override;

    // --- States ---
    void BuildAnimationStates();
    // The first state whose name equals name byte for byte, or null.
    AnimationState* GetState(const char* name);
    AnimationState* GetStateAtIndex(int index); // null outside [0, count)
    int GetStateCount();
    AnimationStates& GetStates() { return m_States; }

    // --- Controls ---
    // Always true; errors are logged.
    bool Play(const char* name, int playMode);
    bool Play(int playMode) { return PlayDefaultAnimation(playMode); }
    bool PlayDefaultAnimation(int playMode);
    void CrossFade(const char* name, float fadeLength, int playMode);
    void CrossFade(AnimationState& state, float fadeLength, int playMode, bool clearQueue);
    void Blend(const char* name, float targetWeight, float fadeLength);
    void Blend(AnimationState& state, float targetWeight, float fadeLength);
    // The queued clone, or null.
    AnimationState* CrossFadeQueued(const char* name, float fadeLength, int queueMode, int playMode);
    AnimationState* CrossFadeQueued(AnimationState& state, float fadeLength, int queueMode, int playMode);
    AnimationState* PlayQueued(const char* name, int queueMode, int playMode)
    {
        return CrossFadeQueued(name, 0.0f, queueMode, playMode);
    }
    void Stop();
    void Stop(const char* name);
    void Rewind();
    void Rewind(const char* name);
    bool IsPlaying(const char* name);
    bool IsPlaying(); // any state enabled
    void SyncLayer(int layer);
    // Samples now when some state has a clip, is enabled and has weight.
    void Sample();

    // --- Clips ---
    void AddClip(AnimationClip& clip);
    void AddClip(AnimationClip& clip, const char* newName, int firstFrame = kAddClipWholeFirst,
                 int lastFrame = kAddClipWholeLast, bool addLoopFrame = false);
    void RemoveClip(AnimationClip& clip);
    void RemoveClip(const char* name);
    int GetClipCount() const { return static_cast<int>(m_Animations.size()); }
    AnimationClip* GetClip() const; // the default clip, or null
    void SetClip(AnimationClip* clip); // stores the reference; nothing else changes
    const Animations& GetClips() const { return m_Animations; }
    void SetClips(const Animations& clips); // replaces the list; the states are rebuilt on demand
    AnimationClip* GetClipWithName(const char* name) const;

    // --- Settings ---
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode); // every state takes it
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool value) { m_PlayAutomatically = value; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool value);
    int GetCullingType() const { return m_CullingType; }
    void SetCullingType(int type); // 2 and 3 become 1
    bool GetVisible() const { return m_Visible; }
    // Joins or leaves the manager; with updateNow a component that joins updates at once.
    void SetVisible(bool visible, bool updateNow = true);
    // Local bounds are not kept: always the zero bounds; setting does nothing.

    // --- Update ---
    // The manager's per-update step with the time manager's current time.
    void UpdateAnimation(double time);
    ManagerNode& GetManagerNode() { return m_AnimationManagerNode; }
    // True while UpdateAnimation runs (event methods re-entering the controls).
    bool IsUpdating() const { return m_UpdateDepth > 0; }

    // --- Sampling state (AnimationSampling) ---
    std::vector<BoundCurve>& GetBoundCurves() { return m_BoundCurves; }
    std::vector<Transform*>& GetAffectedTransforms() { return m_AffectedTransforms; }
    int GetTransformChangeMask() const { return m_TransformChangeMask; }
    void SetTransformChangeMask(int mask) { m_TransformChangeMask = mask; }
    AnimationState** GetActiveStates() { return m_ActiveStates; }
    int GetActiveStateCount() const { return m_ActiveStateCount; }
    void SetActiveStateCount(int count) { m_ActiveStateCount = count; }
    int GetDirtyFlags() const { return m_DirtyFlags; }
    void SetDirtyFlags(int flags) { m_DirtyFlags = flags; }
    // Drops the bound curves and asks for a rebind.
    void ClearBoundCurves();

    const std::vector<QueuedAnimation>& GetQueue() const { return m_Queue; }
    const std::vector<Component*>& GetWatchedRenderers() const { return m_WatchedRenderers; }
    const std::set<int>& GetSyncedLayers() const { return m_SyncedLayers; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // The two field renames of older data; the class initialisation calls it.
    static void RegisterFieldRenames();
    // The class initialisation and clean-up (AnimationManager.h).
    static void InitializeClass();
    static void CleanupClass();

    // Serialized fields.
    PPtr<AnimationClip> m_Animation;
    Animations m_Animations;
    int m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int m_CullingType = kCullingAlwaysAnimate;

private:
    AnimationState* MakeState(AnimationClip& clip, const char* name);
    // Legacy clips only; the warning otherwise.
    bool CheckLegacy(AnimationClip& clip);
    void PlayState(AnimationState& state, int playMode);
    // Takes the state out of the list with its queue entries; destroyed at
    // once, or when the update running now ends.
    void EraseStateAt(size_t index);
    bool HasState(const AnimationState* state) const;
    bool IsRemoved(const AnimationState* state) const;
    void DeleteRemovedStates();
    void SyncLayerNow(int layer);
    void ProcessQueue(bool& started);
    void RemoveQueueEntriesOf(const AnimationState* state);
    void StopAllAndClearQueue();
    void ReportNotFound(const char* name);
    void ReportNotAttached(const AnimationState& state);

    // Renderer watch.
    void SetupRendererWatch();
    void RemoveRendererWatch();
    void RecomputeVisible(bool updateNow = true);
    static void RendererEvent(void* userData, Object* sender, int eventType);

    bool m_Visible = true;
    int m_TransformChangeMask = 0;
    std::vector<Transform*> m_AffectedTransforms;
    std::vector<Component*> m_WatchedRenderers;
    std::vector<BoundCurve> m_BoundCurves;
    AnimationStates m_States;
    AnimationState* m_ActiveStates[kMaxActiveStates] = {};
    int m_ActiveStateCount = 0;
    int m_DirtyFlags = 0;
    ManagerNode m_AnimationManagerNode;
    std::set<int> m_SyncedLayers;
    std::vector<QueuedAnimation> m_Queue;
    AnimationStates m_RemovedStates; // taken out during an update, destroyed when it ends
    AnimationStates m_UpdateStates;  // the outermost update's copy of the list
    int m_UpdateDepth = 0;
};

// In the header: the content builder runs the field list with its text backends.
template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation");
    transfer.Transfer(m_Animations, "m_Animations");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically");
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType");
    if constexpr (TransferFunction::IsReading())
    {
        if (m_CullingType == 2 || m_CullingType == 3)
            m_CullingType = kCullingBasedOnRenderers;
    }
}
