/*
 * Starts the sound kit, feeds it each frame and shuts it down, around one kit system that a close
 * keeps allocated and a reload initialises again. PostLoad drives the start: driver and speakers,
 * then callbacks, then channel groups, and last the volume and 3D settings. UpdateAudio moves
 * waiting sources to the playing or the paused list, and a resume shifts the mixer-clock delays of
 * paused ones by the length of the pause. UpdateAudio, PlaySound and the close all test GetSystem,
 * which is null until the kit's init has succeeded and again after a close.
 */
#include "Runtime/Audio/AudioManager.h"
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/Audio/AudioSettings.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/Transform.h"

IMPLEMENT_OBJECT_CLASS(AudioManager)

namespace audiomanager
{
AudioOutputOptions s_OutputOptions;
AudioClipSteps s_ClipSteps;
// Kept for the process and not per manager, so a second manager does not hand the kit its heap
// again.
bool s_KitMemoryInitialized = false;
std::atomic<soundkit::RolloffCallback> s_SourceRolloff{nullptr};

void* KitAlloc(uint32_t size, uint32_t type, const char* source)
{
    // KitRealloc and KitFree derive the label from the type by the same mapping, so a block is
    // freed under its own label as long as the kit passes the same type.
    return MallocWithLabel(size, 16, AudioKitMemoryLabel(type), 0, source != nullptr ? source : __FILE__, __LINE__);
}
void* KitRealloc(void* pointer, uint32_t size, uint32_t type, const char* source)
{
    return ReallocWithLabel(pointer, size, 16, AudioKitMemoryLabel(type), 0, source != nullptr ? source : __FILE__,
                            __LINE__);
}
void KitFree(void* pointer, uint32_t type, const char*) { FreeWithLabel(pointer, AudioKitMemoryLabel(type)); }

// The kit's thread: only the kit is touched.
soundkit::Result DeviceChanged(soundkit::System* system, soundkit::SystemCallbackType type, void*, void*)
{
    if (type != soundkit::kSystemCallbackDeviceListChanged)
        return soundkit::kOK;
    int drivers = 0;
    soundkit::Result result = system->getNumDrivers(&drivers);
    if (result != soundkit::kOK || drivers == 0)
        return result;
    result = system->setDriver(0);
    if (result != soundkit::kOK)
    {
        const std::string text = std::string(
            "Default audio device was changed, but the audio system failed to initialize it (") +
            KitErrorText(result) +
            "). This may be because the audio device that Velmo was started on and the device switched to have "
            "different sampling rates or speaker configurations. To get sound back you can either adjust the "
            "sampling rate on the new device (on Windows using the control panel, on Mac via the Audio MIDI Setup "
            "application), switch back to the old device or restart Velmo.";
        ErrorString(text.c_str());
    }
    return result;
}

// Mixer thread: the installed source rolloff, else full gain.
float Rolloff(soundkit::Channel channel, float distance)
{
    // Loaded once into a local: testing and calling the atomic separately could call null if the
    // function were removed in between.
    const soundkit::RolloffCallback rolloff = s_SourceRolloff.load(std::memory_order_acquire);
    return rolloff != nullptr ? rolloff(channel, distance) : 1.0f;
}

// Seconds times the rate as mixer samples: saturating, NaN and below 0 give 0.
UInt64 SecondsToSamples(double seconds, double rate)
{
    const double samples = seconds * rate;
    // Written as a negated comparison so that NaN, for which every ordered comparison is false,
    // lands here as well.
    if (!(samples > 0.0))
        return 0;
    // The literal rounds to 2^64 as a double, so whatever passes this test fits the cast below,
    // which is undefined for larger values. Half a second at 48000 gives 24000.
    if (samples >= 18446744073709551615.0)
        return std::numeric_limits<UInt64>::max();
    return static_cast<UInt64>(samples);
}

UInt64 SaturatingAdd(UInt64 a, UInt64 b) { return a > std::numeric_limits<UInt64>::max() - b ? std::numeric_limits<UInt64>::max() : a + b; }

void ShiftDelay(soundkit::Channel channel, soundkit::DelayType type, UInt64 elapsed)
{
    uint64_t clock = 0;
    // A clock of 0 counts as no delay; shifting it would give the channel a start or end it never
    // had.
    if (channel.getDelay(type, &clock) == soundkit::kOK && clock != 0)
        channel.setDelay(type, SaturatingAdd(clock, elapsed));
}
} // namespace audiomanager

