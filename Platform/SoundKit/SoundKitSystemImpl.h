#pragma once
// The system side's own records: the system, its voices, groups, DSP units
// and reverbs. One recursive lock a system guards them all; the mixer thread
// holds it for a whole block, so a call that changes what the mixer sees
// returns only once no callback of the block runs. Callbacks may call back in
// on the mixer thread (the lock is recursive); releases made there are
// finished after the block.

#include "Platform/SoundKit/SoundKitInternal.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace soundkit
{

// Our codes beyond the header's named ones.
enum : Result
{
    kErrChannelAlloc = 9,
    kErrInitialized = 33,
    kErrUninitialized = 79,
};

// Starts every public call: answers an injected failure, else goes on.
#define SOUNDKIT_ENTER(name)                                    \
    do                                                          \
    {                                                           \
        const ::soundkit::Result enterResult_ = ::soundkit::EnterCall(name); \
        if (enterResult_ != ::soundkit::kOK)                    \
            return enterResult_;                                \
    } while (0)

// A float block in the kit's heap (DSP buffer memory).
class KitBuffer
{
public:
    KitBuffer() = default;
    KitBuffer(const KitBuffer&) = delete;
    KitBuffer& operator=(const KitBuffer&) = delete;
    ~KitBuffer() { Reset(0); }
    void Reset(size_t count);
    float* data() const { return m_Data; }
    size_t size() const { return m_Size; }

private:
    float* m_Data = nullptr;
    size_t m_Size = 0;
};

// Objects live in a process-wide registry so a call on a stale pointer
// answers 36 instead of touching freed memory.
void RegisterObject(const void* object, class SystemImpl* system);
void UnregisterObject(const void* object);
SystemImpl* FindObjectSystem(const void* object);

class GroupImpl;
class DSPImpl;

struct Voice
{
    uint32_t generation = 1;
    bool used = false;
    KitSound* sound = nullptr;
    VoiceSource* source = nullptr;
    DSPImpl* generator = nullptr; // playDSP
    GroupImpl* group = nullptr;
    uint32_t mode = 0;
    bool paused = false;
    bool mute = false;
    float volume = 1.0f;
    float frequency = 44100.0f;
    float pan = 0.0f;
    int priority = 128;
    uint64_t order = 0; // when it started, for stealing
    uint64_t startClock = 0;
    uint64_t endClock = 0;   // 0: none
    uint64_t pauseClock = 0; // 0: none
    double position = 0.0;   // source frames
    void* userData = nullptr;
    ReverbChannelProperties reverb;
    // 3D
    Vector position3D, velocity3D;
    Vector coneOrientation{0.0f, 0.0f, 1.0f};
    float minDistance = 1.0f, maxDistance = 10000.0f;
    float coneInside = 360.0f, coneOutside = 360.0f, coneOutsideVolume = 1.0f;
    float spread = 0.0f, panLevel = 1.0f, dopplerLevel = 1.0f;
    // Random-access read cache.
    std::vector<float> cache;
    uint64_t cacheStart = 0;
    uint32_t cacheFrames = 0;
    // Stream read buffer.
    std::vector<float> streamBuffer;
    uint32_t streamFrames = 0;
    double streamCursor = 0.0;
    uint64_t streamBase = 0;
    bool streamEnded = false;
};

class DSPImpl : public DSP
{
public:
    SystemImpl* system = nullptr;
    DSPType type = kDSPTypeUnknown;
    DSPDescription description;
    DSPState state;
    std::unique_ptr<EffectUnit> effect;
    float parameters[16] = {};
    bool active = true;
    bool bypass = false;
    GroupImpl* chain = nullptr; // the group whose chain holds it
    int generatorVoice = -1;    // playDSP's voice
    bool dead = false;
};

class GroupImpl : public ChannelGroup
{
public:
    SystemImpl* system = nullptr;
    std::string name;
    float volume = 1.0f;
    GroupImpl* parent = nullptr;
    std::vector<GroupImpl*> children;
    std::vector<DSPImpl*> dsps; // [0] is the head: it runs last
    KitBuffer buffer;
    bool dead = false;
};

class ReverbImpl : public Reverb
{
public:
    SystemImpl* system = nullptr;
    Vector position;
    float minDistance = 0.0f, maxDistance = 0.0f;
    ReverbProperties properties;
    bool active = true;
    bool dead = false;
};

ReverbProperties ReverbOff();

class SystemImpl : public System
{
public:
    SystemImpl();
    ~SystemImpl() override;

    std::recursive_mutex mutex;

    // Set up before init.
    OutputType output = kOutputAutoDetect;
    int driver = 0;
    SpeakerMode speakerMode = kSpeakerModeStereo;
    uint32_t blockFrames = 1024;
    int blockCount = 4;
    bool manualClock = false;
    uint32_t streamBufferSize = 16384;
    TimeUnit streamBufferUnit = kTimeUnitRawBytes;
    SystemCallback callback = nullptr;
    RolloffCallback rolloff = nullptr;
    float dopplerScale = 1.0f, distanceFactor = 1.0f, rolloffScale = 1.0f;
    Vector listenerPosition, listenerVelocity;
    Vector listenerForward{0.0f, 0.0f, 1.0f}, listenerUp{0.0f, 1.0f, 0.0f};

    // Running state.
    bool initialized = false;
    int outChannels = 2;
    std::vector<Voice> voices;
    uint64_t playOrder = 0;
    uint64_t dspClock = 0;
    GroupImpl* master = nullptr;
    std::vector<GroupImpl*> groups;
    std::vector<DSPImpl*> dspUnits;
    std::vector<ReverbImpl*> reverbs;
    std::vector<KitSound*> sounds;
    std::unique_ptr<ReverbUnit> reverbUnit;
    ReverbProperties reverbApplied;
    bool reverbAppliedValid = false;
    KitBuffer voiceBuffer, sendBuffer, reverbOut, dspIn, dspOut;

    // Output sinks.
    OutputType activeOutput = kOutputNoSound;
    std::string wavPath;
    FILE* wavFile = nullptr;
    uint32_t wavFramesWritten = 0;
    mutable std::mutex memoryMutex;
    std::vector<float> memoryOutput;

    // Threads.
    std::thread mixerThread, streamThread;
    std::atomic<std::thread::id> mixerThreadId{};
    std::mutex jobMutex;
    std::condition_variable jobCondition;
    std::condition_variable jobDone;
    bool quit = false;
    uint32_t jobFrames = 0;     // manual clock: frames asked of the mixer
    uint64_t jobsFinished = 0;
    uint64_t jobsPosted = 0;
    struct DeviceEvent
    {
        bool done = false;
    };
    std::deque<std::shared_ptr<DeviceEvent>> deviceEvents;
    std::mutex soundsMutex; // the sounds list, for the stream reads
    bool mixing = false;

    bool OnMixerThread() const { return mixerThreadId.load() == std::this_thread::get_id(); }
    bool InCallbackOfBlock() const { return mixing && OnMixerThread(); }

    Voice* FindVoice(uint64_t id);
    static uint64_t VoiceId(uint32_t index, uint32_t generation) { return (uint64_t(generation) << 32) | index; }
    void EndVoice(uint32_t index);
    void PurgeDead();
    void FreeDSP(DSPImpl* dsp);
    void DetachDSP(DSPImpl* dsp);
    Result OpenOutput();
    void CloseOutput();
    void WriteOutput(const float* mix, uint32_t frames);
    void MixBlock(uint32_t frames);
    void MixerLoop();
    void StreamLoop();
    void FillStreams();
    void RaiseDeviceEvents();
    void StopThreads();
    void ShutDown();
    GroupImpl* NewGroup(const char* name);
    void FreeGroup(GroupImpl* group);
    int VoiceIndexOf(uint64_t id) const { return int(id & 0xffffffffu); }
};

// Live systems, for SetDrivers' device-list event.
void RegisterSystem(SystemImpl* system);
void UnregisterSystem(SystemImpl* system);
std::vector<SystemImpl*> LiveSystems();
std::vector<DriverInfo> DriversSnapshot();

// A call on a registered kit object (group, DSP, reverb): under the system's
// lock, and only while the object is still live; a stale or foreign pointer
// answers 36.
template <class Impl, class Object, class F> Result ObjectCall(Object* object, F&& body)
{
    SystemImpl* self = FindObjectSystem(object);
    if (self == nullptr)
        return kErrInvalidHandle;
    std::lock_guard<std::recursive_mutex> guard(self->mutex);
    if (FindObjectSystem(object) != self)
        return kErrInvalidHandle;
    Impl* impl = static_cast<Impl*>(object);
    if (impl->dead)
        return kErrInvalidHandle;
    return body(*self, *impl);
}

// Kit-heap objects: placement-new into KitAlloc'd memory.
template <class T, class... Args> T* KitNew(uint32_t memoryType, Args&&... args)
{
    void* memory = KitAlloc(sizeof(T), memoryType);
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(std::forward<Args>(args)...);
}
template <class T> void KitDelete(T* object, uint32_t memoryType)
{
    if (object == nullptr)
        return;
    object->~T();
    KitFree(object, memoryType);
}

} // namespace soundkit
