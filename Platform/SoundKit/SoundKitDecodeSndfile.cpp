// WAV, AIFF and Ogg Vorbis through libsndfile's virtual I/O. Integer files
// keep their width (8, 16, 24, 32 bits); Ogg and float files decode to float.

#include "Platform/SoundKit/SoundKitDecode.h"

#include <sndfile.h>

#include <cstdio>
#include <vector>

namespace soundkit
{
namespace kitsound
{
namespace
{
// Lets libsndfile read through a ByteSource and hands its samples out in a packed form close to
// what the file stores. The Sf functions are the library's view of the source. Open uses them to
// parse the file, checks the container against the expected type and picks the output format,
// which then decides the libsndfile call that Read makes. Narrow formats pass through scratch
// arrays because the library has no 8-bit or packed 24-bit calls for converted samples. The source
// is borrowed for as long as the file is open.
sf_count_t SfLength(void* user)
{
    return static_cast<sf_count_t>(static_cast<ByteSource*>(user)->Size());
}

// Works out an absolute position from the whence mode; a target before the start fails with -1,
// without touching the source.
sf_count_t SfSeek(sf_count_t offset, int whence, void* user)
{
    ByteSource* source = static_cast<ByteSource*>(user);
    int64_t base = whence == SEEK_CUR ? static_cast<int64_t>(source->Tell())
                   : whence == SEEK_END ? static_cast<int64_t>(source->Size())
                                        : 0;
    int64_t target = base + offset;
    if (target < 0 || !source->Seek(static_cast<uint64_t>(target)))
        return -1;
    return target;
}

sf_count_t SfRead(void* out, sf_count_t count, void* user)
{
    // A count that is not positive must not reach the cast, where it would turn into a huge size.
    return count <= 0 ? 0 : static_cast<sf_count_t>(static_cast<ByteSource*>(user)->Read(out, static_cast<size_t>(count)));
}

sf_count_t SfWrite(const void*, sf_count_t, void*)
{
    // Fills the write slot of the callback table; the file is opened for reading, so there is
    // nothing to write.
    return 0;
}

sf_count_t SfTell(void* user)
{
    return static_cast<sf_count_t>(static_cast<ByteSource*>(user)->Tell());
}

// Holds the library's finding against the sniffed or requested type. WAV covers three major
// formats, since libsndfile reports the extensible and the 64-bit variants separately.
bool ContainerMatches(int major, SoundType type)
{
    switch (type)
    {
    case kSoundTypeWAV: return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
    case kSoundTypeAIFF: return major == SF_FORMAT_AIFF;
    case kSoundTypeOGGVORBIS: return major == SF_FORMAT_OGG;
    default: return false;
    }
}

SoundFormat StoredFormat(int subtype)
{
    switch (subtype)
    {
    case SF_FORMAT_PCM_S8:
    // Unsigned 8-bit files count as signed here, because Read takes the samples through
    // libsndfile, which centres them on zero.
    case SF_FORMAT_PCM_U8: return kFormatPCM8;
    case SF_FORMAT_PCM_24: return kFormatPCM24;
    case SF_FORMAT_PCM_32: return kFormatPCM32;
    case SF_FORMAT_FLOAT:
    // Doubles are reduced to float, the widest floating format the kit's decoders hand out.
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS: return kFormatPCMFloat;
    default: return kFormatPCM16; // 16-bit and the companded and ADPCM codecs
    }
}

// Owns the SNDFILE. The destructor also closes it when Open fails after the library accepted the
// file.
class SndfileDecoder : public Decoder
{
public:
    ~SndfileDecoder() override
    {
        if (file_)
            sf_close(file_);
    }

