#pragma once
// AudioManager (class 11, context slot 3): the global manager of sound. It
// starts the sound kit and builds its channel-group tree, applies the
// project's audio settings, keeps the lists of live sources, listeners and
// reverb zones, runs their frame and fixed-step updates, starts waiting
// sources on the mixer clock and pauses everything with the player. Main
// thread; the kit calls the memory callbacks from any of its threads.
#include <cstdint>
#include <string>
#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Memory/MemLabel.h"

class AudioListener;
class GameObject;

// What the manager asks of a source. The source class implements it; its
// nodes live here so that the manager's lists need nothing else.
class AudioSourceLink
{
public:
    virtual ~AudioSourceLink() = default;

    // Counts as playing for the player's pause (playing, or scheduled).
    virtual bool IsPlayingForPause() = 0;
    // Paused by script (the flag a later resume clears).
    virtual void PauseAsByScript() = 0;
    virtual bool IsPausedByScript() const = 0;
    // Play again with start time 0: resumes the paused channel.
    virtual void PlayResume() = 0;
    virtual void PauseOneShots() = 0;
    virtual void UnpauseOneShots() = 0;
    virtual bool GetIgnoreListenerPause() const = 0;
    // The channel the waiting list starts (null handle when there is none).
    virtual soundkit::Channel GetMainChannel() = 0;
    // The start time of a waiting source, seconds: > 0 on the audio timeline,
    // < 0 from now, 0 none.
    virtual double GetWaitingStartTime() const = 0;
    virtual void NoteStartDelaySet() = 0;
    // Close: every channel stopped, the source's groups released.
    virtual void StopAndReleaseGroups() = 0;
    // Reload: the source's PostLoad with mode 0.
    virtual void PostLoadForReload() = 0;
    virtual void FrameUpdate() = 0;
    virtual void FixedStepUpdate() = 0;

    // In the playing or the paused list.
    IntrusiveListNode<AudioSourceLink> m_SourceNode{this};
    // In the waiting list.
    IntrusiveListNode<AudioSourceLink> m_WaitingNode{this};
};

// A reverb zone's place in the manager's zone list; the zone implements the
// three steps.
struct AudioReverbZoneNode
{
    virtual ~AudioReverbZoneNode() = default;
    virtual void ZoneUpdate() = 0;   // each UpdateAudio
    virtual void ZoneRecreate() = 0; // after a reload
    virtual void ZoneRelease() = 0;  // on close
    IntrusiveListNode<AudioReverbZoneNode> m_ZoneNode{this};
};

// How the player runs the kit: the manual clock (headless; frames advanced
// after each kit update) or real time, and the one driver: a WAV writer to
// wavPath, or none (the no-sound output). Read when the system starts.
struct AudioOutputOptions
{
    bool manualClock = false;
    uint32_t framesPerUpdate = 735;
    std::string wavPath;
};
void SetAudioOutputOptions(const AudioOutputOptions& options);
const AudioOutputOptions& GetAudioOutputOptions();
// The manual clock with a WAV driver when path is not empty, else no driver.
void SetAudioOutputOptions(bool manualClock, const std::string& wavPath);

// The kit's text for a result (the parentheses keep the log's ErrorString
// macro from taking the name).
inline const char* KitErrorText(soundkit::Result result) { return (soundkit::ErrorString)(result); }

// The engine label for a kit memory type (its low 16 bits).
MemLabelId AudioKitMemoryLabel(uint32_t kitMemoryType);

// The record given to the kit's init for the device's audio session.
struct AudioSessionRecord
{
    int category = 1; // 1 ambient, 2 solo ambient, 4 play and record
    bool forceSpeakerOutput = false;
    bool mixWithOtherAudio = true;
};

class AudioManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager, kAudioManagerClassID)
public:
    typedef IntrusiveList<AudioSourceLink> SourceList;
    typedef IntrusiveList<AudioListener> ListenerList;
    typedef IntrusiveList<AudioReverbZoneNode> ZoneList;

    // The type-tree flag of m_Volume.
    static constexpr UInt32 kVolumeFieldFlags = 2048;
    static constexpr int kMaxChannels = 100;
    static constexpr uint32_t kStreamBufferBytes = 64000;
    // Writers for these targets store only the volume, the rolloff scale and the switch.
    static bool WritesReducedSettings(SInt32 targetPlatform) { return targetPlatform == 18 || targetPlatform == 20; }

    AudioManager(MemLabelId label, int mode) : GlobalGameManager(label, mode) {}
    // Close, then the kit's release.
    ~AudioManager() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Applies the settings; starts the kit on the first call.
    void PostLoad(int mode) override;

    bool InitializeAudioSystem();
    void CloseAudioSystem();
    void ReloadAudioSystem();
    void UpdateAudio();
    void FixedUpdateAudio();
    void SetPause(bool pause);
    bool IsPaused() const { return m_IsPaused; }
    // 1 when the object or an ancestor's game object has a Rigidbody, else 2.
    static int GetUpdateMode(GameObject& gameObject);

    // Null without a started system.
    soundkit::System* GetSystem() const { return m_System != nullptr && m_Started ? m_System : nullptr; }
    soundkit::ChannelGroup* GetChannelGroupFXIgnoreVolume() const { return m_FXIgnoreVolume; }
    soundkit::ChannelGroup* GetChannelGroupFXUseVolume() const { return m_FXUseVolume; }
    soundkit::ChannelGroup* GetChannelGroupNoFXIgnoreVolume() const { return m_NoFXIgnoreVolume; }
    soundkit::ChannelGroup* GetChannelGroupNoFXUseVolume() const { return m_NoFXUseVolume; }

    void SetLastError(const std::string& text, soundkit::Result code);
    const std::string& GetLastErrorText() const { return m_LastErrorText; }
    soundkit::Result GetLastErrorCode() const { return m_LastErrorCode; }

    // A free channel for the sound, paused when asked or when the manager is
    // paused; the null handle on failure (logged, stored as the last error).
    soundkit::Channel PlaySound(soundkit::Sound* sound, bool paused);
    // The kit's update.
    void RunKitUpdate();

    // The speaker mode the running system was started with (the setting).
    int GetStartedSpeakerMode() const { return m_StartedSpeakerMode; }
    uint32_t GetDriverCaps() const { return m_DriverCaps; }
    int GetDriverSpeakerMode() const { return m_DriverSpeakerMode; }
    const AudioSessionRecord& GetSessionRecord() const { return m_SessionRecord; }
    UInt64 GetAccumulatedPauseTime() const { return m_AccumulatedPauseTime; }
    float GetAppliedVolume() const { return m_AppliedVolume; }

    // Lists. Sources: the playing or the paused list, and the waiting list.
    void AddPlayingSource(AudioSourceLink& source) { m_PlayingSources.PushBack(source.m_SourceNode); }
    void AddPausedSource(AudioSourceLink& source) { m_PausedSources.PushBack(source.m_SourceNode); }
    // Starts on the next UpdateAudio (its channel gets the start delay first).
    void AddWaitingSource(AudioSourceLink& source) { m_WaitingSources.PushBack(source.m_WaitingNode); }
    static void RemoveSource(AudioSourceLink& source)
    {
        source.m_SourceNode.RemoveFromList();
        source.m_WaitingNode.RemoveFromList();
    }
    void AddListener(IntrusiveListNode<AudioListener>& node) { m_Listeners.PushBack(node); }
    void AddReverbZone(AudioReverbZoneNode& zone) { m_ReverbZones.PushBack(zone.m_ZoneNode); }
    static void RemoveReverbZone(AudioReverbZoneNode& zone) { zone.m_ZoneNode.RemoveFromList(); }
    // The listener that counts for distances: the last of the list, or null.
    AudioListener* GetActiveListener() const;

    const SourceList& GetPlayingSources() const { return m_PlayingSources; }
    const SourceList& GetPausedSources() const { return m_PausedSources; }
    const SourceList& GetWaitingSources() const { return m_WaitingSources; }
    const ListenerList& GetListeners() const { return m_Listeners; }
    const ZoneList& GetReverbZones() const { return m_ReverbZones; }

    float m_Volume = 1.0f;
    float m_RolloffScale = 1.0f;
    float m_SpeedOfSound = 347.0f;
    float m_DopplerFactor = 1.0f;
    int m_DefaultSpeakerMode = 2;
    int m_DSPBufferSize = 0; // 0 keeps the kit's own
    bool m_DisableAudio = false;

private:
    // A failed kit call: prefix + the kit's text, logged and kept. False on failure.
    bool Check(soundkit::Result result, const char* prefix);
    bool SetUpDriverAndSpeakers();
    bool SetUpChannelGroups();
    void StartWaitingSources();
    void ReleaseChannelGroups();

    soundkit::System* m_System = nullptr;
    bool m_Started = false;
    soundkit::ChannelGroup* m_Master = nullptr;
    soundkit::ChannelGroup* m_FXIgnoreVolume = nullptr;
    soundkit::ChannelGroup* m_FXUseVolume = nullptr;
    soundkit::ChannelGroup* m_NoFXIgnoreVolume = nullptr;
    soundkit::ChannelGroup* m_NoFXUseVolume = nullptr;
    int m_StartedSpeakerMode = -1;
    uint32_t m_DriverCaps = 0;
    int m_DriverSpeakerMode = 0;
    AudioSessionRecord m_SessionRecord;
    std::string m_LastErrorText;
    soundkit::Result m_LastErrorCode = soundkit::kOK;
    bool m_IsPaused = false;
    float m_AppliedVolume = 1.0f;
    UInt64 m_AccumulatedPauseTime = 0;
    UInt64 m_PauseStartClock = 0;

    SourceList m_PlayingSources;
    SourceList m_PausedSources;
    SourceList m_WaitingSources;
    ListenerList m_Listeners;
    ZoneList m_ReverbZones;
};

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    bool reduced = false;
    if constexpr (requires { transfer.GetTargetPlatform(); })
        reduced = WritesReducedSettings(transfer.GetTargetPlatform());
    transfer.Transfer(m_Volume, "m_Volume", kVolumeFieldFlags);
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    if (!reduced)
    {
        transfer.Transfer(m_SpeedOfSound, "m_SpeedOfSound");
        transfer.Transfer(m_DopplerFactor, "Doppler Factor");
        transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
        transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    }
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Align();
}

// The manager in slot 3, or null.
AudioManager* GetAudioManagerPtr();
// The started kit system, or null (no manager, or no system).
soundkit::System* GetAudioKitSystem();
// Logs a kit failure's text as an error on object.
void LogAudioKitFailure(soundkit::Result result, const Object* object);
// The manager in slot 3; asserts that there is one.
AudioManager& GetAudioManager();

// The source's rolloff function (mixer thread), which the kit gets at start-up;
// until one is installed every 3D channel has gain 1. Null puts that back.
void SetAudioSourceRolloffFunction(soundkit::RolloffCallback rolloff);

// The steps of close and reload that walk every clip: the clip module fills
// them in (ReleaseSounds, Reload); null steps do nothing.
struct AudioClipSteps
{
    void (*releaseAllClipSounds)() = nullptr;
    void (*reloadAllClips)() = nullptr;
};
void SetAudioClipSteps(const AudioClipSteps& steps);