void SetAudioOutputOptions(const AudioOutputOptions& options) { audiomanager::s_OutputOptions = options; }
const AudioOutputOptions& GetAudioOutputOptions() { return audiomanager::s_OutputOptions; }

void SetAudioOutputOptions(bool manualClock, const std::string& wavPath)
{
    AudioOutputOptions options;
    options.manualClock = manualClock;
    options.wavPath = wavPath;
    SetAudioOutputOptions(options);
    std::vector<soundkit::DriverInfo> drivers;
    if (!wavPath.empty())
    {
        soundkit::DriverInfo driver;
        driver.name = "WAV";
        driver.output = soundkit::kOutputWavWriter;
        driver.wavPath = wavPath;
        drivers.push_back(driver);
    }
    // An empty list is passed on too, which takes away the WAV driver of an earlier call.
    soundkit::SetDrivers(drivers);
}

MemLabelId AudioKitMemoryLabel(uint32_t kitMemoryType)
{
    switch (kitMemoryType & 0xffffu)
    {
    case soundkit::kMemoryStreamFile:
    case soundkit::kMemoryStreamDecode:
        return kMemFMODStream;
    case soundkit::kMemorySampleData:
        return kMemFMODSample;
    case soundkit::kMemoryDSPBuffer:
        return kMemFMODExtraDSP;
    default:
        return kMemFMOD;
    }
}

void SetAudioSourceRolloffFunction(soundkit::RolloffCallback rolloff)
{
    audiomanager::s_SourceRolloff.store(rolloff, std::memory_order_release);
}

void SetAudioClipSteps(const AudioClipSteps& steps) { audiomanager::s_ClipSteps = steps; }

AudioManager::~AudioManager()
{
    CloseAudioSystem();
    // Tests m_System and not GetSystem, since a system that was created but never initialised, or
    // is already closed, still has to be released.
    if (m_System != nullptr)
        m_System->release();
    m_System = nullptr;
    m_PlayingSources.Clear();
    m_PausedSources.Clear();
    m_WaitingSources.Clear();
    m_Listeners.Clear();
    m_ReverbZones.Clear();
}

void AudioManager::SetLastError(const std::string& text, soundkit::Result code)
{
    m_LastErrorText = text;
    m_LastErrorCode = code;
}

bool AudioManager::Check(soundkit::Result result, const char* prefix)
{
    if (result == soundkit::kOK)
        return true;
    const std::string text = std::string(prefix) + KitErrorText(result);
    ErrorString(text.c_str());
    SetLastError(text, result);
    return false;
}

bool AudioManager::InitializeAudioSystem()
{
    const EngineString level = GetFirstCommandLineValue("fmoddebuglevel");
    soundkit::Debug_SetLevel(static_cast<uint32_t>(std::atoi(level.c_str())));

    const char* initText = "FMOD failed to initialize ... ";
    // A system kept from an earlier close, or from a start that failed after this block, is used
    // again.
    if (m_System == nullptr)
    {
        // The kit takes its heap once, before its first system.
        if (!audiomanager::s_KitMemoryInitialized)
        {
            if (!Check(soundkit::Memory_Initialize(nullptr, 0, &audiomanager::KitAlloc, &audiomanager::KitRealloc,
                                                   &audiomanager::KitFree, soundkit::kMemoryAll),
                       initText))
                return false;
            audiomanager::s_KitMemoryInitialized = true;
        }
        soundkit::System* system = nullptr;
        if (!Check(soundkit::System_Create(&system), initText))
            return false;
        m_System = system;
    }
    // Before init: the clock the player chose.
    m_System->setManualClock(audiomanager::s_OutputOptions.manualClock);
    if (!SetUpDriverAndSpeakers())
        return false;
    // Set once init has succeeded but before the remaining steps, so that CloseAudioSystem closes
    // the kit even when one of those fails.
    m_Started = true;
    if (!Check(m_System->setStreamBufferSize(kStreamBufferBytes, soundkit::kTimeUnitRawBytes), initText))
        return false;
    if (!Check(m_System->setCallback(&audiomanager::DeviceChanged), "FMOD failed to setup system callbacks ... "))
        return false;
    if (!Check(m_System->set3DRolloffCallback(&audiomanager::Rolloff), "FMOD failed to setup channel callbacks ... "))
        return false;
    if (!SetUpChannelGroups())
        return false;
    // Stores the project setting, not the mode the driver was limited to. PostLoad compares with
    // the setting and would otherwise reload each time on a driver with fewer speakers.
    m_StartedSpeakerMode = m_DefaultSpeakerMode;
    return true;
}

