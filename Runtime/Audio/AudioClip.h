#pragma once
// AudioClip (class 83, base NamedObject): a sound asset, its encoded bytes or
// a file region with their format, turned into a kit sound when loaded.
// Clips also come from scripts (samples from the script's reader), from a
// download (streamed or complete) and from a byte queue. Main thread, but
// for the kit callbacks: the file callbacks (file threads, under the
// download's lock), the queue reader (stream thread, under the queue's
// mutex) and a script clip's reader and position callbacks (stream thread).
#include <utility>
#include <vector>
#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Transfer/ResourceImage.h"

class AudioDownload;

class AudioClip : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioClip, NamedObject, kAudioClipClassID)
public:
    static constexpr int kTransferVersion = 4;
    // Type-tree flag of every field but the bytes.
    static constexpr UInt32 kFieldFlags = 16;
    // Writers for these targets store the reduced layout.
    static bool WritesReducedLayout(SInt32 target) { return target == 18 || target == 20; }

    enum LoadMode
    {
        kDecompressOnLoad = 0,
        kCompressedInMemory = 1,
        kStreamFromDisc = 2,
    };
    enum LoadState
    {
        kLoaded = 0,
        kNotLoaded = 3,
    };
    // Byte count the queue reserves for a download.
    static constexpr size_t kQueueReserve = 65536;
    // Samples the script reader array holds: the kit asks for at most 4x this many bytes.
    static constexpr UInt32 kScriptReaderSamples = 4096;

    AudioClip(MemLabelId label, int mode);
    ~AudioClip() override;

    void PostLoad(int mode) override;
    void PostLoadThreaded() override;
    void Reset() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // ---- engine operations ----
    // Makes the kit sound (releasing any before); false without one.
    bool Load();
    void ReleaseSounds();
    // After the audio system restarts.
    void Reload();
    bool IsReady();
    bool IsStreamed() const { return (CalculateMode() & soundkit::kModeCreateStream) != 0; }
    void SetThreeD(bool threeD);
    // A paused channel playing the clip; null when there is no sound.
    soundkit::Channel CreateChannel();
    // A clip fed by a download (or, queueFed, by QueueData). type 0: from the URL.
    bool InitFromDownload(AudioDownload* download, bool queueFed, bool streaming, int type);
    // A clip over a copy of a file's bytes; type from the path's extension. False (no sound) when unknown.
    bool InitFromBytes(const EngineString& path, const UInt8* bytes, size_t size);

    // The kit type of a file extension (case-insensitive), 0 when unknown.
    static int TypeFromExtension(const EngineString& extension);
    static bool IsExtensionSupported(const EngineString& extension);
    // SetData's conversion of one sample to a bits-bit integer: clamped to [-1, 1], saturating
    // (1.0 gives the largest value), NaN 0.
    static SInt32 SampleFromFloat(float value, int bits);
    static bool IsTrackerType(int type) { return type == 10 || type == 12 || type == 17 || type == 21; }

    // The createSound mode by the clip's origin.
    UInt32 CalculateMode() const;
    // The extended information for the clip's own sound (without the type change of streams).
    soundkit::CreateSoundExInfo BuildExInfo() const;

    // ---- the queue-fed stream's producer ----
    void QueueData(const UInt8* bytes, size_t size);
    size_t GetQueuedBytes();

    // ---- script-callable members' engine side ----
    float GetLengthSeconds() const;
    UInt32 GetSampleCount() const;
    int GetChannelCount() const { return m_Channels; }
    int GetFrequency() const { return m_Frequency; }
    bool IsReadyToPlay() { return IsReady(); }
    // count samples per channel from offset into data (count x channels floats).
    void GetData(float* data, int count, int offset);
    void SetData(const float* data, int count, int offset);
    // The script forms: (length / channels) samples per channel. The argument
    // checks of SetData live in the binding.
    void ScriptGetData(float* data, size_t length, int offsetSamples);
    void ScriptSetData(const float* data, size_t length, int offsetSamples);
    // A new clip with a run-time instance ID.
    static AudioClip* ConstructInternal();
    // A script clip (its samples from the script's reader, position changes to it).
    void InitInternal(const EngineString& name, int lengthSamples, int channels, int frequency, bool threeD, bool stream);

    // ---- state ----
    soundkit::Sound* GetSound() const { return m_Sound; }
    int GetLoadState() const { return m_LoadState; }
    int GetBitsPerSample() const { return m_BitsPerSample; }
    bool IsQueueFed() const { return m_QueueFed; }
    bool IsFromStream() const { return m_FromStream; }
    bool IsScriptCreated() const { return m_ScriptCreated; }
    AudioDownload* GetDownload() const { return m_Download; }
    void* GetScriptingDomain() const { return m_ScriptingDomain; }
    const EngineString& GetExternalPath() const { return m_ExternalPath; }
    UInt32 GetExternalOffset() const { return m_ExternalOffset; }
    UInt32 GetExternalSize() const { return m_ExternalSize; }
    void SetExternalData(const EngineString& path, UInt32 offset, UInt32 size);
    size_t GetStreamInstanceCount() const { return m_Instances.size(); }
    const dynamic_array<UInt8>& GetAudioData() const { return m_AudioData; }
    void SetAudioData(const UInt8* bytes, size_t size);

    // ---- kit callbacks (public for the tests; the kit calls them on its threads) ----
    static soundkit::Result DownloadOpen(const char* name, int unicode, uint32_t* fileSize, void** handle, void** userData);
    static soundkit::Result DownloadClose(void* handle, void* userData);
    static soundkit::Result DownloadRead(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead, void* userData);
    static soundkit::Result DownloadSeek(void* handle, uint32_t position, void* userData);
    static soundkit::Result QueueRead(soundkit::Sound* sound, void* data, uint32_t dataBytes);
    static soundkit::Result ScriptRead(soundkit::Sound* sound, void* data, uint32_t dataBytes);
    static soundkit::Result ScriptSetPosition(soundkit::Sound* sound, int subSound, uint32_t position, soundkit::TimeUnit unit);
    // The queue's byte-taking rule (QueueRead on the clip).
    soundkit::Result TakeQueuedBytes(void* data, uint32_t dataBytes);

    // Serialized fields.
    int m_Format = 0;
    int m_Type = 0;
    bool m_3D = true;
    bool m_UseHardware = false;
    int m_Stream = kDecompressOnLoad;

