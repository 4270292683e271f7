// PCM without a container: raw bytes of a stated format, and the caller's
// PCM reader.

#include "Platform/SoundKit/SoundKitDecode.h"

#include <cstring>

namespace soundkit
{
namespace kitsound
{
namespace
{
// Serves PCM that brings no header, so that format, channels and rate come from the caller and are
// checked before a decoder exists. RawDecoder takes its place from the ByteSource and keeps none
// of its own; UserDecoder has no source and counts frames in position_ while the callback supplies
// the data. Both turn a byte length into whole frames when opened, with 0 for an unknown or
// endless length. Source and sound are borrowed and have to outlive their decoders.
bool PcmFormatValid(SoundFormat format, int channels, int frequency)
{
    return BytesPerSample(format) > 0 && channels >= 1 && channels <= kMaxChannels && frequency > 0 &&
           frequency <= kMaxFrequency;
}

class RawDecoder : public Decoder
{
public:
    explicit RawDecoder(ByteSource* source) : source_(source) {}

    uint32_t Read(void* out, uint32_t frames, Result* status) override
    {
        // Never zero, since OpenRawDecoder refuses formats without a sample size and channel
        // counts below 1; the divisions below depend on it.
        size_t frameBytes = static_cast<size_t>(BytesPerSample(info.format)) * info.channels;
        uint64_t position = source_->Tell();
        uint64_t wanted = static_cast<uint64_t>(frames) * frameBytes;
        uint64_t end = info.lengthFrames * frameBytes;
        // Keeps the read inside the whole frames of a known length. With 100 frames of 4 bytes and
        // the position at 360, a request for 20 frames is cut from 80 bytes to 40.
        if (info.lengthFrames && position + wanted > end)
            wanted = end > position ? end - position : 0;
        size_t got = wanted ? source_->Read(out, static_cast<size_t>(wanted)) : 0;
        uint32_t whole = static_cast<uint32_t>(got / frameBytes);
        // A partial frame waits for its rest.
        if (got % frameBytes)
            source_->Seek(position + whole * frameBytes);
        // With a known length the position decides; otherwise a short read is taken as the end.
        // The position is read after the step back over a partial frame.
        bool atEnd = info.lengthFrames ? source_->Tell() >= end : got < wanted;
        *status = (atEnd || whole == 0) ? kErrFileEOF : kOK;
        return whole;
    }

    Result Seek(uint64_t frame) override
    {
        size_t frameBytes = static_cast<size_t>(BytesPerSample(info.format)) * info.channels;
        // Frames become bytes here; ByteSource positions already count from the start of the
        // sound.
        return source_->Seek(frame * frameBytes) ? kOK : kErrFileCouldNotSeek;
    }

private:
    ByteSource* source_;
};

// Asks the reader for at most this much at a time.
constexpr uint32_t kUserReadBytes = 16384;

// Pulls PCM from the caller's callback. While a length is known position_ never exceeds it,
// because Read caps its count and Seek its target; the subtraction that yields the frames left
// relies on this.
class UserDecoder : public Decoder
{
public:
    UserDecoder(Sound* sound, PCMReadCallback read, PCMSetPositionCallback setPosition)
        : sound_(sound), read_(read), setPosition_(setPosition)
    {
    }

    uint32_t Read(void* out, uint32_t frames, Result* status) override
    {
        uint32_t frameBytes = static_cast<uint32_t>(BytesPerSample(info.format)) * info.channels;
        // An endless stream gets the largest value, so the cap below has no effect on it.
        uint64_t left = info.lengthFrames ? info.lengthFrames - position_ : UINT64_MAX;
        if (left == 0)
        {
            *status = kErrFileEOF;
            return 0;
        }
        uint32_t count = frames;
        // For 16-bit stereo, 4 bytes a frame, this allows 4096 frames a call. A caller may
        // therefore get fewer frames than it asked for with kOK, and should call again.
        if (count > kUserReadBytes / frameBytes)
            count = kUserReadBytes / frameBytes;
        if (count > left)
            count = static_cast<uint32_t>(left);
        if (count == 0)
            count = 1;
        // The reader may leave parts unwritten: they read as silence.
        std::memset(out, 0, static_cast<size_t>(count) * frameBytes);
        Result result = read_(sound_, out, count * frameBytes);
        // position_ stays where it was, so the same frames are asked for next time.
        if (result == kErrNotReady)
        {
            *status = kErrNotReady;
            return 0;
        }
        if (result != kOK)
        {
            *status = kErrFileEOF;
            return 0;
        }
        // Advances by the full request: the callback reports no byte count, and what it left
        // unwritten counts as silence.
        position_ += count;
        *status = (info.lengthFrames && position_ >= info.lengthFrames) ? kErrFileEOF : kOK;
        return count;
    }

    Result Seek(uint64_t frame) override
    {
        if (info.lengthFrames && frame > info.lengthFrames)
            frame = info.lengthFrames;
        // Comes before the callback check, so a reader that can't seek still accepts a seek to
        // where it already is, such as frame 0 before the first read.
        if (frame == position_)
            return kOK;
        // The callback takes a 32-bit position; a larger frame would be cut short by the cast
        // below.
        if (!setPosition_ || frame > UINT32_MAX)
            return kErrFileCouldNotSeek;
        if (setPosition_(sound_, 0, static_cast<uint32_t>(frame), kTimeUnitPCM) != kOK)
            return kErrFileCouldNotSeek;
        // Moves after the callback has agreed, which keeps the count in step with the reader when
        // a seek fails.
        position_ = frame;
        return kOK;
    }

private:
    Sound* sound_;
    PCMReadCallback read_;
    PCMSetPositionCallback setPosition_;
    uint64_t position_ = 0;
};
} // namespace

Result OpenRawDecoder(ByteSource* source, SoundFormat format, int channels, int frequency, std::unique_ptr<Decoder>* decoder)
{
    if (!PcmFormatValid(format, channels, frequency))
        return kErrInvalidParam;
    auto raw = std::make_unique<RawDecoder>(source);
    raw->info.type = kSoundTypeRAW;
    raw->info.format = format;
    raw->info.channels = channels;
    raw->info.frequency = frequency;
    // Rounds down to whole frames: 1003 bytes of 16-bit stereo make 250 frames, and the last 3
    // bytes are never handed out.
    raw->info.lengthFrames = source->Size() / (static_cast<uint64_t>(BytesPerSample(format)) * channels);
    // Data that holds less than one frame is refused, as its length of 0 would otherwise read as
    // unknown.
    if (source->Size() && raw->info.lengthFrames == 0)
        return kErrFormat;
    *decoder = std::move(raw);
    return kOK;
}

Result OpenUserDecoder(Sound* sound, const CreateSoundExInfo& exinfo, std::unique_ptr<Decoder>* decoder)
{
    if (!exinfo.pcmReadCallback || !PcmFormatValid(exinfo.format, exinfo.numChannels, exinfo.defaultFrequency))
        return kErrInvalidParam;
    auto user = std::make_unique<UserDecoder>(sound, exinfo.pcmReadCallback, exinfo.pcmSetPosCallback);
    user->info.type = kSoundTypeUnknown;
    user->info.format = exinfo.format;
    user->info.channels = exinfo.numChannels;
    user->info.frequency = exinfo.defaultFrequency;
    // exinfo.length is in bytes; 176400 bytes of 16-bit stereo are 44100 frames.
    user->info.lengthFrames = exinfo.length / (static_cast<uint64_t>(BytesPerSample(exinfo.format)) * exinfo.numChannels);
    *decoder = std::move(user);
    return kOK;
}

} // namespace kitsound
} // namespace soundkit
