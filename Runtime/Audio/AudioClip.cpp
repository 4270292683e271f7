/*
 * Turns a clip's source into kit sounds and hands out channels that play them. The source is the
 * clip's own bytes, an external file, a download, a queue of PCM bytes or a script callback; Load
 * picks it from the clip's flags. A stream has one cursor, so CreateChannel gives overlapping
 * plays sounds of their own and keeps reusable ones in m_Instances. The static callbacks feed the
 * kit from the download, the queue or the script. GetData and SetData convert between floats and
 * the format of a locked, non-streamed sound.
 */
#include "Runtime/Audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Audio/AudioChannelOwner.h"
#include "Runtime/Audio/AudioDownload.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Serialize/PersistentManager.h"

using namespace soundkit;

namespace audioclip
{
constexpr UInt32 kSizeMax = std::numeric_limits<UInt32>::max();

// Clamps a 64-bit size into the kit's 32-bit fields instead of letting it wrap: -5 gives 0, and
// 5000000000 gives 4294967295.
UInt32 SaturateU32(SInt64 value)
{
    if (value < 0)
        return 0;
    return value > (SInt64)kSizeMax ? kSizeMax : (UInt32)value;
}

int SaturateInt(SInt64 value)
{
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return (int)value;
}

// NaN gives 0; out-of-range values give the nearest end.
int SaturateFloatToInt(double value)
{
    if (std::isnan(value))
        return 0;
    // Both limits are exact as doubles. They are tested before the cast, because converting an
    // out-of-range double to int is undefined.
    if (value <= (double)std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (value >= (double)std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return (int)value;
}

// A float sample in [-1, 1] (NaN: 0) scaled to a signed integer of bits bits, saturating at both ends.
SInt32 ScaleSample(float value, int bits)
{
    double v = std::isnan(value) ? 0.0 : std::clamp((double)value, -1.0, 1.0);
    // With 16 bits, scale is 32768 and top is 32767: 1.0 scales to 32768 and is cut to 32767, -1.0
    // gives -32768, and 0.5 gives 16384. Double keeps the ends exact at 32 bits too.
    const double scale = std::ldexp(1.0, bits - 1);
    const double top = scale - 1.0;
    return (SInt32)std::clamp(std::trunc(v * scale), -scale, top);
}

// bytes of samples in format into floats; false for a format we do not read.
bool ConvertToFloat(int format, const UInt8* source, UInt32 bytes, float* out)
{
    switch (format)
    {
        case kFormatPCM8:
            // The bytes are read as signed: 0x80 is -128 and becomes -1.0, while 0x7F is 127 and
            // becomes about 0.992.
            for (UInt32 i = 0; i < bytes; ++i)
                out[i] = (float)(SInt8)source[i] * (1.0f / 128.0f);
            return true;
        case kFormatPCM16:
            for (UInt32 i = 0; i < bytes / 2; ++i)
            {
                SInt16 v;
                std::memcpy(&v, source + i * 2, 2);
                out[i] = (float)v * (1.0f / 32768.0f);
            }
            return true;
        case kFormatPCM24:
            for (UInt32 i = 0; i < bytes / 3; ++i)
            {
                const UInt8* p = source + i * 3;
                // Little-endian bytes are joined as unsigned, then bit 23 is turned into the sign:
                // FF FF FF is 16777215, and taking off 16777216 gives -1.
                SInt32 v = (SInt32)((UInt32)p[0] | ((UInt32)p[1] << 8) | ((UInt32)p[2] << 16));
                if (v & 0x800000)
                    v -= 0x1000000;
                out[i] = (float)v * (1.0f / 8388608.0f);
            }
            return true;
        case kFormatPCM32:
            for (UInt32 i = 0; i < bytes / 4; ++i)
            {
                SInt32 v;
                std::memcpy(&v, source + i * 4, 4);
                // Scaled in double, since a float can't hold every 32-bit integer; rounding
                // happens once, in the final cast.
                out[i] = (float)((double)v * (1.0 / 2147483648.0));
            }
            return true;
        case kFormatPCMFloat:
            std::memcpy(out, source, (bytes / 4) * 4);
            return true;
        default:
            return false;
    }
}

// count floats into bytes of format; 24-bit and unknown formats stay as they are.
void ConvertFromFloat(int format, const float* source, UInt32 count, UInt8* out)
{
    switch (format)
    {
        case kFormatPCM8:
            for (UInt32 i = 0; i < count; ++i)
                out[i] = (UInt8)(SInt8)ScaleSample(source[i], 8);
            break;
        case kFormatPCM16:
            for (UInt32 i = 0; i < count; ++i)
            {
                SInt16 v = (SInt16)ScaleSample(source[i], 16);
                std::memcpy(out + i * 2, &v, 2);
            }
            break;
        case kFormatPCM32:
            for (UInt32 i = 0; i < count; ++i)
            {
                SInt32 v = ScaleSample(source[i], 32);
                std::memcpy(out + i * 4, &v, 4);
            }
            break;
        case kFormatPCMFloat:
            std::memcpy(out, source, (size_t)count * 4);
            break;
        default:
            break;
    }
}

// One open of a download by the kit.
struct DownloadHandle
{
    // Not retained here, so the clip's own reference has to outlast the handle.
    AudioDownload* download;
    // DownloadSeek refuses to go beyond the downloaded bytes and DownloadRead stops at them, so
    // reads start inside the data.
    UInt32 position;
    UInt32 estimatedSize;
};

// Holds the download's lock for one scope, so that its byte count and data pointer are read
// together and an early return still unlocks.
class DownloadLock
{
public:
    explicit DownloadLock(AudioDownload* download) : m_Download(download) { m_Download->Lock(); }
    ~DownloadLock() { m_Download->Unlock(); }
    DownloadLock(const DownloadLock&) = delete;
    DownloadLock& operator=(const DownloadLock&) = delete;

private:
    AudioDownload* m_Download;
};

// Valid for sounds whose create info carried the clip as user data, which are the own and queue
// sounds. A download sound carries its AudioDownload there, so this must not be used on one. Null
// when there is no sound or the kit refuses.
AudioClip* ClipOfSound(Sound* sound)
{
    void* data = nullptr;
    if (sound == nullptr || sound->getUserData(&data) != kOK)
        return nullptr;
    return static_cast<AudioClip*>(data);
}
} // namespace audioclip

using namespace audioclip;

IMPLEMENT_OBJECT_CLASS(AudioClip)

namespace audioclip
{
// The step is a template argument, so that each instance is a plain function whose address fits in
// AudioClipSteps. The clips are collected before the first step runs.
template<void (AudioClip::*Step)()>
void ForEveryClip()
{
    dynamic_array<Object*> clips(kMemTempAlloc);
    FindAllDerivedObjectPointers(AudioClip::kClassID, &clips, false);
    for (Object* clip : clips)
        (static_cast<AudioClip*>(clip)->*Step)();
}
} // namespace audioclip

void DeclareAudioClipClass()
{
    if (FindClassInfo(AudioClip::kClassID) == nullptr)
        DeclareClass<AudioClip>();
    AudioClipSteps steps;
    steps.releaseAllClipSounds = &ForEveryClip<&AudioClip::ReleaseSounds>;
    steps.reloadAllClips = &ForEveryClip<&AudioClip::Reload>;
    SetAudioClipSteps(steps);
}

AudioClip::AudioClip(MemLabelId label, int mode) : NamedObject(label, mode), m_AudioData(kMemAudioData)
{
}

AudioClip::~AudioClip()
{
    // Sounds go first: the callbacks of a download sound still use m_Download, which DropDownload
    // may free.
    ReleaseSounds();
    DropDownload();
    MutexLock lock(m_QueueMutex);
    std::vector<UInt8>().swap(m_Queue);
}

void AudioClip::Reset()
{
    Super::Reset();
    m_Format = 0;
    m_Type = 0;
    m_3D = true;
    m_UseHardware = false;
    m_Stream = kDecompressOnLoad;
}

void AudioClip::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Made from code: nothing to load. Read on the loading thread: PostLoadThreaded has loaded it there and the
    // sound took the bytes, so a second load would release the sound and find none.
    if ((mode & 4) != 0 || ((mode & 2) != 0 && m_LoadState == kLoaded))
        return;
    Load();
}

void AudioClip::PostLoadThreaded()
{
    Load();
}

void AudioClip::DropDownload()
{
    if (m_Download == nullptr)
        return;
    // Others may still hold the download, so its link back to this clip is cut before the
    // reference is given up.
    m_Download->SetAudioClip(nullptr);
    m_Download->Release();
    m_Download = nullptr;
}

// A path that isn't empty makes CreateOwnSound open the file instead of m_AudioData, except in a
// script clip. Nothing is opened until the next Load.
void AudioClip::SetExternalData(const EngineString& path, UInt32 offset, UInt32 size)
{
    m_ExternalPath = path;
    m_ExternalOffset = offset;
    m_ExternalSize = size;
}

void AudioClip::SetAudioData(const UInt8* bytes, size_t size)
{
    m_AudioData.assign(bytes, bytes + size);
}

// ---- modes and records ----

UInt32 AudioClip::CalculateMode() const
{
    const UInt32 base = kModeLoopNormal | kModeSoftware | kModeMPEGSearch | kMode3DCustomRolloff | (m_3D ? kMode3D : kMode2D);
    UInt32 mode;
    // The order of the tests is the precedence. A download or queue clip counts as a stream here
    // even if the file is fetched whole and CreateDownloadSound makes a sample of it; without
    // m_UseHardware, Load and CreateChannel then keep its sounds in m_Instances too.
    if (m_FromStream)
        mode = base | kModeCreateStream;
    else if (m_ScriptCreated)
        mode = base | kModeOpenUser | (m_ScriptStream ? (UInt32)kModeCreateStream : 0u);
    else if (!m_ExternalPath.empty())
        mode = base | kModeCreateStream;
    else if (m_Stream == kCompressedInMemory)
    {
        // The listed types stay compressed in memory as a sample. The others play from m_AudioData
        // as a stream, which is why Load keeps their bytes.
        const bool compressible = m_Type == 2 || m_Type == 10 || m_Type == 12 || m_Type == 13 || m_Type == 17 ||
                                  m_Type == 20 || m_Type == 21 || m_Type == 22;
        mode = base | kModeOpenMemory | (compressible ? kModeCreateCompressedSample : kModeCreateStream);
    }
    else
        mode = base | kModeOpenMemory;
    if (m_Type == 10 || m_Type == 12 || m_Type == 13 || m_Type == 17 || m_Type == 21)
        mode |= kModeAccurateTime;
    return mode;
}

CreateSoundExInfo AudioClip::BuildExInfo() const
{
    CreateSoundExInfo info;
    info.cbsize = sizeof(CreateSoundExInfo);
    info.length = SaturateU32((SInt64)m_AudioData.size());
    // Script clips hold 4-byte floats: 2 channels of 44100 samples make 352800 bytes. The product
    // is taken in 64 bits and then clamped.
    if (m_ScriptCreated)
        info.length = SaturateU32((SInt64)m_Channels * (SInt64)m_ScriptLengthSamples * 4);
    else if (!m_ExternalPath.empty())
    {
        info.length = m_ExternalSize;
        info.fileOffset = m_ExternalOffset;
    }
    info.numChannels = m_Channels;
    info.defaultFrequency = m_Frequency;
    info.format = (SoundFormat)m_Format;
    info.suggestedSoundType = (SoundType)m_Type;
    // The static callbacks get just the sound, and ClipOfSound reads this pointer back from it.
    info.userData = const_cast<AudioClip*>(this);
    if (m_ScriptCreated)
    {
        info.pcmReadCallback = &AudioClip::ScriptRead;
        info.pcmSetPosCallback = &AudioClip::ScriptSetPosition;
    }
    return info;
}

int AudioClip::TypeFromExtension(const EngineString& extension)
{
    // Case is ignored, but the extension has to come without its dot: MP3 matches, while .mp3
    // gives the unknown type.
    const EngineString lower = ToLower(std::string_view(extension.c_str(), extension.size()));
    static const struct
    {
        const char* extension;
        int type;
    } kTypes[] = {{"ogg", kSoundTypeOGGVORBIS}, {"mp2", kSoundTypeMPEG}, {"mp3", kSoundTypeMPEG},
                  {"wav", kSoundTypeWAV},       {"it", kSoundTypeIT},    {"xm", kSoundTypeXM},
                  {"s3m", kSoundTypeS3M},       {"mod", kSoundTypeMOD}};
    for (const auto& entry : kTypes)
        if (lower == entry.extension)
            return entry.type;
    return kSoundTypeUnknown;
}

SInt32 AudioClip::SampleFromFloat(float value, int bits)
{
    return ScaleSample(value, bits);
}

bool AudioClip::IsExtensionSupported(const EngineString& extension)
{
    const int type = TypeFromExtension(extension);
    return type != kSoundTypeUnknown && type != kSoundTypeOGGVORBIS;
}

// ---- creating sounds ----

Sound* AudioClip::CreateKitSound(const char* nameOrData, UInt32 mode, CreateSoundExInfo& info)
{
    AudioManager* manager = GetAudioManagerPtr();
    System* system = manager != nullptr ? manager->GetSystem() : nullptr;
    if (system == nullptr)
        return nullptr;

    // A plain name is a path: the kit takes it as UTF-16. File callbacks get the name as it is.
    std::vector<UInt16> wide;
    const UInt32 notPath = kModeOpenUser | kModeOpenMemory | kModeUnicode | kModeOpenMemoryPoint;
    if ((mode & notPath) == 0 && info.userOpen == nullptr)
    {
        const char* path = nameOrData != nullptr ? nameOrData : "";
        const size_t length = std::strlen(path);
        // UTF-16 needs no more units than UTF-8 has bytes, so this is enough room. A path that
        // fails to decode is passed on as an empty one.
        wide.resize(length + 2);
        size_t count = 0;
        if (!DecodeUTF8ToUTF16(path, length, wide.data(), count))
            count = 0;
        wide.resize(count);
        wide.push_back(0);
        wide.push_back(0);
        nameOrData = reinterpret_cast<const char*>(wide.data());
        mode |= kModeUnicode;
    }
    if (mode & kModeCreateStream)
    {
        // A streamed MPEG is first asked for as the audio queue type; the retry below puts plain
        // MPEG back if the kit rejects the format.
        if (info.suggestedSoundType == kSoundTypeMPEG)
            info.suggestedSoundType = kSoundTypeAudioQueue;
        info.audioQueuePolicy = m_UseHardware ? 0 : 1;
    }

    Sound* sound = nullptr;
    Result result = system->createSound(nameOrData, mode, &info, &sound);
    // A format error gets one more try as MPEG, whatever type was suggested. Other errors go
    // straight to the report.
    if (result == kErrFormat)
    {
        info.suggestedSoundType = kSoundTypeMPEG;
        sound = nullptr;
        result = system->createSound(nameOrData, mode, &info, &sound);
    }
    if (result != kOK || sound == nullptr)
    {
        if (result == kOK)
            result = kErrInternal;
        manager->SetLastError(KitErrorText(result), result);
        return nullptr;
    }
    // The callers create their sounds with the loop-normal mode; looping is switched off here, so
    // a new sound plays once unless something turns it on.
    sound->setMode(kModeLoopOff);
    return sound;
}

Sound* AudioClip::CreateOwnSound()
{
    const UInt32 mode = CalculateMode();
    CreateSoundExInfo info = BuildExInfo();
    if (m_ScriptCreated)
        return CreateKitSound(GetName(), mode, info);
    if (!m_ExternalPath.empty())
        return CreateKitSound(m_ExternalPath.c_str(), mode, info);
    // The bytes are gone once Load has handed them to a sample, and no second sound can be built
    // from them.
    if (m_AudioData.empty())
        return nullptr;
    return CreateKitSound(reinterpret_cast<const char*>(m_AudioData.data()), mode, info);
}

Sound* AudioClip::CreateDownloadSound()
{
    if (m_Download == nullptr)
        return nullptr;
    // Built apart from CalculateMode: the bytes come through file callbacks, and
    // m_StreamingDownload decides between stream and sample.
    UInt32 mode = kModeSoftware | (m_3D ? kMode3D : kMode2D) | kModeLoopNormal | kMode3DCustomRolloff;
    mode |= m_Type == kSoundTypeMPEG ? kModeMPEGSearch : kModeIgnoreTags;
    if (m_Type == kSoundTypeRAW)
        mode |= kModeOpenRaw;
    mode |= m_StreamingDownload ? kModeCreateStream : kModeCreateSample;

    CreateSoundExInfo info;
    info.decodeBufferSize = 16384;
    info.suggestedSoundType = (SoundType)m_Type;
    info.format = (SoundFormat)m_Format;
    info.defaultFrequency = m_Frequency;
    info.numChannels = m_Channels;
    info.userOpen = &AudioClip::DownloadOpen;
    info.userClose = &AudioClip::DownloadClose;
    info.userRead = &AudioClip::DownloadRead;
    info.userSeek = &AudioClip::DownloadSeek;
    info.userData = m_Download;
    // The download's address travels in place of a file name. Because userOpen is set,
    // CreateKitSound leaves it alone, and DownloadOpen casts it back.
    return CreateKitSound(reinterpret_cast<const char*>(m_Download), mode, info);
}

Sound* AudioClip::CreateQueueSound()
{
    const UInt32 mode = kMode3DCustomRolloff | kModeIgnoreTags | kModeOpenUser | kModeCreateStream | kModeSoftware |
                        kModeLoopNormal | (m_3D ? kMode3D : kMode2D);
    CreateSoundExInfo info;
    info.length = 0;
    info.decodeBufferSize = 4096;
    // Queued bytes are taken as 16-bit PCM at the clip's rate and channel count, which Load sets
    // to 22050 and 1.
    info.format = kFormatPCM16;
    info.defaultFrequency = m_Frequency;
    info.numChannels = m_Channels;
    info.pcmReadCallback = &AudioClip::QueueRead;
    info.userData = this;
    return CreateKitSound(GetName(), mode, info);
}

Sound* AudioClip::CreateOriginSound()
{
    if (m_FromStream)
        return m_Download != nullptr ? CreateDownloadSound() : (m_QueueFed ? CreateQueueSound() : nullptr);
    return CreateOwnSound();
}

void AudioClip::ReleaseKitSound(Sound* sound)
{
    if (sound != nullptr)
        sound->release();
}

void AudioClip::ReadFormatBack(Sound* sound)
{
    SoundType type = kSoundTypeUnknown;
    SoundFormat format = kFormatNone;
    int channels = 0, bits = 0;
    if (sound->getFormat(&type, &format, &channels, &bits) == kOK)
    {
        // A type or format that is already set is kept, while channels and bits are overwritten
        // with what the kit reports.
        if (m_Type == 0)
            m_Type = type;
        if (m_Format == 0)
            m_Format = format;
        m_Channels = channels;
        m_BitsPerSample = bits;
    }
    float frequency = 0.0f, volume = 0.0f, pan = 0.0f;
    int priority = 0;
    if (sound->getDefaults(&frequency, &volume, &pan, &priority) == kOK)
        m_Frequency = SaturateFloatToInt(frequency);
}

// Drops the sounds it had before, which stops channels held in m_Instances. Returns false and
// leaves the clip not loaded when a download is incomplete or no sound can be made.
bool AudioClip::Load()
{
    ReleaseSounds();
    const UInt32 mode = CalculateMode();
    Sound* sound = nullptr;
    if (m_FromStream)
    {
        if (m_Download != nullptr)
        {
            // A download that isn't streamed has to be complete first; IsReady calls Load again
            // until it is.
            if (!m_StreamingDownload && !m_Download->IsDone())
                return false;
            sound = CreateDownloadSound();
        }
        else if (m_QueueFed)
        {
            m_Frequency = 22050;
            m_Channels = 1;
            sound = CreateQueueSound();
        }
    }
    else
    {
        sound = CreateOwnSound();
        // A sample holds its own copy; only a stream reads the bytes later.
        if (sound != nullptr && !m_ScriptCreated && m_ExternalPath.empty() && (mode & kModeCreateStream) == 0)
            dynamic_array<UInt8>(kMemAudioData).swap(m_AudioData);
    }
    if (sound == nullptr)
        return false;

    m_Sound = sound;
    m_LoadState = kLoaded;
    const bool streamed = (mode & kModeCreateStream) != 0;
    const bool streamingDownload = m_Download != nullptr && m_StreamingDownload;
    // The first sound enters the list without a channel, so the first CreateChannel finds it free
    // and uses it. From here the list owns the sound, and m_Sound is a second pointer to it.
    if (streamed && !m_UseHardware && !streamingDownload)
        m_Instances.push_back({sound, Channel()});
    ReadFormatBack(sound);
    m_3D = (mode & kMode3D) != 0;
    if (streamed && m_UseHardware)
    {
        // Such clips build a sound for every play.
        ReleaseKitSound(m_Sound);
        m_Sound = nullptr;
    }
    return true;
}

void AudioClip::ReleaseSounds()
{
    // With no instances m_Sound is the owner. Otherwise the list holds that sound as well, and
    // releasing both would free it twice.
    if (m_Instances.empty())
        ReleaseKitSound(m_Sound);
    else
    {
        for (StreamInstance& instance : m_Instances)
        {
            if (!instance.channel.IsNull())
                instance.channel.stop();
            ReleaseKitSound(instance.sound);
        }
        m_Instances.clear();
    }
    m_Sound = nullptr;
    m_LoadState = kNotLoaded;
}

void AudioClip::Reload()
{
    // Load can rebuild from bytes, a download, a queue, a script or a path. A sample clip has
    // given its bytes to the kit, so a persistent one is read from disk again.
    if (!m_AudioData.empty() || m_FromStream || m_ScriptCreated || !m_ExternalPath.empty())
    {
        Load();
        return;
    }
    ReleaseSounds();
    if (IsPersistent() && GetPersistentManagerPtr() != nullptr)
        GetPersistentManager().ReloadFromDisk(this);
}

bool AudioClip::IsReady()
{
    // A clip that isn't fed by a download or queue counts as ready whatever its load state. For
    // the others, asking is also what retries the load.
    if (!m_FromStream || m_LoadState == kLoaded)
        return true;
    return Load();
}

void AudioClip::SetThreeD(bool threeD)
{
    m_3D = threeD;
    const UInt32 mode = threeD ? kMode3D : kMode2D;
    // Changes m_Sound and the channels in use. Other instance sounds can wait, as CreateChannel
    // sets the mode on each channel it returns.
    if (m_Sound != nullptr)
        m_Sound->setMode(mode);
    for (StreamInstance& instance : m_Instances)
        if (!instance.channel.IsNull())
            instance.channel.setMode(mode);
}

Channel AudioClip::CreateChannel()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetSystem() == nullptr)
        return Channel();
    Channel channel;
    const UInt32 mode = CalculateMode();
    if ((mode & kModeCreateStream) == 0)
    {
        if (m_Sound == nullptr)
            return Channel();
        channel = manager->PlaySound(m_Sound, true);
    }
    else if ((m_Download != nullptr && m_StreamingDownload) || m_UseHardware)
    {
        // A stream has one cursor: this play gets a sound of its own.
        ReleaseKitSound(m_Sound);
        m_Sound = CreateOriginSound();
        if (m_Sound == nullptr)
            return Channel();
        channel = manager->PlaySound(m_Sound, true);
    }
    else
    {
        StreamInstance* free = nullptr;
        for (StreamInstance& instance : m_Instances)
        {
            bool playing = false, paused = false;
            if (!instance.channel.IsNull())
            {
                // A failed query counts as neither playing nor paused, so a channel that is gone
                // leaves its instance free. A paused one is still in use and must not be
                // restarted.
                if (instance.channel.isPlaying(&playing) != kOK)
                    playing = false;
                if (instance.channel.getPaused(&paused) != kOK)
                    paused = false;
            }
            if (!playing && !paused)
            {
                free = &instance;
                break;
            }
        }
        if (free != nullptr)
        {
            // The finished channel may still be on record with its owner, who gives it up before
            // the sound starts on a new channel. free points into m_Instances, so the list must
            // not grow or be cleared in between.
            const uintptr_t owner = free->channel.IsNull() ? 0 : GetAudioChannelOwner(free->channel);
            if (owner != 0)
                DropAudioChannel(owner, free->channel);
            free->channel = manager->PlaySound(free->sound, true);
            channel = free->channel;
        }
        else
        {
            Sound* sound = CreateOriginSound();
            if (sound == nullptr)
                return Channel();
            channel = manager->PlaySound(sound, true);
            // Stored even if the channel is null; the instance is then free for the next play. The
            // list grows with the number of overlapping plays and shrinks only when ReleaseSounds
            // empties it.
            m_Instances.push_back({sound, channel});
        }
    }
    if (!channel.IsNull())
        channel.setMode(m_3D ? kMode3D : kMode2D);
    return channel;
}