private:
    struct StreamInstance
    {
        soundkit::Sound* sound = nullptr;
        soundkit::Channel channel;
    };

    // A new sound of the clip's origin (the download's, the queue's or the clip's own).
    soundkit::Sound* CreateOriginSound();
    soundkit::Sound* CreateOwnSound();
    soundkit::Sound* CreateDownloadSound();
    soundkit::Sound* CreateQueueSound();
    // The create call: path conversion, stream type, one retry on format, loop off.
    soundkit::Sound* CreateKitSound(const char* nameOrData, UInt32 mode, soundkit::CreateSoundExInfo& info);
    void ReadFormatBack(soundkit::Sound* sound);
    void ReleaseKitSound(soundkit::Sound* sound);
    void DropDownload();
    // count x channels samples from offset, locked; null region on failure.
    bool LockRegion(int count, int offset, void** ptr1, void** ptr2, uint32_t* len1, uint32_t* len2);
    int BytesPerSample() const { return m_BitsPerSample / 8; }
    template<class TransferFunction> void TransferAudioData(TransferFunction& transfer);

    dynamic_array<UInt8> m_AudioData;
    int m_Frequency = 0;
    int m_Channels = 0;
    int m_BitsPerSample = 0;

    EngineString m_ExternalPath;
    UInt32 m_ExternalOffset = 0;
    UInt32 m_ExternalSize = 0;

    bool m_ScriptCreated = false;
    int m_ScriptLengthSamples = 0;
    bool m_ScriptStream = true;
    void* m_ScriptingDomain = nullptr;

    AudioDownload* m_Download = nullptr;
    bool m_StreamingDownload = false;
    bool m_FromStream = false;
    bool m_QueueFed = false;

    soundkit::Sound* m_Sound = nullptr;
    int m_LoadState = kNotLoaded;
    std::vector<StreamInstance> m_Instances;

    Mutex m_QueueMutex;
    std::vector<UInt8> m_Queue;
};

// Declares the class (once per process; the audio registration calls it).
void DeclareAudioClipClass();

template<class TransferFunction>
void AudioClip::TransferAudioData(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading() && requires { transfer.ReadStreamedResourceInfo(m_ExternalOffset, m_ExternalSize, m_ExternalPath); })
    {
        // A streamed clip read with a resource file keeps only where its bytes are.
        const ResourceImageGroup& group = transfer.GetCachedReader().GetResourceImageGroup();
        if (m_Stream == kStreamFromDisc && group.resourceImages[kResourceImageStreamed] != nullptr)
        {
            transfer.SetActiveResourceImage(kResourceImageStreamed);
            transfer.ReadStreamedResourceInfo(m_ExternalOffset, m_ExternalSize, m_ExternalPath);
            transfer.GetCachedReader().ClearActiveResourceImage();
            m_AudioData.clear();
            return;
        }
        m_ExternalPath.clear();
        m_ExternalOffset = m_ExternalSize = 0;
    }
    if constexpr (TransferFunction::IsWriting())
    {
        // The same record back for a clip whose bytes live in a resource file.
        if (m_Stream == kStreamFromDisc && !m_ExternalPath.empty() && m_AudioData.empty())
        {
            UInt32 size = m_ExternalSize, offset = m_ExternalOffset;
            transfer.Transfer(size, "size");
            transfer.Transfer(offset, "offset");
            return;
        }
    }
    transfer.Transfer(m_AudioData, "m_AudioData");
}

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    if constexpr (TransferFunction::IsWriting())
    {
        if (WritesReducedLayout(transfer.GetTargetPlatform()))
        {
            UInt32 length = GetSampleCount();
            transfer.Transfer(length, "m_Length", kFieldFlags);
            transfer.Transfer(m_3D, "m_3D", kFieldFlags);
            if (transfer.GetTargetPlatform() == 20)
                transfer.Align();
            TransferAudioData(transfer);
            return;
        }
    }
    transfer.Transfer(m_Format, "m_Format", kFieldFlags);
    transfer.Transfer(m_Type, "m_Type", kFieldFlags);
    transfer.Transfer(m_3D, "m_3D", kFieldFlags);
    transfer.Transfer(m_UseHardware, "m_UseHardware", kFieldFlags);
    transfer.Align();
    transfer.Transfer(m_Stream, "m_Stream", kFieldFlags);
    TransferAudioData(transfer);
    transfer.Align();
}
