// Tracker modules (IT, MOD, S3M, XM) through libxmp, loaded from memory and
// rendered to 16-bit stereo at the system's rate, played once.

#include "Platform/SoundKit/SoundKitDecode.h"

#include <xmp.h>

#include <cstring>

namespace soundkit
{
namespace kitsound
{
namespace
{
// Modules are small; anything above this is not one.
constexpr uint64_t kMaxModuleBytes = 64ull << 20;
// A module that never ends (or claims hours) stops here.
constexpr uint64_t kMaxTrackerSeconds = 600;

// Loads a whole module into bytes_, then plays it on demand. RenderFrame has libxmp render one
// player frame into pending_, and Read copies from there until the caller's request is met, so the
// two block sizes need not agree. Start puts the playback state back to the beginning and is
// shared by Open and Seek. rendered_ and emptyFrames_ bound how long a module can run.
class TrackerDecoder : public Decoder
{
public:
    explicit TrackerDecoder(int rate) : rate_(rate), bytes_(kMemoryStreamFile) {}
    ~TrackerDecoder() override
    {
        // Undone in the reverse order of Open; the flags tell how far it got, so a failure midway
        // releases just what exists.
        if (context_)
        {
            if (started_)
                xmp_end_player(context_);
            if (loaded_)
                xmp_release_module(context_);
            xmp_free_context(context_);
        }
    }

    Result Open(ByteSource* source, SoundType type)
    {
        // The whole module first: libxmp loads from memory.
        size_t size = 0;
        for (;;)
        {
            // Checked before growing, so the buffer never passes the limit. A module of exactly 64
            // MiB is refused too, since its last full block leads to another round.
            if (size + 65536 > kMaxModuleBytes)
                return kErrFormat;
            if (!bytes_.Resize(size + 65536))
                return kErrMemory;
            // Each block is read straight behind the previous ones; Resize keeps those. A short
            // block ends the module, and size, not bytes_.Size(), is its true length.
            size_t got = source->Read(bytes_.Data() + size, 65536);
            size += got;
            if (got < 65536)
                break;
        }
        if (size == 0)
            return kErrFormat;
        context_ = xmp_create_context();
        if (!context_)
            return kErrMemory;
        if (xmp_load_module_from_memory(context_, bytes_.Data(), static_cast<long>(size)) != 0)
            return kErrFormat;
        loaded_ = true;
        if (!Start())
            return kErrFormat;
        // The total time is available once the player has started, before any frame is played.
        xmp_frame_info frame;
        xmp_get_frame_info(context_, &frame);
        uint64_t ms = frame.total_time > 0 ? static_cast<uint64_t>(frame.total_time) : 0;
        if (ms > kMaxTrackerSeconds * 1000)
            ms = kMaxTrackerSeconds * 1000;
        info.type = type;
        info.format = kFormatPCM16;
        info.channels = 2;
        info.frequency = rate_;
        // 125500 ms at 44100 Hz is 5534550 frames. The time has millisecond steps, so the length
        // may differ slightly from what is rendered.
        info.lengthFrames = ms * static_cast<uint64_t>(rate_) / 1000;
        return kOK;
    }

    uint32_t Read(void* out, uint32_t frames, Result* status) override
    {
        uint8_t* dst = static_cast<uint8_t*>(out);
        uint32_t written = 0;
        *status = kOK;
        while (written < frames)
        {
            // Renders more when the last block is used up, then loops to test again, as a rendered
            // frame may be empty.
            if (pendingAt_ >= pending_.Size())
            {
                if (ended_ || !RenderFrame())
                {
                    // Remembered so that later reads don't play on past the end; Start clears it.
                    ended_ = true;
                    *status = kErrFileEOF;
                    break;
                }
                continue;
            }
            // Four bytes are one 16-bit stereo frame. RenderFrame stores multiples of 4, so no
            // remainder can stall the loop.
            size_t available = (pending_.Size() - pendingAt_) / 4;
            size_t take = frames - written < available ? frames - written : available;
            std::memcpy(dst + written * 4, pending_.Data() + pendingAt_, take * 4);
            pendingAt_ += take * 4;
            written += static_cast<uint32_t>(take);
        }
        return written;
    }

    Result Seek(uint64_t frame) override
    {
        // Every seek restarts the player, which also drops rendered samples from the old position
        // and clears ended_.
        if (started_)
            xmp_end_player(context_);
        started_ = false;
        if (!Start())
            return kErrFileCouldNotSeek;
        if (frame > 0)
        {
            // libxmp seeks by milliseconds, rounded down: frame 66150 at 44100 Hz is 1500 ms.
            uint64_t ms = frame * 1000 / static_cast<uint64_t>(rate_);
            xmp_seek_time(context_, static_cast<int>(ms > INT32_MAX ? INT32_MAX : ms));
        }
        // Set after Start, which zeroes it, so the time limit keeps counting from the beginning of
        // the module.
        rendered_ = frame;
        return kOK;
    }

private:
    bool Start()
    {
        started_ = xmp_start_player(context_, rate_, 0) == 0;
        pending_.Resize(0);
        pendingAt_ = 0;
        ended_ = false;
        rendered_ = 0;
        return started_;
    }

    bool RenderFrame()
    {
        // The limit is in frames: 600 seconds at 44100 Hz are 26460000.
        if (rendered_ >= kMaxTrackerSeconds * static_cast<uint64_t>(rate_) || xmp_play_frame(context_) != 0)
            return false;
        xmp_frame_info frame;
        xmp_get_frame_info(context_, &frame);
        // A loop count above 0 means the module has begun again; that frame is discarded, so it
        // plays once.
        if (frame.loop_count > 0 || frame.buffer_size < 0)
            return false;
        size_t bytes = static_cast<size_t>(frame.buffer_size) & ~static_cast<size_t>(3);
        // Frames with samples reset the count. More than 1000 empty ones in a row end the module,
        // or Read could spin without ever filling its buffer.
        emptyFrames_ = bytes ? 0 : emptyFrames_ + 1;
        if (emptyFrames_ > 1000)
            return false;
        if (!pending_.Resize(bytes))
            return false;
        std::memcpy(pending_.Data(), frame.buffer, bytes);
        pendingAt_ = 0;
        // Counts frames when they are rendered, not when the caller takes them, so it can run
        // ahead of Read by up to one block.
        rendered_ += bytes / 4;
        return true;
    }

    int rate_;
    KitBuffer bytes_;
    KitBuffer pending_{kMemoryStreamDecode};
    size_t pendingAt_ = 0;
    xmp_context context_ = nullptr;
    bool loaded_ = false;
    bool started_ = false;
    bool ended_ = false;
    uint64_t rendered_ = 0;
    int emptyFrames_ = 0;
};
} // namespace

Result OpenTrackerDecoder(ByteSource* source, SoundType type, int sampleRate, std::unique_ptr<Decoder>* decoder)
{
    // A rate outside the range is replaced, not refused: 96000 gives 44100. The rate in use is in
    // info.frequency, which callers should go by.
    if (sampleRate < 8000 || sampleRate > 48000)
        sampleRate = 44100; // the range libxmp renders at
    auto tracker = std::make_unique<TrackerDecoder>(sampleRate);
    Result result = tracker->Open(source, type);
    if (result != kOK)
        return result;
    *decoder = std::move(tracker);
    return kOK;
}

} // namespace kitsound
} // namespace soundkit