// ---- downloads and queues ----

bool AudioClip::InitFromDownload(AudioDownload* download, bool queueFed, bool streaming, int type)
{
    if (queueFed)
    {
        m_QueueFed = true;
        m_FromStream = true;
        Load();
        return true;
    }
    if (download == nullptr)
        return false;
    const char* url = download->GetUrl() != nullptr ? download->GetUrl() : "";
    const EngineString extension = ToLower(std::string_view(GetPathNameExtension(url).c_str()));
    // A type of 0 leaves the choice to the URL's extension. The checks from here on run before
    // members change, so a refusal leaves the clip as it was.
    if (type == 0)
        type = TypeFromExtension(extension);
    if (type == 0)
    {
        ErrorString(FormatString("Unable to determine the audio type from the URL (%s) . Please specify the type.", url).c_str());
        return false;
    }
    if (streaming && IsTrackerType(type))
    {
        ErrorString("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play.");
        return false;
    }
    if (type == kSoundTypeOGGVORBIS)
    {
        ErrorString(FormatString("Streaming of '%s' on this platform is not supported", extension.c_str()).c_str());
        return false;
    }
    m_Type = type;
    DropDownload();
    download->Retain();
    m_Download = download;
    download->SetAudioClip(this);
    m_FromStream = true;
    m_StreamingDownload = streaming;
    {
        MutexLock lock(m_QueueMutex);
        m_Queue.reserve(kQueueReserve);
    }
    // The result is not passed on: a download that has just begun may be unable to load yet, and
    // IsReady tries again later.
    Load();
    return true;
}