    Result Open(ByteSource* source, SoundType type)
    {
        SF_VIRTUAL_IO io = {SfLength, SfSeek, SfRead, SfWrite, SfTell};
        // Zeroed because libsndfile expects the format field to be 0 when it is to detect the
        // format itself.
        SF_INFO sfInfo = {};
        file_ = sf_open_virtual(&io, SFM_READ, &sfInfo, source);
        if (!file_)
            return kErrFormat;
        // The limits on channels and rate keep the frame sizes that Read computes small.
        if (!ContainerMatches(sfInfo.format & SF_FORMAT_TYPEMASK, type) || sfInfo.channels < 1 ||
            sfInfo.channels > kMaxChannels || sfInfo.samplerate < 1 || sfInfo.samplerate > kMaxFrequency)
            return kErrFormat;
        info.type = type;
        // The type mask above picks the container; this one picks the sample encoding inside it.
        info.format = StoredFormat(sfInfo.format & SF_FORMAT_SUBMASK);
        info.channels = sfInfo.channels;
        info.frequency = sfInfo.samplerate;
        // SF_COUNT_MAX is the library's way to say the length is not known, which info expresses
        // as 0.
        info.lengthFrames = sfInfo.frames > 0 && sfInfo.frames < SF_COUNT_MAX ? static_cast<uint64_t>(sfInfo.frames) : 0;
        seekable_ = sfInfo.seekable != 0;
        return kOK;
    }

    uint32_t Read(void* out, uint32_t frames, Result* status) override
    {
        sf_count_t got = 0;
        size_t samples = static_cast<size_t>(frames) * info.channels;
        switch (info.format)
        {
        case kFormatPCM8:
        {
            // libsndfile scales 8-bit samples up to 16, so the high byte is the stored value: 127
            // arrives as 32512, and 32512 >> 8 is 127 again.
            scratch16_.resize(samples);
            got = sf_readf_short(file_, scratch16_.data(), frames);
            int8_t* bytes = static_cast<int8_t*>(out);
            for (sf_count_t i = 0; i < got * info.channels; ++i)
                bytes[i] = static_cast<int8_t>(scratch16_[i] >> 8);
            break;
        }
        case kFormatPCM16:
            got = sf_readf_short(file_, static_cast<short*>(out), frames);
            break;
        case kFormatPCM24:
        {
            // 24-bit samples arrive in the upper bits of an int. 0x123456 comes as 0x12345600, is
            // shifted down, and is written as 56 34 12, the byte order ToFloat reads.
            scratch32_.resize(samples);
            got = sf_readf_int(file_, scratch32_.data(), frames);
            uint8_t* bytes = static_cast<uint8_t*>(out);
            for (sf_count_t i = 0; i < got * info.channels; ++i)
            {
                // Unsigned, so the shift fills with zeros; the sign is already in the third byte
                // and the fourth is dropped.
                uint32_t v = static_cast<uint32_t>(scratch32_[i]) >> 8;
                bytes[i * 3] = static_cast<uint8_t>(v);
                bytes[i * 3 + 1] = static_cast<uint8_t>(v >> 8);
                bytes[i * 3 + 2] = static_cast<uint8_t>(v >> 16);
            }
            break;
        }
        case kFormatPCM32:
            got = sf_readf_int(file_, static_cast<int*>(out), frames);
            break;
        default:
            got = sf_readf_float(file_, static_cast<float*>(out), frames);
            break;
        }
        if (got < 0)
            got = 0;
        *status = got < static_cast<sf_count_t>(frames) ? kErrFileEOF : kOK;
        return static_cast<uint32_t>(got);
    }

    Result Seek(uint64_t frame) override
    {
        // The flag spares the library a seek it has already said the source can't do.
        if (!seekable_ || sf_seek(file_, static_cast<sf_count_t>(frame), SEEK_SET) < 0)
            return kErrFileCouldNotSeek;
        return kOK;
    }

private:
    SNDFILE* file_ = nullptr;
    bool seekable_ = false;
    // Kept between calls so that repeated reads of the same size don't allocate anew.
    std::vector<short> scratch16_;
    std::vector<int> scratch32_;
};
} // namespace

Result OpenSndfileDecoder(ByteSource* source, SoundType type, std::unique_ptr<Decoder>* decoder)
{
    auto sndfile = std::make_unique<SndfileDecoder>();
    Result result = sndfile->Open(source, type);
    if (result != kOK)
        return result;
    *decoder = std::move(sndfile);
    return kOK;
}

} // namespace kitsound
} // namespace soundkit
