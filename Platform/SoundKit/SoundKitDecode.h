#pragma once
// The sounds' byte sources and decoders. A decoder reads a byte source
// (a file, bytes, or the caller's file callbacks) and hands out frames in
// the format it stores; the sound turns them into samples or a stream.

#include "Platform/SoundKit/SoundKitInternal.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace soundkit
{
namespace kitsound
{

// A growable block of kit memory of one memory type.
class KitBuffer
{
public:
    explicit KitBuffer(uint32_t memoryType) : type_(memoryType) {}
    ~KitBuffer();
    KitBuffer(const KitBuffer&) = delete;
    KitBuffer& operator=(const KitBuffer&) = delete;
    bool Resize(size_t bytes); // keeps the contents; false when out of memory
    uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    uint32_t type_;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Bytes of one sound, positions from the sound's start (fileOffset applied).
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Short only at the end, or where the data has not arrived yet.
    virtual size_t Read(void* out, size_t bytes) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t Tell() const = 0;
    virtual uint64_t Size() const = 0; // 0: not known
};

// What a decoder stores and how long it is.
struct DecodedFormat
{
    SoundType type = kSoundTypeUnknown;
    SoundFormat format = kFormatNone;
    int channels = 0;
    int frequency = 0;
    uint64_t lengthFrames = 0; // 0: not known
};

class Decoder
{
public:
    virtual ~Decoder() = default;
    // Up to frames frames into out, in info.format. *status: kOK, kErrFileEOF
    // (nothing more), kErrNotReady (no data yet: ask again later).
    virtual uint32_t Read(void* out, uint32_t frames, Result* status) = 0;
    // kOK or kErrFileCouldNotSeek.
    virtual Result Seek(uint64_t frame) = 0;
    DecodedFormat info;
};

int BytesPerSample(SoundFormat format); // 0 for none or unknown
// Interleaved samples of a stored format to float (8-bit x 2^-7 ... 32-bit x 2^-31).
void ToFloat(const void* in, SoundFormat format, size_t samples, float* out);

// Sniffs a header (the first bytes of the sound); kSoundTypeUnknown when nothing fits.
SoundType SniffType(const uint8_t* head, size_t size);

// The decoder for a type (0: sniffed). kErrFormat for data no decoder takes.
// sampleRate: the trackers' render rate.
Result OpenDecoder(ByteSource* source, SoundType type, uint32_t mode, int sampleRate, std::unique_ptr<Decoder>* decoder);

// Per library (SoundKitDecodeSndfile.cpp, ...Mpeg.cpp, ...Tracker.cpp, ...Pcm.cpp).
Result OpenSndfileDecoder(ByteSource* source, SoundType type, std::unique_ptr<Decoder>* decoder);
Result OpenMpegDecoder(ByteSource* source, SoundType type, uint32_t mode, std::unique_ptr<Decoder>* decoder);
Result OpenTrackerDecoder(ByteSource* source, SoundType type, int sampleRate, std::unique_ptr<Decoder>* decoder);
// Raw PCM bytes of the given format.
Result OpenRawDecoder(ByteSource* source, SoundFormat format, int channels, int frequency, std::unique_ptr<Decoder>* decoder);
// The caller's PCM reader: lengthBytes 0 for an endless stream.
Result OpenUserDecoder(Sound* sound, const CreateSoundExInfo& exinfo, std::unique_ptr<Decoder>* decoder);

// The kit's limits on what it decodes into memory.
constexpr uint64_t kMaxSampleBytes = 512ull << 20;
constexpr int kMaxChannels = 16;
constexpr int kMaxFrequency = 768000;

} // namespace kitsound
} // namespace soundkit