bool AudioClip::InitFromBytes(const EngineString& path, const UInt8* bytes, size_t size)
{
    ReleaseSounds();
    m_Type = TypeFromExtension(GetPathNameExtension(path));
    if (bytes == nullptr || size == 0)
    {
        m_AudioData.clear();
        return false;
    }
    SetAudioData(bytes, size);
    return Load();
}

void AudioClip::QueueData(const UInt8* bytes, size_t size)
{
    if (bytes == nullptr || size == 0)
        return;
    MutexLock lock(m_QueueMutex);
    m_Queue.insert(m_Queue.end(), bytes, bytes + size);
}

size_t AudioClip::GetQueuedBytes()
{
    MutexLock lock(m_QueueMutex);
    return m_Queue.size();
}

Result AudioClip::TakeQueuedBytes(void* data, uint32_t dataBytes)
{
    MutexLock lock(m_QueueMutex);
    // All or nothing: with 3000 bytes queued, an ask for 4096 takes none and reports not ready, so
    // a buffer isn't left half filled.
    if (m_Queue.size() < dataBytes)
        return kErrNotReady;
    if (dataBytes > 0)
    {
        std::memcpy(data, m_Queue.data(), dataBytes);
        m_Queue.erase(m_Queue.begin(), m_Queue.begin() + dataBytes);
    }
    return kOK;
}

