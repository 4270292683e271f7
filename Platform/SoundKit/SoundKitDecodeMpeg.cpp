// MPEG audio through libmpg123 with our reader in place of its own. Decodes
// to float. The MPEG search mode lets it resync past tags and junk; without
// it the data has to start with a frame (or an ID3 tag). The accurate-time
// mode scans the whole file for its exact length.

#include "Platform/SoundKit/SoundKitDecode.h"

#include <mpg123.h>

#include <cstdio>
#include <mutex>

namespace soundkit
{
namespace kitsound
{
namespace
{
// Adapts a ByteSource to libmpg123 and wraps the resulting handle as a Decoder. Open checks the
// first frame if no search was asked for, sets flags and output formats, attaches MpegRead and
// MpegSeek, and then fixes the output to the format of the first frame. Read and Seek work on that
// handle and need a successful Open before them. The source is borrowed through the handle and has
// to outlive the decoder.
mpg123_ssize_t MpegRead(void* handle, void* out, size_t bytes)
{
    return static_cast<mpg123_ssize_t>(static_cast<ByteSource*>(handle)->Read(out, bytes));
}

// Turns the three whence modes into one absolute position, as ByteSource::Seek takes nothing else,
// and returns that position or -1.
off_t MpegSeek(void* handle, off_t offset, int whence)
{
    ByteSource* source = static_cast<ByteSource*>(handle);
    int64_t base = whence == SEEK_CUR ? static_cast<int64_t>(source->Tell())
                   : whence == SEEK_END ? static_cast<int64_t>(source->Size())
                                        : 0;
    // A size of 0 means unknown, so there is no end to measure from.
    if (whence == SEEK_END && source->Size() == 0)
        return -1;
    int64_t target = base + offset;
    if (target < 0 || !source->Seek(static_cast<uint64_t>(target)))
        return -1;
    return static_cast<off_t>(target);
}

// Without the search the data starts with a frame, after an ID3v2 tag if any.
bool MpegStartsWithFrame(ByteSource* source)
{
    // Reads from the current position, so the source has to stand at its start; the rewind at the
    // end leaves it there again for libmpg123.
    uint8_t head[10] = {};
    size_t got = source->Read(head, sizeof head);
    uint64_t frameAt = 0;
    if (got == sizeof head && head[0] == 'I' && head[1] == 'D' && head[2] == '3')
    {
        // The tag size holds seven bits per byte: 00 00 02 01 is 2 * 128 + 1 = 257. With the
        // 10-byte header the frame is then expected at 267, or at 277 when the flag announces a
        // footer.
        uint64_t tag = (head[6] & 0x7Fu) << 21 | (head[7] & 0x7Fu) << 14 | (head[8] & 0x7Fu) << 7 | (head[9] & 0x7Fu);
        frameAt = 10 + tag + ((head[5] & 0x10) ? 10 : 0);
        got = source->Seek(frameAt) ? source->Read(head, 4) : 0;
    }
    // SniffType also answers MPEG for another "ID3", hence the extra test for a real frame byte.
    bool frame = got >= 4 && SniffType(head, got) == kSoundTypeMPEG && head[0] == 0xFF;
    // The rewind comes first in the expression so that it happens whether or not a frame was
    // found.
    return source->Seek(0) && frame;
}

// Reads that make no progress this many times in a row end the data.
constexpr int kMpegStallLimit = 64;

// Owns the mpg123 handle from Open onward. If Open fails midway, OpenMpegDecoder drops the object
// and the destructor releases the handle.
class MpegDecoder : public Decoder
{
public:
    ~MpegDecoder() override
    {
        if (handle_)
        {
            mpg123_close(handle_);
            mpg123_delete(handle_);
        }
    }

