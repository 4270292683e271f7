#pragma once
// The sound kit: our software mixer. Systems, channels, channel groups,
// sounds, DSP units and 3D reverbs, with the calls the audio module makes.
// Every call answers a Result (0: done); ErrorString gives its text. The kit
// mixes, streams and reads files on threads of its own and calls the
// caller's callbacks there. Nothing here includes an engine header.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace soundkit
{

typedef int Result;

// Result codes the callers test for; every other code is just "failed".
enum : Result
{
    kOK = 0,
    kErrFileCouldNotSeek = 20,
    kErrFileEOF = 22,
    kErrFileNotFound = 23,
    kErrFormat = 25,
    kErrInternal = 28,
    kErrInvalidHandle = 36,
    kErrInvalidParam = 37,
    kErrInvalidSpeaker = 38,
    kErrMemory = 43,
    kErrNeedsSoftware = 48,
    kErrNotReady = 54,
    kErrOutputInit = 60,
    kErrUnsupported = 77,
};

// Our text for codes 0-95, "Unknown error." above.
// (Parenthesised: the engine log defines a function-like ErrorString macro.)
const char* (ErrorString)(Result result);

// Sound and channel mode bits.
enum : uint32_t
{
    kModeLoopOff = 0x1,
    kModeLoopNormal = 0x2,
    kMode2D = 0x8,
    kMode3D = 0x10,
    kModeSoftware = 0x40,
    kModeCreateStream = 0x80,
    kModeCreateSample = 0x100,
    kModeCreateCompressedSample = 0x200,
    kModeOpenUser = 0x400,
    kModeOpenMemory = 0x800,
    kModeOpenRaw = 0x1000,
    kModeAccurateTime = 0x4000,
    kModeMPEGSearch = 0x8000,
    kModeUnicode = 0x1000000,
    kModeIgnoreTags = 0x2000000,
    kMode3DCustomRolloff = 0x4000000,
    kModeOpenMemoryPoint = 0x10000000,
};

// Sound types (a file's container or codec).
enum SoundType : int
{
    kSoundTypeUnknown = 0,
    kSoundTypeAIFF = 1,
    kSoundTypeASF = 2,
    kSoundTypeIT = 10,
    kSoundTypeMOD = 12,
    kSoundTypeMPEG = 13,
    kSoundTypeOGGVORBIS = 14,
    kSoundTypeRAW = 16,
    kSoundTypeS3M = 17,
    kSoundTypeWAV = 20,
    kSoundTypeXM = 21,
    kSoundTypeXMA = 22,
    kSoundTypeAudioQueue = 24,
};

// Sample formats.
enum SoundFormat : int
{
    kFormatNone = 0,
    kFormatPCM8 = 1,
    kFormatPCM16 = 2,
    kFormatPCM24 = 3,
    kFormatPCM32 = 4,
    kFormatPCMFloat = 5,
};

// Speaker modes the kit takes: 1 mono, 2 and 7 stereo; others answer 37.
enum SpeakerMode : int
{
    kSpeakerModeRaw = 0,
    kSpeakerModeMono = 1,
    kSpeakerModeStereo = 2,
    kSpeakerModeStereoMatrix = 7,
};

// Outputs.
enum OutputType : int
{
    kOutputAutoDetect = 0, // the drivers set for this process (SetDrivers)
    kOutputNoSound = 1,    // mixes, writes nothing; its driver 0 is stereo
    kOutputWavWriter = 2,  // 16-bit WAV to a file
    kOutputMemory = 3,     // keeps the mix (interleaved float) for GetMemoryOutput
};

// Time units for positions and lengths.
enum TimeUnit : uint32_t
{
    kTimeUnitMS = 0x1,
    kTimeUnitPCM = 0x2,
    kTimeUnitPCMBytes = 0x4,
    kTimeUnitRawBytes = 0x8,
};

// Channel delays on the 64-bit mixer clock (samples since start).
enum DelayType : int
{
    kDelayDSPClockStart = 0, // start at this clock
    kDelayDSPClockEnd = 1,   // stop at this clock
    kDelayDSPClockPause = 2,
};

// Built-in DSP types.
enum DSPType : int
{
    kDSPTypeUnknown = 0,
    kDSPTypeLowPass = 3,   // biquad; 0 cutoff Hz (10..22000), 1 resonance (1..10)
    kDSPTypeHighPass = 5,  // biquad; 0 cutoff Hz (10..22000), 1 resonance (1..10)
    kDSPTypeEcho = 6,      // 0 delay ms (10..5000), 1 decay ratio (0..1), 2 max channels, 3 dry mix (0..1), 4 wet mix (0..1)
    kDSPTypeDistortion = 8,// 0 level (0..1)
    kDSPTypeChorus = 12,   // 0 dry, 1-3 wet taps (0..1), 4 delay ms (0.1..100), 5 rate Hz (0..20), 6 depth (0..1)
    kDSPTypeSFXReverb = 17,// 0 dry mB, 1 room mB, 2 room HF mB, 3 decay s, 4 decay HF ratio, 5 reflections mB,
                           // 6 reflections delay s, 7 reverb mB, 8 reverb delay s, 9 diffusion %, 10 density %,
                           // 11 HF reference Hz, 12 room LF mB, 13 LF reference Hz
};

// System callback types.
enum SystemCallbackType : int
{
    kSystemCallbackDeviceListChanged = 0,
};

// Memory types the kit allocates under (low 16 bits of the callbacks' type).
enum : uint32_t
{
    kMemoryNormal = 0x0,
    kMemoryStreamFile = 0x1,
    kMemoryStreamDecode = 0x2,
    kMemorySampleData = 0x4,
    kMemoryDSPBuffer = 0x8,
    kMemoryAll = 0xffffffff,
};

// System init flags.
enum : uint32_t
{
    kInitNormal = 0x0,
    kInitEnableProfile = 0x20,
};

// Driver capability bits (reported only).
enum : uint32_t
{
    kCapsNone = 0x0,
    kCapsHardware = 0x1,
    kCapsOutputMultichannel = 0x4,
};

struct Vector
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

class System;
class Sound;
class ChannelGroup;
class DSP;
class Reverb;

// A channel is a handle, copied by value: it stays safe after its voice ends
// (calls then answer kErrInvalidHandle). The null handle answers the same.
class Channel
{
public:
    Channel() = default;
    bool IsNull() const { return system == nullptr; }
    bool operator==(const Channel& other) const { return system == other.system && id == other.id; }
    bool operator!=(const Channel& other) const { return !(*this == other); }

    Result stop();
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
    Result isPlaying(bool* playing);
    Result setVolume(float volume);
    Result setFrequency(float frequency); // negative plays backwards
    Result getFrequency(float* frequency);
    Result setPan(float pan);             // -1 left .. 1 right, constant power
    Result setMute(bool mute);
    Result setPriority(int priority);     // 0 most important .. 256
    Result setDelay(DelayType type, uint64_t dspClock);
    Result getDelay(DelayType type, uint64_t* dspClock);
    Result setPosition(uint32_t position, TimeUnit unit);
    Result getPosition(uint32_t* position, TimeUnit unit);
    Result setReverbProperties(const struct ReverbChannelProperties* properties);
    Result getReverbProperties(struct ReverbChannelProperties* properties);
    Result setChannelGroup(ChannelGroup* group);
    Result getChannelGroup(ChannelGroup** group);
    Result set3DAttributes(const Vector* position, const Vector* velocity);
    Result set3DMinMaxDistance(float minDistance, float maxDistance);
    Result set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    Result set3DConeOrientation(const Vector* orientation);
    Result set3DSpread(float angle);      // 0..360
    Result set3DPanLevel(float level);    // 0 2D .. 1 3D
    Result set3DDopplerLevel(float level);// 0..5
    Result getCurrentSound(Sound** sound);
    Result getCurrentDSP(DSP** dsp);
    Result setMode(uint32_t mode);
    Result getMode(uint32_t* mode);
    Result setUserData(void* userData);
    Result getUserData(void** userData);

    // Implementation: the system and a voice index with its generation.
    System* system = nullptr;
    uint64_t id = 0;
};

// The environment record of a 3D reverb or the reverb DSP (80 bytes).
struct ReverbProperties
{
    int32_t Instance;
    int32_t Environment;
    float EnvDiffusion;
    int32_t Room;
    int32_t RoomHF;
    int32_t RoomLF;
    float DecayTime;
    float DecayHFRatio;
    float DecayLFRatio;
    int32_t Reflections;
    float ReflectionsDelay;
    int32_t Reverb;
    float ReverbDelay;
    float ModulationTime;
    float ModulationDepth;
    float HFReference;
    float LFReference;
    float Diffusion;
    float Density;
    uint32_t Flags;
};
static_assert(sizeof(ReverbProperties) == 80, "the environment record is 80 bytes");

// How much of a channel reaches the reverb (millibels; -10000 none).
struct ReverbChannelProperties
{
    int32_t Direct = 0;
    int32_t Room = 0;
    uint32_t Flags = 0;
    DSP* ConnectionPoint = nullptr;
};

// File callbacks (kit file and stream threads).
typedef Result (*FileOpenCallback)(const char* name, int unicode, uint32_t* fileSize, void** handle, void** userData);
typedef Result (*FileCloseCallback)(void* handle, void* userData);
typedef Result (*FileReadCallback)(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead, void* userData);
typedef Result (*FileSeekCallback)(void* handle, uint32_t position, void* userData);
// PCM callbacks of a user sound (kit stream thread; samples on creation).
typedef Result (*PCMReadCallback)(Sound* sound, void* data, uint32_t dataBytes);
typedef Result (*PCMSetPositionCallback)(Sound* sound, int subSound, uint32_t position, TimeUnit unit);

// Extended information for createSound. Unused fields stay zero.
struct CreateSoundExInfo
{
    int cbsize = sizeof(CreateSoundExInfo);
    uint32_t length = 0;          // bytes of a memory sound; a user sound's length in bytes
    uint32_t fileOffset = 0;      // where the sound starts inside its file
    int numChannels = 0;          // raw and user sounds
    int defaultFrequency = 0;     // raw and user sounds; overrides the file's
    SoundFormat format = kFormatNone; // raw and user sounds
    uint32_t decodeBufferSize = 0;// stream decode buffer, in samples; 0 the kit's
    PCMReadCallback pcmReadCallback = nullptr;
    PCMSetPositionCallback pcmSetPosCallback = nullptr;
    void* userData = nullptr;     // Sound::getUserData
    SoundType suggestedSoundType = kSoundTypeUnknown; // 0: sniffed
    FileOpenCallback userOpen = nullptr;
    FileCloseCallback userClose = nullptr;
    FileReadCallback userRead = nullptr;
    FileSeekCallback userSeek = nullptr;
    int audioQueuePolicy = 0;     // stored only
};

class Sound
{
public:
    Result lock(uint32_t offset, uint32_t length, void** ptr1, void** ptr2, uint32_t* len1, uint32_t* len2);
    Result unlock(void* ptr1, void* ptr2, uint32_t len1, uint32_t len2);
    Result getLength(uint32_t* length, TimeUnit unit);
    Result getFormat(SoundType* type, SoundFormat* format, int* channels, int* bits);
    Result getDefaults(float* frequency, float* volume, float* pan, int* priority);
    Result getMode(uint32_t* mode);
    Result setMode(uint32_t mode);
    Result getUserData(void** userData);
    Result setUserData(void* userData);
    Result getSystemObject(System** system);
    // Stops every channel playing it, then frees it.
    Result release();

protected:
    Sound() = default;
    virtual ~Sound() = default;
};

class ChannelGroup
{
public:
    Result addGroup(ChannelGroup* group);   // moves group under this one
    Result addDSP(DSP* dsp, void* connection = nullptr); // at the head of this group's chain
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result getName(char* name, int length);
    Result getNumChannels(int* count);
    // Its channels move to the master group, its children to its parent.
    Result release();

protected:
    ChannelGroup() = default;
    virtual ~ChannelGroup() = default;
};

struct DSPState;
typedef Result (*DSPReadCallback)(DSPState* state, float* inBuffer, float* outBuffer, uint32_t length, int inChannels, int outChannels);

// A custom DSP: only its read callback and user data matter.
struct DSPDescription
{
    char name[32] = {};
    int channels = 0;
    DSPReadCallback read = nullptr;
    void* userData = nullptr;
};

struct DSPState
{
    DSP* instance = nullptr;
    void* pluginData = nullptr;
};

class DSP
{
public:
    Result setParameter(int index, float value);
    Result getParameter(int index, float* value);
    Result setActive(bool active);   // inactive: passes its input, like bypassed
    Result getActive(bool* active);
    Result setBypass(bool bypass);   // bypassed: its input passes unchanged
    Result getBypass(bool* bypass);
    Result remove();                 // out of whatever chain holds it
    Result getUserData(void** userData);
    Result setUserData(void* userData);
    Result getType(DSPType* type);
    // Waits until no callback of it runs; none starts after.
    Result release();

protected:
    DSP() = default;
    virtual ~DSP() = default;
};

class Reverb
{
public:
    Result set3DAttributes(const Vector* position, float minDistance, float maxDistance);
    Result setProperties(const ReverbProperties* properties);
    Result getProperties(ReverbProperties* properties);
    Result setActive(bool active);
    Result getActive(bool* active);
    Result release();

protected:
    Reverb() = default;
    virtual ~Reverb() = default;
};

// Called on the mixer thread once a block for each 3D channel: a gain 0..1.
typedef float (*RolloffCallback)(Channel channel, float distance);
typedef Result (*SystemCallback)(System* system, SystemCallbackType type, void* data1, void* data2);

// What one output driver is; tests and the player set the list.
struct DriverInfo
{
    std::string name;
    uint32_t caps = kCapsNone;
    SpeakerMode speakerMode = kSpeakerModeStereo;
    OutputType output = kOutputNoSound; // kOutputWavWriter or kOutputMemory for a real sink
    std::string wavPath;                // the WAV writer's file
};

class System
{
public:
    Result getNumDrivers(int* count);
    Result getDriverInfo(int id, char* name, int nameLength);
    Result setOutput(OutputType output);
    Result getOutput(OutputType* output);
    Result getDriver(int* driver);
    Result setDriver(int driver);
    Result getDriverCaps(int id, uint32_t* caps, int* outputRate, SpeakerMode* speakerMode);
    Result setSpeakerMode(SpeakerMode mode);
    Result getSpeakerMode(SpeakerMode* mode);
    Result setDSPBufferSize(uint32_t bufferLength, int numBuffers);
    Result getDSPBufferSize(uint32_t* bufferLength, int* numBuffers);
    Result setSoftwareFormat(int sampleRate, SoundFormat format, int numOutputChannels, int maxInputChannels);
    Result getSoftwareFormat(int* sampleRate, SoundFormat* format, int* numOutputChannels, int* maxInputChannels, int* resampleMethod, int* bits);
    Result init(int maxChannels, uint32_t flags, void* extraDriverData);
    Result setStreamBufferSize(uint32_t size, TimeUnit unit);
    Result setCallback(SystemCallback callback);
    Result set3DRolloffCallback(RolloffCallback callback);
    Result set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    Result set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity, const Vector* forward, const Vector* up);
    Result getMasterChannelGroup(ChannelGroup** group);
    Result createChannelGroup(const char* name, ChannelGroup** group);
    // nameOrData: a path (UTF-16 under kModeUnicode), bytes (kModeOpenMemory,
    // exinfo->length), or ignored (kModeOpenUser: exinfo's PCM callbacks).
    Result createSound(const char* nameOrData, uint32_t mode, CreateSoundExInfo* exinfo, Sound** sound);
    Result createStream(const char* nameOrData, uint32_t mode, CreateSoundExInfo* exinfo, Sound** sound);
    Result createDSP(const DSPDescription* description, DSP** dsp);
    Result createDSPByType(DSPType type, DSP** dsp);
    Result createReverb(Reverb** reverb);
    // channelIndex: -1 a free channel (the kit's "free" index), else reuse.
    Result playSound(int channelIndex, Sound* sound, bool paused, Channel* channel);
    Result playDSP(int channelIndex, DSP* dsp, bool paused, Channel* channel);
    Result getDSPClock(uint64_t* clock);
    Result getChannelsPlaying(int* count);
    Result update();
    Result close();   // back to the state before init; objects made are gone
    Result release(); // close, then free the system

    // The mixer clock. Real time (default) mixes on a thread paced by the
    // wall clock. Manual: nothing moves until Advance, which reads each
    // block's streams, mixes the blocks on the mixer thread and returns when
    // they are done. Set before init.
    Result setManualClock(bool manual);
    Result advance(uint32_t frames);
    // The memory output's mix so far (interleaved float), and clearing it.
    std::vector<float> getMemoryOutput() const;
    void clearMemoryOutput();

protected:
    System() = default;
    virtual ~System() = default;
};