Result AudioClip::QueueRead(Sound* sound, void* data, uint32_t dataBytes)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr || (data == nullptr && dataBytes > 0))
        return kErrInvalidParam;
    return clip->TakeQueuedBytes(data, dataBytes);
}

Result AudioClip::DownloadOpen(const char* name, int, uint32_t* fileSize, void** handle, void**)
{
    if (name == nullptr || handle == nullptr)
        return kErrInvalidParam;
    AudioDownload* download = reinterpret_cast<AudioDownload*>(const_cast<char*>(name));
    DownloadLock lock(download);
    const UInt32 downloaded = download->GetDownloadedBytes();
    // With no bytes the kit can't recognise the file. The open fails, and a later Load can try
    // again.
    if (downloaded == 0)
        return kErrNotReady;
    // No length known yet: assume the largest size and let seeks and reads find the real end.
    const float progress = download->GetProgress();
    UInt32 size = kSizeMax;
    if (progress > 0.0f && !std::isnan(progress))
    {
        // 1000 bytes at progress 0.25 give a size of 4000. The cap comes before the cast, since a
        // tiny progress can push the estimate past 32 bits.
        const double estimate = std::floor((double)downloaded / (double)progress);
        size = estimate >= (double)kSizeMax ? kSizeMax : (UInt32)estimate;
    }
    if (fileSize != nullptr)
        *fileSize = size;
    *handle = new DownloadHandle{download, 0, size};
    return kOK;
}

