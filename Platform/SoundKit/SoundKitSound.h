#pragma once
// The kit's sounds: samples decoded at creation and streams decoded ahead
// into a ring on the stream thread, over files, bytes, the caller's file
// callbacks or its PCM reader.

#include "Platform/SoundKit/SoundKitDecode.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace soundkit
{
namespace kitsound
{

class MemorySource : public ByteSource
{
public:
    MemorySource(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}
    size_t Read(void* out, size_t bytes) override;
    bool Seek(uint64_t position) override;
    uint64_t Tell() const override { return position_; }
    uint64_t Size() const override { return size_; }

private:
    const uint8_t* data_;
    uint64_t size_;
    uint64_t position_ = 0;
};

class FileSource : public ByteSource
{
public:
    ~FileSource() override;
    // length 0: to the end of the file.
    Result Open(const std::string& path, uint64_t offset, uint64_t length);
    size_t Read(void* out, size_t bytes) override;
    bool Seek(uint64_t position) override;
    uint64_t Tell() const override { return position_; }
    uint64_t Size() const override { return size_; }

private:
    FILE* file_ = nullptr;
    uint64_t base_ = 0, size_ = 0, position_ = 0;
};

// The caller's file callbacks. What arrived is kept, so the decoder reads
// and seeks in it freely; Fetch asks for more without ever waiting.
class CallbackSource : public ByteSource
{
public:
    ~CallbackSource() override;
    Result Open(const char* name, bool unicode, const CreateSoundExInfo& exinfo);
    // Reads on until upTo bytes are kept or the data ends; kErrNotReady when
    // the caller has nothing yet (ask again later).
    Result Fetch(uint64_t upTo);
    bool Complete() const { return complete_; }
    uint64_t Kept() const { return kept_.Size(); }

    size_t Read(void* out, size_t bytes) override;
    bool Seek(uint64_t position) override;
    uint64_t Tell() const override { return position_; }
    uint64_t Size() const override { return size_ ? size_ : kept_.Size(); }

private:
    FileReadCallback read_ = nullptr;
    FileCloseCallback close_ = nullptr;
    void* handle_ = nullptr;
    void* userData_ = nullptr;
    bool open_ = false;
    bool complete_ = false;
    uint64_t size_ = 0; // 0: not known (the data ends at the first end-of-file answer)
    uint64_t position_ = 0;
    KitBuffer kept_{kMemoryStreamFile};
};

// A UTF-16 name with a zero terminator, as UTF-8.
std::string Utf16ToUtf8(const char* name);

class SoundObject;

class SampleVoice : public VoiceSource
{
public:
    explicit SampleVoice(SoundObject* sound) : sound_(sound) {}
    int Channels() const override;
    float Frequency() const override;
    uint64_t LengthFrames() const override;
    bool RandomAccess() const override { return true; }
    void ReadAt(uint64_t frame, uint32_t count, float* out) override;
    uint32_t ReadNext(float* out, uint32_t count, bool* ended) override;
    bool Seek(uint64_t frame) override;

private:
    SoundObject* sound_;
    uint64_t cursor_ = 0;
};

class StreamVoice : public VoiceSource
{
public:
    explicit StreamVoice(SoundObject* sound) : sound_(sound) {}
    int Channels() const override;
    float Frequency() const override;
    uint64_t LengthFrames() const override;
    bool RandomAccess() const override { return false; }
    void ReadAt(uint64_t frame, uint32_t count, float* out) override;
    uint32_t ReadNext(float* out, uint32_t count, bool* ended) override;
    bool Seek(uint64_t frame) override;

private:
    SoundObject* sound_;
};

class SoundObject : public KitSound
{
public:
    SoundObject();
    ~SoundObject() override;

    Result Create(const char* nameOrData, uint32_t createMode, CreateSoundExInfo* exinfo);

    bool IsStream() const override { return stream_; }
    VoiceSource* OpenVoice() override;
    void CloseVoice(VoiceSource* voice) override;
    void FillAhead() override;
    void Destroy() override;

    // The public calls.
    Result Lock(uint32_t offset, uint32_t length, void** ptr1, void** ptr2, uint32_t* len1, uint32_t* len2);
    Result Unlock(void* ptr1, void* ptr2, uint32_t len1, uint32_t len2);
    Result GetLength(uint32_t* length, TimeUnit unit);
    Result GetFormat(SoundType* type, SoundFormat* format, int* channels, int* bits);
    Result GetDefaults(float* frequency, float* volume, float* pan, int* priority);
    Result SetMode(uint32_t newMode);
    // The caller's readers ask for it on the stream thread.
    std::atomic<void*> userData{nullptr};

    // What the voices read.
    const DecodedFormat& Format() const { return format_; }
    int DefaultFrequency() const { return frequency_; }
    uint64_t SampleFrames() const { return sampleFrames_; }
    void ReadSample(uint64_t frame, uint32_t count, float* out) const;
    uint32_t ReadStream(float* out, uint32_t count, bool* ended);
    void SeekStream(uint64_t frame);

private:
    Result OpenSource(const char* nameOrData, CreateSoundExInfo* exinfo);
    Result DecodeSample();
    Result StartStream(const CreateSoundExInfo* exinfo);
    bool DataAhead();
    void TakeSeeks();
    size_t FrameBytes() const { return static_cast<size_t>(BytesPerSample(format_.format)) * format_.channels; }

    bool stream_ = false;
    DecodedFormat format_;
    int frequency_ = 0;
    uint64_t sourceBytes_ = 0;
    std::unique_ptr<ByteSource> source_;
    CallbackSource* callbacks_ = nullptr; // source_, when the caller's callbacks
    KitBuffer ownedBytes_{kMemoryStreamFile};
    std::unique_ptr<Decoder> decoder_;

    // A sample's data, in its stored format.
    KitBuffer sample_{kMemorySampleData};
    uint64_t sampleFrames_ = 0;
    std::mutex voicesLock_;
    std::vector<SampleVoice*> voices_;

    // A stream's ring of float frames: FillAhead writes, the voice reads.
    std::mutex decodeLock_;
    std::mutex ringLock_;
    KitBuffer ring_{kMemoryStreamDecode};
    KitBuffer chunk_{kMemoryStreamDecode};
    KitBuffer chunkFloat_{kMemoryStreamDecode};
    uint32_t ringFrames_ = 0, chunkFrames_ = 0;
    uint32_t ringRead_ = 0, ringCount_ = 0;
    uint64_t cursor_ = 0;
    bool decoderEnded_ = false; // under ringLock_
    std::atomic<int64_t> pendingSeek_{-1};   // the voice's seek: the ring waits for it
    std::atomic<int64_t> pendingResume_{-1}; // the decoder's seek behind a ring that plays on
    uint64_t decodedFrame_ = 0;               // the decoder's next frame (decodeLock_)
    // The first frames, kept so that a loop back to the start plays on at
    // once: written until complete, then only read.
    KitBuffer head_{kMemoryStreamDecode};
    uint32_t headFrames_ = 0, headCount_ = 0;
    std::atomic<bool> headValid_{false};
    std::atomic<bool> voiceOpen_{false};
    StreamVoice streamVoice_{this};
};

} // namespace kitsound
} // namespace soundkit
