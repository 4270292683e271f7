// Sniffing a sound's type, choosing its decoder, and the sample formats.

#include "Platform/SoundKit/SoundKitDecode.h"

#include <cstring>

namespace soundkit
{
namespace kitsound
{

// Recognises a sound by its leading bytes, picks the opener that can decode it, and converts
// stored samples to float. OpenDecoder is the way in: without a type it reads a header, rewinds
// the source and lets SniffType decide, then passes the source to the opener for that family.
// BytesPerSample and ToFloat work on the sample formats the decoders report in their info.
// KitBuffer keeps a block together with its used size and its capacity, and frees it under the
// memory type it was allocated with.
KitBuffer::~KitBuffer()
{
    if (data_)
        KitFree(data_, type_);
}

bool KitBuffer::Resize(size_t bytes)
{
    // Shrinking or regrowing within capacity_ just moves size_; the block stays where it is, so
    // pointers from Data() remain good.
    if (bytes > capacity_)
    {
        // Growth is by half, at least 4096 bytes, or the request if that is larger: from 4096,
        // asking for 5000 gives 6144 and asking for 10000 gives 10000.
        size_t grown = capacity_ < 4096 ? 4096 : capacity_ + capacity_ / 2;
        if (grown < bytes)
            grown = bytes;
        void* block = data_ ? KitRealloc(data_, grown, type_) : KitAlloc(grown, type_);
        // The members are still untouched here, so a failed Resize leaves the former size and
        // capacity in place.
        if (!block)
            return false;
        data_ = static_cast<uint8_t*>(block);
        capacity_ = grown;
    }
    size_ = bytes;
    return true;
}

int BytesPerSample(SoundFormat format)
{
    switch (format)
    {
    case kFormatPCM8: return 1;
    case kFormatPCM16: return 2;
    case kFormatPCM24: return 3;
    case kFormatPCM32: return 4;
    case kFormatPCMFloat: return 4;
    // Zero doubles as the mark of a format without fixed-size samples; PcmFormatValid rejects on
    // it before anything divides by a frame size.
    default: return 0;
    }
}

void ToFloat(const void* in, SoundFormat format, size_t samples, float* out)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(in);
    switch (format)
    {
    case kFormatPCM8:
        // Stored 8-bit samples are signed: 0x80 is -128 and gives -1.0, 0x7F gives about 0.992.
        for (size_t i = 0; i < samples; ++i)
            out[i] = static_cast<int8_t>(bytes[i]) * (1.0f / 128.0f);
        break;
    case kFormatPCM16:
        for (size_t i = 0; i < samples; ++i)
        {
            int16_t v;
            // Copied rather than cast, since the input pointer need not be aligned for 16-bit
            // access.
            std::memcpy(&v, bytes + i * 2, 2);
            out[i] = v * (1.0f / 32768.0f);
        }
        break;
    case kFormatPCM24:
        for (size_t i = 0; i < samples; ++i)
        {
            const uint8_t* p = bytes + i * 3;
            // The three bytes, lowest first, go into the top of the word so that the shift back
            // down carries the sign: FF FF FF becomes 0xFFFFFF00, then -1.
            int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                             static_cast<uint32_t>(p[2]) << 24) >> 8;
            out[i] = v * (1.0f / 8388608.0f);
        }
        break;
    case kFormatPCM32:
        for (size_t i = 0; i < samples; ++i)
        {
            int32_t v;
            std::memcpy(&v, bytes + i * 4, 4);
            out[i] = static_cast<float>(v * (1.0 / 2147483648.0));
        }
        break;
    case kFormatPCMFloat:
        std::memcpy(out, in, samples * sizeof(float));
        break;
    default:
        std::memset(out, 0, samples * sizeof(float));
        break;
    }
}