Result AudioClip::DownloadClose(void* handle, void*)
{
    if (handle == nullptr)
        return kErrInvalidParam;
    delete static_cast<DownloadHandle*>(handle);
    return kOK;
}

Result AudioClip::DownloadRead(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead, void*)
{
    if (handle == nullptr)
        return kErrInvalidParam;
    DownloadHandle& file = *static_cast<DownloadHandle*>(handle);
    DownloadLock lock(file.download);
    if (bytesRead != nullptr)
        *bytesRead = 0;
    const UInt32 downloaded = file.download->GetDownloadedBytes();
    if (file.position > downloaded)
        return kErrNotReady;
    // With 1000 bytes downloaded and the position at 900, an ask for 256 copies 100, moves to 1000
    // and returns end of file. The check above keeps the subtraction from wrapping.
    const UInt32 count = std::min(downloaded - file.position, sizeBytes);
    if (count > 0)
    {
        if (buffer == nullptr || file.download->GetData() == nullptr)
            return kErrInvalidParam;
        std::memcpy(buffer, file.download->GetData() + file.position, count);
    }
    file.position += count;
    if (bytesRead != nullptr)
        *bytesRead = count;
    return count < sizeBytes ? kErrFileEOF : kOK;
}

Result AudioClip::DownloadSeek(void* handle, uint32_t position, void*)
{
    if (handle == nullptr)
        return kErrInvalidParam;
    DownloadHandle& file = *static_cast<DownloadHandle*>(handle);
    DownloadLock lock(file.download);
    // A seek can't pass the bytes that have arrived, nor the size estimated at open. A refused one
    // leaves the position as it was.
    if (position > file.download->GetDownloadedBytes() || position > file.estimatedSize)
        return kErrFileCouldNotSeek;
    file.position = position;
    return kOK;
}