static const int kChannelFree = -1;

// Process-wide calls.
typedef void* (*MemoryAllocCallback)(uint32_t size, uint32_t type, const char* sourceString);
typedef void* (*MemoryReallocCallback)(void* pointer, uint32_t size, uint32_t type, const char* sourceString);
typedef void (*MemoryFreeCallback)(void* pointer, uint32_t type, const char* sourceString);
// pool must be null (no fixed pool); the callbacks replace the heap for
// blocks whose type matches memoryTypeFlags. Before any System_Create.
Result Memory_Initialize(void* pool, int poolLength, MemoryAllocCallback alloc, MemoryReallocCallback realloc,
                         MemoryFreeCallback free, uint32_t memoryTypeFlags);
Result System_Create(System** system);
Result Debug_SetLevel(uint32_t level);

// For tests and the player: the machine's output drivers (none by default),
// which the next init uses. Changing them on a running system raises the
// device-list-changed callback on the kit's thread and waits for it.
void SetDrivers(const std::vector<DriverInfo>& drivers);
std::vector<DriverInfo> GetDrivers();

// Test support: a log of the calls made ("System::init", "Channel::setVolume"...)
// and injected failures: the next call of that name answers result.
void SetCallLogging(bool on);
std::vector<std::string> TakeCallLog();
void InjectFailure(const std::string& callName, Result result);
void ClearInjectedFailures();

} // namespace soundkit