bool AudioManager::SetUpDriverAndSpeakers()
{
    // A restart looks at the machine's drivers again: the no-sound output of
    // an earlier start would hide a driver that came since.
    soundkit::OutputType output = soundkit::kOutputAutoDetect;
    if (m_System->getOutput(&output) == soundkit::kOK && output != soundkit::kOutputAutoDetect)
        m_System->setOutput(soundkit::kOutputAutoDetect);
    int drivers = 0;
    if (!Check(m_System->getNumDrivers(&drivers), "FMOD failed to get number of drivers ... "))
        return false;
    if (drivers == 0 &&
        !Check(m_System->setOutput(soundkit::kOutputNoSound), "FMOD failed to initialize nosound device ... "))
        return false;

    int driver = 0;
    soundkit::SpeakerMode driverMode = soundkit::kSpeakerModeStereo;
    uint32_t caps = 0;
    int rate = 0;
    const char* capsText = "FMOD failed to get driver capabilities ... ";
    if (!Check(m_System->getDriver(&driver), capsText) ||
        !Check(m_System->getDriverCaps(driver, &caps, &rate, &driverMode), capsText))
        return false;
    m_DriverCaps = caps;
    m_DriverSpeakerMode = driverMode;

    // The setting is capped by the driver's mode, compared as enum values: a setting of 5 on a
    // driver reporting 3 becomes 3, while 2 stays 2. The stereo matrix mode is exempt and passed
    // on as set.
    const int mode = (driverMode >= m_DefaultSpeakerMode || m_DefaultSpeakerMode == soundkit::kSpeakerModeStereoMatrix)
                         ? m_DefaultSpeakerMode
                         : static_cast<int>(driverMode);
    if (m_System->setSpeakerMode(static_cast<soundkit::SpeakerMode>(mode)) != soundkit::kOK)
    {
        WarningString("FMOD could not set speaker mode to the one specified in the project settings. Falling back to "
                      "stereo.");
        if (!Check(m_System->setSpeakerMode(soundkit::kSpeakerModeStereo), "FMOD failed to set speaker mode ... "))
            return false;
    }

    const bool profiling = HasCommandLineSwitch("fmodprofiler");
    const AudioSettings& settings = GetAudioSettings();
    const bool overrideMusic = settings.overrideIPodMusic;
    m_SessionRecord = AudioSessionRecord();
    // Recording takes precedence over the music override: with both set the category is 4, yet
    // mixing is still off because it follows the override alone.
    m_SessionRecord.category = settings.prepareIOSForRecording ? 4 : overrideMusic ? 2 : 1;
    m_SessionRecord.forceSpeakerOutput = false;
    m_SessionRecord.mixWithOtherAudio = !overrideMusic;

    if (m_DSPBufferSize != 0 &&
        !Check(m_System->setDSPBufferSize(static_cast<uint32_t>(m_DSPBufferSize), 4),
               "FMOD failed to set DSP Buffer size ... "))
        return false;
    // The record is a member and not a local, so the pointer given to the kit stays valid after
    // this method returns.
    return Check(m_System->init(kMaxChannels, profiling ? soundkit::kInitEnableProfile : soundkit::kInitNormal,
                                &m_SessionRecord),
                 "FMOD failed to initialize ... ");
}