// ---- script clips ----

AudioClip* AudioClip::ConstructInternal()
{
    // Registers the class first, so that its ID can be produced even if nothing has declared it
    // yet.
    DeclareAudioClipClass();
    Object* object = ProduceObject(kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    return static_cast<AudioClip*>(object);
}

void AudioClip::InitInternal(const EngineString& name, int lengthSamples, int channels, int frequency, bool threeD, bool stream)
{
    // Reset writes defaults such as m_3D, so it has to run before the assignments below.
    Reset();
    ReleaseSounds();
    m_ScriptCreated = true;
    m_ScriptLengthSamples = lengthSamples;
    m_ScriptStream = stream;
    m_Channels = channels;
    m_Frequency = frequency;
    m_3D = threeD;
    m_Format = kFormatPCMFloat;
    m_BitsPerSample = 32;
    SetName(name.c_str());
    // Set before Load, because the kit may call ScriptRead while it creates the sound, and
    // ScriptRead passes the domain on.
    m_ScriptingDomain = GetAudioScriptingHooks().CurrentScriptingDomain();
    Load();
}

Result AudioClip::ScriptRead(Sound* sound, void* data, uint32_t dataBytes)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr || data == nullptr)
        return kOK;
    // The script's array holds kScriptReaderSamples: larger asks are served in parts.
    float* out = static_cast<float*>(data);
    UInt32 samples = dataBytes / 4;
    AudioScriptingHooks& hooks = GetAudioScriptingHooks();
    while (samples > 0)
    {
        // An ask of two and a half times kScriptReaderSamples makes three calls, two full and one
        // half. If the hook fails, the rest of the buffer is left as it was.
        const UInt32 part = std::min(samples, kScriptReaderSamples);
        if (!hooks.ReadClipSamples(*clip, clip->m_ScriptingDomain, out, part))
            break;
        out += part;
        samples -= part;
    }
    return kOK;
}

