#pragma once
// AudioSource (class 82): plays its clip on a main kit channel, any number of
// one-shot channels, or, without a clip, a script filter as a generator. It
// owns a "Dry Group" and a "Wet Group" (its filters' DSPs), hangs them under
// one of the manager's four groups, applies its 2D and 3D settings to every
// channel and keeps positions, velocities, pan level and spread current.
// Main thread, but for the rolloff function (the kit's mixer thread), which
// reads only an immutable snapshot republished on change.
#include <atomic>
#include <cstdint>
#include <vector>
#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Vector3f.h"

class AudioSource;

// What the mixer thread reads of a source for its rolloff gain.
struct AudioSourceRolloffSnapshot
{
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    int mode = 0;
    float scale = 1.0f;
    AnimationCurve curve;
};

class AudioSource : public AudioBehaviour, public AudioSourceLink
{
    DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour, kAudioSourceClassID)
public:
    static constexpr int kTransferVersion = 3;
    static constexpr UInt32 kPlayOnAwakeFlags = 2048;

    enum RolloffMode
    {
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2,
    };
    enum UpdateMode
    {
        kUpdateModeUnknown = 0,
        kUpdateModeFixed = 1,
        kUpdateModeFrame = 2,
    };

    // A one-shot channel's record; its address with bit 0 set is the channel's user data.
    struct alignas(8) OneShot
    {
        soundkit::Channel channel;
        PPtr<AudioClip> clip;
        float volumeScale = 1.0f;
        AudioSource* source = nullptr;
    };

    AudioSource(MemLabelId label, int mode);
    ~AudioSource() override;

    // The "OnDidAddComponent" handler. The rolloff function, the channel-drop
    // function and the script filter's stop hook are installed by a play.
    static void InitializeClass();

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    void PostLoad(int mode) override;
    void Deactivate(int deactivationMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void Update() override;
    void FixedUpdate() override;

    // ---- operations ----
    // t seconds: 0 at once, > 0 a time on the audio clock (without paused
    // time), < 0 a delay of -t from now.
    void Play(double t = 0.0);
    void PlayOneShot(AudioClip& clip, float volumeScale = 1.0f);
    void Stop(bool stopOneShots);
    void Pause();
    bool IsPlaying();
    // A clip taking back a stream instance this source still holds.
    void DropChannel(soundkit::Channel channel);
    // Every filter DSP of the game object into the Wet group.
    void AttachFilters();
    void ApplyAllParameters();

    // ---- the script-callable engine side ----
    float GetSecPosition();
    void SetSecPosition(double seconds);
    AudioClip* GetAudioClip() const { return m_AudioClip; }
    void SetAudioClip(AudioClip* clip);
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    // The engine setter: NaN and infinite values are refused with an error.
    void SetPitch(float pitch);
    // The script setter: NaN and infinite values are refused with a warning.
    void ScriptSetPitch(float pitch);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    void SetMute(bool mute);
    void SetPriority(int priority);
    void SetDopplerLevel(float level);
    void SetPan(float pan);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    void SetRolloffMode(int mode);
    void SetConeSettings(float inside, float outside, float outsideVolume);
    void SetBypassEffects(bool bypass);
    void SetBypassListenerEffects(bool bypass);
    void SetBypassReverbZones(bool bypass);
    // The old delay in samples at 44100 Hz, relative to now (warns when not 0).
    void ScriptPlay(UInt64 delaySamples);
    // A delay in seconds from now; negative counts as 0.
    void PlayDelayed(float delay);
    void SetPlayOnAwake(bool value) { m_PlayOnAwake = value; }
    // After a script changed the rolloff curve.
    void RolloffCurveChanged() { PublishRolloff(); }

    // ---- the rolloff function (the kit's mixer thread) ----
    static float Rolloff(soundkit::Channel channel, float distance);
    static float RolloffGain(const AudioSourceRolloffSnapshot& snapshot, float distance);
    // The owner source of a channel (main or one-shot), or null.
    static AudioSource* OwnerOfChannel(soundkit::Channel channel);

    // ---- state for tests and the bindings ----
    soundkit::Channel GetChannel() const { return m_Channel; }
    const std::vector<OneShot*>& GetOneShots() const { return m_OneShots; }
    soundkit::ChannelGroup* GetDryGroup() const { return m_DryGroup; }
    soundkit::ChannelGroup* GetWetGroup() const { return m_WetGroup; }
    soundkit::DSP* GetGeneratorDSP() const { return m_GeneratorDSP; }
    UInt32 GetNextPlaySamplePosition() const { return m_SamplePosition; }
    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    int GetUpdateModeValue() const { return m_UpdateMode; }
    bool HasStartDelay() const { return m_HasStartDelay; }
    bool HasEndDelay() const { return m_HasEndDelay; }
    double GetStartTime() const { return m_StartTime; }
    const AudioSourceRolloffSnapshot* GetRolloffSnapshot() const { return m_Rolloff.load(std::memory_order_acquire); }

    // ---- AudioSourceLink ----
    bool IsPlayingForPause() override;
    void PauseAsByScript() override { Pause(); }
    bool IsPausedByScript() const override { return m_PausedByScript; }
    void PlayResume() override { Play(0.0); }
    void PauseOneShots() override;
    void UnpauseOneShots() override;
    bool GetIgnoreListenerPause() const override { return m_IgnoreListenerPause; }
    soundkit::Channel GetMainChannel() override { return m_Channel; }
    double GetWaitingStartTime() const override { return m_StartTime; }
    void NoteStartDelaySet() override { m_HasStartDelay = true; }
    void StopAndReleaseGroups() override;
    void PostLoadForReload() override { PostLoad(0); }
    void FrameUpdate() override { Update(); }
    void FixedStepUpdate() override { FixedUpdate(); }

    // Serialized fields.
    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake = true;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    bool m_Loop = false;
    bool m_Mute = false;
    int m_Priority = 128;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    float m_Pan = 0.0f;
    int m_RolloffMode = kRolloffLogarithmic;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;

    // Run-time settings (no operation here changes the two ignore flags).
    float m_ConeInsideAngle = 360.0f;
    float m_ConeOutsideAngle = 360.0f;
    float m_ConeOutsideVolume = 1.0f;
    bool m_IgnoreListenerPause = false;
    bool m_IgnoreListenerVolume = false;

private:
    AudioManager* RunningManager() const;
    bool IsActiveAndEnabled() const;
    void Routing();
    // The filter DSPs of the game object in component order; create: make
    // script filters' DSPs too (built-in ones are always made).
    void CollectFilterDSPs(std::vector<soundkit::DSP*>& out, bool createScript);
    void RemoveFilterDSPs();
    void ApplyToChannel(soundkit::Channel channel, float volumeScale, bool main);
    // The 3D update of one channel; velocity from previous when there is no body.
    bool Update3D(soundkit::Channel channel, const Vector3f& previous);
    void StepUpdate();
    void EnsureUpdateMode();
    void StopGenerator();
    void FreeOneShot(size_t index);
    // The common end of Stop and DropChannel: without one-shots, the filters
    // leave the Wet group and the source leaves the manager's lists.
    void EndIfSilent();
    void JoinPlayingOrPausedList(AudioManager& manager);
    bool ShouldStartPaused(const AudioManager& manager) const;
    void ReleaseGroups();
    void PublishRolloff();
    void RepublishRolloffIfScaleChanged();
    soundkit::Vector CurrentPosition() const;

    soundkit::Channel m_Channel;
    std::vector<OneShot*> m_OneShots;
    soundkit::ChannelGroup* m_DryGroup = nullptr;
    soundkit::ChannelGroup* m_WetGroup = nullptr;
    double m_StartTime = 0.0;
    bool m_PausedByScript = true;
    bool m_HasStartDelay = false;
    bool m_HasEndDelay = false;
    Vector3f m_LastPosition = Vector3f(0.0f, 0.0f, 0.0f);
    int m_UpdateMode = kUpdateModeUnknown;
    UInt32 m_SamplePosition = 0;
    soundkit::DSP* m_GeneratorDSP = nullptr;
    void* m_GeneratorFilter = nullptr;
    std::atomic<AudioSourceRolloffSnapshot*> m_Rolloff{nullptr};
};

// Seconds x rate as an unsigned 32-bit count: saturating, NaN and negatives 0.
UInt32 AudioSourceSaturatedUInt32(double value);

template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", kPlayOnAwakeFlags);
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
}