bool AudioManager::SetUpChannelGroups()
{
    const char* text = "FMOD failed to setup channel groups ... ";
    // Builds Master > FX_IgnoreVol > FX_UseVol and the same pair for NoFX. PostLoad sets the
    // volume on the two inner groups alone, so sounds placed directly in the outer ones are not
    // scaled by it. The chain stops at the first failure.
    return Check(m_System->getMasterChannelGroup(&m_Master), text) &&
           Check(m_System->createChannelGroup("FX_IgnoreVol", &m_FXIgnoreVolume), text) &&
           Check(m_System->createChannelGroup("FX_UseVol", &m_FXUseVolume), text) &&
           Check(m_System->createChannelGroup("NoFX_IgnoreVol", &m_NoFXIgnoreVolume), text) &&
           Check(m_System->createChannelGroup("NoFX_UseVol", &m_NoFXUseVolume), text) &&
           Check(m_Master->addGroup(m_FXIgnoreVolume), text) && Check(m_FXIgnoreVolume->addGroup(m_FXUseVolume), text) &&
           Check(m_Master->addGroup(m_NoFXIgnoreVolume), text) &&
           Check(m_NoFXIgnoreVolume->addGroup(m_NoFXUseVolume), text);
}

void AudioManager::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (GetSystem() == nullptr)
    {
        InitializeAudioSystem();
        m_IsPaused = false;
        if (GetSystem() == nullptr)
            return;
    }
    // Equal after a successful first start. Only the speaker mode is compared, so a changed
    // m_DSPBufferSize waits for the next start.
    if (m_DefaultSpeakerMode != m_StartedSpeakerMode)
    {
        ReloadAudioSystem();
        if (GetSystem() == nullptr)
            return;
    }
    // Comes after a possible reload, which releases the old groups and creates new ones without
    // the volume. A group can be null when the start stopped partway.
    m_AppliedVolume = m_Volume;
    for (soundkit::ChannelGroup* group : {m_FXUseVolume, m_NoFXUseVolume})
        if (group != nullptr)
            group->setVolume(m_Volume);
    m_System->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale);
}

// The master group is obtained from the system and not created here, so its pointer is dropped
// without a release. Nulling the others keeps a second call from releasing them twice.
void AudioManager::ReleaseChannelGroups()
{
    for (soundkit::ChannelGroup** group : {&m_FXIgnoreVolume, &m_NoFXIgnoreVolume, &m_FXUseVolume, &m_NoFXUseVolume})
    {
        if (*group != nullptr)
            (*group)->release();
        *group = nullptr;
    }
    m_Master = nullptr;
}

void AudioManager::CloseAudioSystem()
{
    if (GetSystem() != nullptr)
    {
        // Users go before what they use: sources stop their channels, listeners and filters give
        // up their DSPs, then groups and clip sounds go, and the system closes last. Closing it
        // earlier would leave these steps acting on dead kit objects.
        dynamic_array<Object*> objects(kMemTempAlloc);
        FindAllDerivedObjectPointers(kAudioSourceClassID, &objects, false);
        // AudioSourceLink is not derived from Object, so it takes a dynamic_cast to cross from one
        // to the other; objects without the interface are skipped.
        for (Object* object : objects)
            if (AudioSourceLink* source = dynamic_cast<AudioSourceLink*>(object))
                source->StopAndReleaseGroups();
        objects.clear();
        FindAllDerivedObjectPointers(kAudioListenerClassID, &objects, false);
        for (Object* object : objects)
            static_cast<AudioListener*>(object)->ReleaseFilterDSPs();
        // Zones' reverbs and script filters' DSPs too: the kit's objects go with it.
        ReleaseAudioFilterKitObjects();
        ReleaseChannelGroups();
        if (audiomanager::s_ClipSteps.releaseAllClipSounds != nullptr)
            audiomanager::s_ClipSteps.releaseAllClipSounds();
        m_System->close();
        // m_System stays set; this flag alone makes GetSystem null, and the next
        // InitializeAudioSystem initialises the same system.
        m_Started = false;
    }
    GetAudioScriptingHooks().DropSampleArrayPool();
}