Result AudioClip::ScriptSetPosition(Sound* sound, int, uint32_t position, TimeUnit)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return kOK;
    GetAudioScriptingHooks().SetClipPosition(*clip, clip->m_ScriptingDomain, SaturateInt((SInt64)position));
    return kOK;
}

// ---- the script-callable members ----

float AudioClip::GetLengthSeconds() const
{
    // A queue has no length to report. A streamed clip with m_UseHardware has no sound between
    // Load and its first play, and gives 0 until then.
    if (m_QueueFed || m_Sound == nullptr)
        return 0.0f;
    uint32_t ms = 0;
    if (m_Sound->getLength(&ms, kTimeUnitMS) != kOK)
        return 0.0f;
    return (float)ms / 1000.0f;
}

UInt32 AudioClip::GetSampleCount() const
{
    if (m_QueueFed || m_Sound == nullptr)
        return 0;
    uint32_t samples = 0;
    if (m_Sound->getLength(&samples, kTimeUnitPCM) != kOK)
        return 0;
    return samples;
}

bool AudioClip::LockRegion(int count, int offset, void** ptr1, void** ptr2, uint32_t* len1, uint32_t* len2)
{
    // A frame is one sample for each channel. With 2 channels of 2 bytes it is 4 bytes, so offset
    // 100 and count 50 lock 200 bytes from byte 400. Callers check m_Sound beforehand and unlock
    // after a true result.
    const SInt64 frame = (SInt64)m_Channels * BytesPerSample();
    // Offsets outside 32 bits reach the kit as its largest, which it refuses.
    const UInt32 offsetBytes = offset < 0 ? kSizeMax : SaturateU32((SInt64)offset * frame);
    const UInt32 lengthBytes = SaturateU32((SInt64)count * frame);
    const Result result = m_Sound->lock(offsetBytes, lengthBytes, ptr1, ptr2, len1, len2);
    if (result != kOK)
    {
        ErrorString(KitErrorText(result));
        return false;
    }
    return true;
}