namespace
{
bool SniffAt(const uint8_t* head, size_t size, size_t at, const char* tag)
{
    size_t n = std::strlen(tag);
    return size >= at + n && std::memcmp(head + at, tag, n) == 0;
}

bool SniffModTag(const uint8_t* head, size_t size)
{
    // The tag occupies bytes 1080 to 1083, so a shorter header can't hold it.
    if (size < 1084)
        return false;
    const char* tag = reinterpret_cast<const char*>(head + 1080);
    static const char* const kTags[] = {"M.K.", "M!K!", "M&K!", "FLT4", "FLT8", "4CHN", "6CHN", "8CHN", "OCTA", "CD81"};
    for (const char* known : kTags)
        if (std::memcmp(tag, known, 4) == 0)
            return true;
    // "xxCH" and "xxCN": two digits of channels.
    return tag[0] >= '0' && tag[0] <= '9' && tag[1] >= '0' && tag[1] <= '9' && tag[2] == 'C' &&
           (tag[3] == 'H' || tag[3] == 'N');
}

bool SniffMpegFrame(const uint8_t* head, size_t size)
{
    // Eleven set bits mark the frame start; the fields after them are then checked for reserved
    // values. FF FB 90 passes with version 3, layer 1, bitrate index 9 and rate index 0.
    if (size < 4 || head[0] != 0xFF || (head[1] & 0xE0) != 0xE0)
        return false;
    int version = (head[1] >> 3) & 3, layer = (head[1] >> 1) & 3;
    int bitrate = head[2] >> 4, rate = (head[2] >> 2) & 3;
    return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}
} // namespace

SoundType SniffType(const uint8_t* head, size_t size)
{
    if ((SniffAt(head, size, 0, "RIFF") || SniffAt(head, size, 0, "RIFX") || SniffAt(head, size, 0, "RF64")) &&
        SniffAt(head, size, 8, "WAVE"))
        return kSoundTypeWAV;
    if (SniffAt(head, size, 0, "FORM") && (SniffAt(head, size, 8, "AIFF") || SniffAt(head, size, 8, "AIFC")))
        return kSoundTypeAIFF;
    if (SniffAt(head, size, 0, "OggS"))
        return kSoundTypeOGGVORBIS;
    if (SniffAt(head, size, 0, "Extended Module:"))
        return kSoundTypeXM;
    if (SniffAt(head, size, 0, "IMPM"))
        return kSoundTypeIT;
    if (SniffAt(head, size, 44, "SCRM"))
        return kSoundTypeS3M;
    // The module tag sits deep in the header and the MPEG frame test looks at a few bits, so both
    // follow the signatures at the front.
    if (SniffModTag(head, size))
        return kSoundTypeMOD;
    if (SniffAt(head, size, 0, "ID3") || SniffMpegFrame(head, size))
        return kSoundTypeMPEG;
    return kSoundTypeUnknown;
}

Result OpenDecoder(ByteSource* source, SoundType type, uint32_t mode, int sampleRate, std::unique_ptr<Decoder>* decoder)
{
    if (type == kSoundTypeUnknown)
    {
        // 1084 bytes is just enough for SniffModTag, the test that reaches furthest. A shorter
        // sound passes its real length on, and each test checks it.
        uint8_t head[1084];
        size_t got = source->Read(head, sizeof head);
        // The openers read from the start of the sound, so the sniffed bytes have to be given back
        // first.
        if (!source->Seek(0))
            return kErrFileCouldNotSeek;
        type = SniffType(head, got);
        if (type == kSoundTypeUnknown)
            return kErrFormat;
    }
    switch (type)
    {
    case kSoundTypeWAV:
    case kSoundTypeAIFF:
    case kSoundTypeOGGVORBIS:
        return OpenSndfileDecoder(source, type, decoder);
    case kSoundTypeMPEG:
    case kSoundTypeAudioQueue:
        return OpenMpegDecoder(source, type, mode, decoder);
    case kSoundTypeIT:
    case kSoundTypeMOD:
    case kSoundTypeS3M:
    case kSoundTypeXM:
        return OpenTrackerDecoder(source, type, sampleRate, decoder);
    default:
        // ASF, XMA and anything else: no decoder here.
        return kErrFormat;
    }
}

} // namespace kitsound
} // namespace soundkit