void AudioManager::ReloadAudioSystem()
{
    CloseAudioSystem();
    InitializeAudioSystem();
    // Clips come before the sources' PostLoad below, because the close released the sounds those
    // sources play.
    if (audiomanager::s_ClipSteps.reloadAllClips != nullptr)
        audiomanager::s_ClipSteps.reloadAllClips();

    dynamic_array<Object*> objects(kMemTempAlloc);
    FindAllDerivedObjectPointers(kMonoBehaviourClassID, &objects, false);
    for (Object* object : objects)
    {
        Behaviour& behaviour = static_cast<Behaviour&>(*object);
        if (soundkit::DSP* dsp = GetAudioScriptingHooks().GetBehaviourFilterDSP(behaviour, false))
            dsp->setBypass(!behaviour.GetEnabled());
    }
    objects.clear();
    FindAllDerivedObjectPointers(kAudioSourceClassID, &objects, false);
    for (Object* object : objects)
        if (AudioSourceLink* source = dynamic_cast<AudioSourceLink*>(object))
            source->PostLoadForReload();
    // Listeners and zones are rebuilt from the manager's own lists, unlike sources, which are
    // searched by class, so an unregistered listener or zone is left out.
    for (IntrusiveListNode<AudioListener>& node : m_Listeners)
        node.GetOwner()->ApplyFilters();
    for (IntrusiveListNode<AudioReverbZoneNode>& node : m_ReverbZones)
        node.GetOwner()->ZoneRecreate();
}

void AudioManager::StartWaitingSources()
{
    if (m_WaitingSources.IsEmpty())
        return;
    uint64_t clock = 0;
    m_System->getDSPClock(&clock);
    int rate = 0, outputs = 0, inputs = 0, resampler = 0, bits = 0;
    soundkit::SoundFormat format = soundkit::kFormatNone;
    m_System->getSoftwareFormat(&rate, &format, &outputs, &inputs, &resampler, &bits);
    for (IntrusiveListNode<AudioSourceLink>& node : m_WaitingSources)
    {
        AudioSourceLink& source = *node.GetOwner();
        node.RemoveFromList();
        soundkit::Channel channel = source.GetMainChannel();
        const double start = source.GetWaitingStartTime();
        if (start != 0.0)
        {
            // NaN counts as "from now" with no offset.
            const UInt64 startClock =
                start > 0.0 ? audiomanager::SaturatingAdd(audiomanager::SecondsToSamples(start, rate), m_AccumulatedPauseTime)
                            : audiomanager::SaturatingAdd(clock, audiomanager::SecondsToSamples(-start, rate));
            // At rate 48000 a start of 2.0 with 24000 samples of past pauses gives 120000, and a
            // start of -0.5 at clock 100000 gives 124000. Past pauses count only for the first
            // kind, since the audio timeline stands still during a pause while the mixer clock
            // runs on. The delay is set before the channel is unpaused, or the sound could begin
            // too early.
            channel.setDelay(soundkit::kDelayDSPClockStart, startClock);
            source.NoteStartDelaySet();
        }
        const bool paused = source.IsPausedByScript() || (m_IsPaused && !source.GetIgnoreListenerPause());
        channel.setPaused(paused);
        if (paused)
            AddPausedSource(source);
        else
            AddPlayingSource(source);
    }
}

void AudioManager::UpdateAudio()
{
    if (GetSystem() == nullptr)
        return;
    // Runs first so that a source started now is already in the playing list for the FrameUpdate
    // pass below.
    StartWaitingSources();
    for (IntrusiveListNode<AudioListener>& node : m_Listeners)
        node.GetOwner()->DoFrameUpdate();
    for (IntrusiveListNode<AudioSourceLink>& node : m_PlayingSources)
        node.GetOwner()->FrameUpdate();
    for (IntrusiveListNode<AudioReverbZoneNode>& node : m_ReverbZones)
        node.GetOwner()->ZoneUpdate();
    // Follows listeners, sources and zones so that the kit's update works with what they set this
    // frame.
    RunKitUpdate();
    if (audiomanager::s_OutputOptions.manualClock && audiomanager::s_OutputOptions.framesPerUpdate != 0)
        m_System->advance(audiomanager::s_OutputOptions.framesPerUpdate);
}

