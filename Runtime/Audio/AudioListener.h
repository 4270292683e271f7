#pragma once
// AudioListener (class 81): feeds the kit's one 3D listener from its
// transform and carries the listener-side filters (the DSPs of its game
// object's filters, in the group "FX_IgnoreVol"). Every enabled listener
// sends its attributes each update; the last one of the manager's list
// decides. Main thread.
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Math/Vector3f.h"

class AudioListener : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour, kAudioListenerClassID)
public:
    enum UpdateMode
    {
        kUpdateModeUnknown = 0,
        kUpdateModeFixed = 1,
        kUpdateModeFrame = 2,
    };

    AudioListener(MemLabelId label, int mode);
    ~AudioListener() override;

    // Registers the handler of "OnDidAddComponent".
    static void InitializeClass();

    void AddToManager() override;
    void RemoveFromManager() override;

    // The manager's passes: each runs the update in its own mode only.
    void DoFrameUpdate();
    void DoFixedUpdate();
    // Moves every filter DSP of the game object into "FX_IgnoreVol".
    void ApplyFilters();
    // Releases the DSPs of the built-in filters on the game object (close).
    void ReleaseFilterDSPs();

    int GetUpdateMode() const { return m_UpdateMode; }
    const Vector3f& GetLastPosition() const { return m_LastPosition; }

    IntrusiveListNode<AudioListener> m_ListenerNode{this};

private:
    void Update3DAttributes();
    void EnsureUpdateMode();

    Vector3f m_LastPosition = Vector3f(0.0f, 0.0f, 0.0f);
    int m_UpdateMode = kUpdateModeUnknown;
};