void AudioClip::GetData(float* data, int count, int offset)
{
    if (m_Sound == nullptr || data == nullptr)
        return;
    if (IsStreamed())
    {
        ErrorString("Cannot get data from streamed sample");
        return;
    }
    if (count <= 0)
        return;
    const UInt32 samples = GetSampleCount();
    // Count is limited to the clip's length whatever the offset; a region that runs over the end
    // can come back from the kit in two parts.
    if ((UInt32)count > samples)
    {
        WarningString(FormatString("Data longer than the AudioClip: %s. %i sample(s) copied", GetName(), SaturateInt(samples)).c_str());
        count = (int)std::min<UInt32>(samples, std::numeric_limits<int>::max());
        if (count == 0)
            return;
    }
    void* ptr1 = nullptr;
    void* ptr2 = nullptr;
    uint32_t len1 = 0, len2 = 0;
    if (!LockRegion(count, offset, &ptr1, &ptr2, &len1, &len2))
        return;
    const int bytesPerSample = BytesPerSample();
    const UInt64 wanted = (UInt64)count * (UInt64)m_Channels * (UInt64)bytesPerSample;
    const bool known = m_Format >= kFormatPCM8 && m_Format <= kFormatPCMFloat;
    if (!known || bytesPerSample <= 0)
        ErrorString("Conversion from this format NOT supported");
    else if (ptr2 != nullptr && len2 > 0 && (UInt64)len1 + len2 > wanted)
    {
        // Two parts that add up to more than was asked for would overrun data, so nothing is
        // copied.
        const UInt64 excess = ((UInt64)len1 + len2 - wanted) / (UInt64)bytesPerSample;
        ErrorString(FormatString("Array can not hold the number of samples (%d)", SaturateInt((SInt64)excess)).c_str());
    }
    else
    {
        const UInt32 first = (UInt32)std::min<UInt64>(len1, wanted);
        ConvertToFloat(m_Format, static_cast<const UInt8*>(ptr1), first, data);
        // The second part goes on where the first stopped: 300 bytes of 16-bit samples fill 150
        // floats, so it starts at data + 150.
        if (ptr2 != nullptr && len2 > 0)
            ConvertToFloat(m_Format, static_cast<const UInt8*>(ptr2), len2, data + first / bytesPerSample);
    }
    // Reached after a conversion error too, as the region is locked by then in each case.
    m_Sound->unlock(ptr1, ptr2, len1, len2);
}

void AudioClip::SetData(const float* data, int count, int offset)
{
    if (m_Sound == nullptr || data == nullptr)
        return;
    if (IsStreamed())
    {
        ErrorString("Cannot set data on streamed sample");
        return;
    }
    if (count <= 0)
        return;
    const SInt64 samples = GetSampleCount();
    // Added in 64 bits, so the sum can't overflow. In a clip of 1000 samples, offset 900 and count
    // 200 discard 100 and write 100; an offset at or past the end leaves no count, and the check
    // below returns.
    if ((SInt64)offset + count > samples)
    {
        const SInt64 excess = (SInt64)offset + count - samples;
        WarningString(FormatString("Data too long to fit the audioclip: %s. %i sample(s) discarded", GetName(), SaturateInt(excess)).c_str());
        count = SaturateInt(samples - offset);
    }
    if (count <= 0 || offset < 0)
        return;
    void* ptr1 = nullptr;
    void* ptr2 = nullptr;
    uint32_t len1 = 0, len2 = 0;
    if (!LockRegion(count, offset, &ptr1, &ptr2, &len1, &len2))
        return;
    const int bytesPerSample = BytesPerSample();
    if (bytesPerSample > 0)
    {
        // Counts single samples over the channels, not frames. Both parts are limited by what is
        // left, so data isn't read past its end.
        UInt64 left = (UInt64)count * (UInt64)m_Channels;
        const UInt32 first = (UInt32)std::min<UInt64>(len1 / bytesPerSample, left);
        ConvertFromFloat(m_Format, data, first, static_cast<UInt8*>(ptr1));
        left -= first;
        if (ptr2 != nullptr && left > 0)
        {
            const UInt32 second = (UInt32)std::min<UInt64>(len2 / bytesPerSample, left);
            ConvertFromFloat(m_Format, data + first, second, static_cast<UInt8*>(ptr2));
        }
    }
    m_Sound->unlock(ptr1, ptr2, len1, len2);
}

void AudioClip::ScriptGetData(float* data, size_t length, int offsetSamples)
{
    if (m_Channels <= 0)
        return;
    // length counts floats over the channels: 5 floats in stereo make 2 samples per channel, and
    // the last float stays untouched. The check above also prevents a division by zero.
    GetData(data, SaturateInt((SInt64)(length / (size_t)m_Channels)), offsetSamples);
}

void AudioClip::ScriptSetData(const float* data, size_t length, int offsetSamples)
{
    if (m_Channels <= 0)
        return;
    SetData(data, SaturateInt((SInt64)(length / (size_t)m_Channels)), offsetSamples);
}