// Waiting sources, zones and the kit's update are left to UpdateAudio.
void AudioManager::FixedUpdateAudio()
{
    if (GetSystem() == nullptr)
        return;
    for (IntrusiveListNode<AudioListener>& node : m_Listeners)
        node.GetOwner()->DoFixedUpdate();
    for (IntrusiveListNode<AudioSourceLink>& node : m_PlayingSources)
        node.GetOwner()->FixedStepUpdate();
}

void AudioManager::RunKitUpdate()
{
    if (GetSystem() != nullptr)
        m_System->update();
}

void AudioManager::SetPause(bool pause)
{
    // A repeated pause must not get past here: it would overwrite m_PauseStartClock and lose the
    // time already paused.
    if (pause == m_IsPaused)
        return;
    m_IsPaused = pause;
    uint64_t clock = 0;
    if (GetSystem() != nullptr)
        m_System->getDSPClock(&clock);
    if (pause)
    {
        m_PauseStartClock = clock;
        for (IntrusiveListNode<AudioSourceLink>& node : m_PlayingSources)
        {
            AudioSourceLink& source = *node.GetOwner();
            if (source.IsPlayingForPause())
            {
                source.PauseAsByScript();
                AddPausedSource(source);
            }
            source.PauseOneShots();
        }
        return;
    }
    // A pause at clock 100000 and a resume at 150000 give 50000, so a start or end set for 160000
    // moves to 210000 and the remaining wait is unchanged. The running sum serves sources that
    // StartWaitingSources schedules later.
    const UInt64 elapsed = clock - m_PauseStartClock;
    m_AccumulatedPauseTime += elapsed;
    for (IntrusiveListNode<AudioSourceLink>& node : m_PausedSources)
    {
        AudioSourceLink& source = *node.GetOwner();
        source.PlayResume();
        soundkit::Channel channel = source.GetMainChannel();
        audiomanager::ShiftDelay(channel, soundkit::kDelayDSPClockStart, elapsed);
        audiomanager::ShiftDelay(channel, soundkit::kDelayDSPClockEnd, elapsed);
    }
    for (IntrusiveListNode<AudioSourceLink>& node : m_PlayingSources)
    {
        AudioSourceLink& source = *node.GetOwner();
        if (!(m_IsPaused && !source.GetIgnoreListenerPause()))
            source.UnpauseOneShots();
    }
}

soundkit::Channel AudioManager::PlaySound(soundkit::Sound* sound, bool paused)
{
    soundkit::Channel channel;
    // A missing system or sound logs nothing; the null handle is the only sign.
    if (GetSystem() == nullptr || sound == nullptr)
        return channel;
    const soundkit::Result result = m_System->playSound(soundkit::kChannelFree, sound, paused || m_IsPaused, &channel);
    if (result != soundkit::kOK)
    {
        const char* text = KitErrorText(result);
        ErrorString(text);
        SetLastError(text, result);
        return soundkit::Channel();
    }
    return channel;
}

AudioListener* AudioManager::GetActiveListener() const
{
    // AddListener appends, so the listener added last counts, and once it leaves the list the one
    // before it takes over.
    IntrusiveListNode<AudioListener>* back = m_Listeners.Back();
    return back != nullptr ? back->GetOwner() : nullptr;
}

int AudioManager::GetUpdateMode(GameObject& gameObject)
{
    if (gameObject.QueryComponent(kRigidbodyClassID) != nullptr)
        return 1;
    Transform* transform = static_cast<Transform*>(gameObject.GetTransformComponent());
    // Climbs the whole parent chain, so a child carried by an ancestor's body gets mode 1 too. An
    // object without a transform gets 2 unless it has a Rigidbody itself.
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
        if (GameObject* go = parent->GetGameObject())
            if (go->QueryComponent(kRigidbodyClassID) != nullptr)
                return 1;
    return 2;
}

AudioManager* GetAudioManagerPtr() { return static_cast<AudioManager*>(GetManagerPtrFromContext(kAudioManagerSlot)); }

AudioManager& GetAudioManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        AssertString("The audio manager is used before it exists");
    return *manager;
}

soundkit::System* GetAudioKitSystem()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetSystem() : nullptr;
}

void LogAudioKitFailure(soundkit::Result result, const Object* object)
{
    // Unlike Check, this leaves the manager's last error as it was.
    ErrorStringObject(KitErrorText(result), object);
}