    Result Open(ByteSource* source, SoundType type, uint32_t mode)
    {
        if (!(mode & kModeMPEGSearch) && !MpegStartsWithFrame(source))
            return kErrFormat;
        static std::once_flag once;
        // Decoders may be opened from several threads; the library's set-up runs once for all of
        // them.
        std::call_once(once, [] { mpg123_init(); });
        int error = MPG123_OK;
        handle_ = mpg123_new(nullptr, &error);
        if (!handle_)
            return kErrMemory;
        long flags = MPG123_QUIET | MPG123_FORCE_FLOAT;
        if (!(mode & kModeMPEGSearch))
            flags |= MPG123_NO_RESYNC;
        mpg123_param(handle_, MPG123_ADD_FLAGS, flags, 0);
        // A limit of -1 lets the search for a frame run on without a bound.
        if (mode & kModeMPEGSearch)
            mpg123_param(handle_, MPG123_RESYNC_LIMIT, -1, 0);
        // Clears the library's default formats, then allows float in mono or stereo at each rate
        // it knows, so info.format holds for whatever is opened.
        mpg123_format_none(handle_);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        if (mpg123_replace_reader_handle(handle_, MpegRead, MpegSeek, nullptr) != MPG123_OK ||
            mpg123_open_handle(handle_, source) != MPG123_OK)
            return kErrFormat;
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels < 1 ||
            channels > 2 || encoding != MPG123_ENC_FLOAT_32)
            return kErrFormat;
        // Later frames keep this format.
        mpg123_format_none(handle_);
        mpg123_format(handle_, rate, channels, MPG123_ENC_FLOAT_32);
        // Has to come before mpg123_length, which gives an estimate for a file that was not
        // scanned.
        if (mode & kModeAccurateTime)
            mpg123_scan(handle_);
        off_t length = mpg123_length(handle_);
        info.type = type;
        info.format = kFormatPCMFloat;
        info.channels = channels;
        info.frequency = static_cast<int>(rate);
        // A negative result means the length can't be told, and becomes the 0 that stands for
        // unknown.
        info.lengthFrames = length > 0 ? static_cast<uint64_t>(length) : 0;
        return kOK;
    }

    uint32_t Read(void* out, uint32_t frames, Result* status) override
    {
        size_t frameBytes = sizeof(float) * static_cast<size_t>(info.channels);
        size_t wanted = frames * frameBytes, filled = 0;
        int stalls = 0;
        *status = kOK;
        while (filled < wanted)
        {
            size_t done = 0;
            int result = mpg123_read(handle_, static_cast<unsigned char*>(out) + filled, wanted - filled, &done);
            // Counted before the result is examined, because a call that ends the data or
            // announces a format can still have delivered bytes.
            filled += done;
            if (result == MPG123_NEW_FORMAT)
            {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(handle_, &rate, &channels, &encoding);
                // The caller sizes its buffers by info, so a stream that changes rate or channels
                // ends here. An announcement of the same format, as may come with the first frame,
                // is passed over.
                if (rate != info.frequency || channels != info.channels)
                {
                    *status = kErrFileEOF;
                    break;
                }
                continue;
            }
            if (result != MPG123_OK)
            {
                *status = kErrFileEOF;
                break;
            }
            // Any decoded bytes reset the count, so just an unbroken run of 64 empty reads ends
            // the loop.
            stalls = done ? 0 : stalls + 1;
            if (stalls >= kMpegStallLimit)
            {
                *status = kErrFileEOF;
                break;
            }
        }
        // Frames decoded before an end are still returned, together with the end status.
        return static_cast<uint32_t>(filled / frameBytes);
    }

    Result Seek(uint64_t frame) override
    {
        return mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET) < 0 ? kErrFileCouldNotSeek : kOK;
    }

private:
    mpg123_handle* handle_ = nullptr;
};
} // namespace

Result OpenMpegDecoder(ByteSource* source, SoundType type, uint32_t mode, std::unique_ptr<Decoder>* decoder)
{
    auto mpeg = std::make_unique<MpegDecoder>();
    Result result = mpeg->Open(source, type, mode);
    if (result != kOK)
        return result;
    *decoder = std::move(mpeg);
    return kOK;
}

} // namespace kitsound
} // namespace soundkit
