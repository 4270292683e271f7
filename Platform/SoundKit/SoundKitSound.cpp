// Sounds: creation from every kind of source, samples decoded at creation,
// streams decoded ahead on the stream thread, and the Sound calls.

#include "Platform/SoundKit/SoundKitSound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace soundkit
{
namespace kitsound
{
namespace
{
// A stream's default ring, in frames, and the most it decodes in one go.
constexpr uint32_t kDefaultStreamFrames = 16384;
// StartStream raises any smaller requested decodeBufferSize to this.
constexpr uint32_t kMinStreamFrames = 256;
constexpr uint32_t kStreamChunkFrames = 1024;
constexpr uint32_t kStreamHeadFrames = 4096;
// The header part of callback data read before a stream opens, and how far
// the stream keeps ahead of its decoder in them (more than an Ogg page).
constexpr uint64_t kCallbackHeaderBytes = 65536;
constexpr uint64_t kCallbackAheadBytes = 131072;
constexpr uint32_t kSampleChunkFrames = 16384;

// Steps down from the public handle through KitSound to the implementation. The casts are
// unchecked, so they hold only for handles that really are SoundObjects, as those from
// CreateKitSound are.
SoundObject* AsObject(Sound* sound)
{
    return static_cast<SoundObject*>(static_cast<KitSound*>(sound));
}

bool KitsoundIsTracker(SoundType type)
{
    return type == kSoundTypeIT || type == kSoundTypeMOD || type == kSoundTypeS3M || type == kSoundTypeXM;
}

// Clamps where a plain cast would wrap: 5,000,000,000 becomes 4,294,967,295, not 705,032,704.
uint32_t Saturate32(uint64_t value)
{
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}
} // namespace

SoundObject::SoundObject() = default;
SoundObject::~SoundObject() = default;

// Sets source_ to a memory, callback or file source, tried in that order: a memory flag wins over
// userOpen, and only without both is nameOrData a path. It reads mode and stream_, so Create must
// set them first.
Result SoundObject::OpenSource(const char* nameOrData, CreateSoundExInfo* exinfo)
{
    uint64_t offset = exinfo ? exinfo->fileOffset : 0;
    uint64_t length = exinfo ? exinfo->length : 0;
    if (mode & (kModeOpenMemory | kModeOpenMemoryPoint))
    {
        // Here length counts from the start of the block, not from the offset: length 1000 with
        // offset 200 gives 800 bytes starting at byte 200. An offset at or past the length is
        // refused, so the subtraction below cannot wrap.
        if (!nameOrData || !exinfo || exinfo->length == 0 || offset >= length)
            return kErrInvalidParam;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(nameOrData) + offset;
        uint64_t size = length - offset;
        // A stream keeps reading later: it copies unless told the bytes stay.
        if (stream_ && !(mode & kModeOpenMemoryPoint))
        {
            if (!ownedBytes_.Resize(size))
                return kErrMemory;
            std::memcpy(ownedBytes_.Data(), bytes, size);
            bytes = ownedBytes_.Data();
        }
        source_ = std::make_unique<MemorySource>(bytes, size);
        return kOK;
    }
    if (exinfo && exinfo->userOpen)
    {
        auto callbacks = std::make_unique<CallbackSource>();
        Result result = callbacks->Open(nameOrData, (mode & kModeUnicode) != 0, *exinfo);
        if (result != kOK)
            return result;
        // A sample needs everything now; a stream its header, and a module
        // all of itself (the tracker library loads from memory).
        result = callbacks->Fetch(stream_ ? kCallbackHeaderBytes : UINT64_MAX);
        // A stream may go on with a header that is only partly there, as long as some bytes were
        // kept. Those are enough to tell whether this is a module, which needs the full fetch.
        if (stream_ && (result == kOK || result == kErrNotReady) && callbacks->Kept() > 0)
        {
            SoundType type = exinfo->suggestedSoundType;
            if (type == kSoundTypeUnknown)
            {
                uint8_t head[1084];
                size_t got = callbacks->Read(head, sizeof head);
                // Sniffing moved the read position; the decoder must start from byte 0.
                callbacks->Seek(0);
                type = SniffType(head, got);
            }
            if (KitsoundIsTracker(type))
            {
                result = callbacks->Fetch(UINT64_MAX);
                if (result == kErrNotReady)
                    return kErrNotReady;
            }
        }
        // Not ready is fatal for a sample, which needs all its data now, and for a stream that has
        // no bytes yet. A stream with some bytes goes on, and DataAhead fetches the rest during
        // playback.
        if (result == kErrNotReady && (!stream_ || callbacks->Kept() == 0))
            return kErrNotReady;
        if (result != kOK && result != kErrNotReady)
            return result;
        // callbacks_ is a plain pointer to the object source_ is about to own. It is taken before
        // the move empties the unique_ptr, and it must be cleared whenever source_ is reset.
        callbacks_ = callbacks.get();
        source_ = std::move(callbacks);
        return kOK;
    }
    if (!nameOrData)
        return kErrInvalidParam;
    std::string path = (mode & kModeUnicode) ? Utf16ToUtf8(nameOrData) : std::string(nameOrData);
    if (path.empty())
        return kErrFileNotFound;
    auto file = std::make_unique<FileSource>();
    Result result = file->Open(path, offset, length);
    if (result != kOK)
        return result;
    source_ = std::move(file);
    return kOK;
}

// Records the mode, opens a source and a decoder on it, then either decodes everything (sample) or
// only sets up buffers (stream). A user decoder has no source_ of its own. Other decoders are
// given a raw pointer to source_, so source_ has to outlive decoder_. On failure the half-built
// object is left for the caller to Destroy.
Result SoundObject::Create(const char* nameOrData, uint32_t createMode, CreateSoundExInfo* exinfo)
{
    mode = createMode;
    if ((mode & kModeCreateStream) && (mode & kModeCreateSample))
        return kErrInvalidParam;
    stream_ = (mode & kModeCreateStream) != 0;
    if (exinfo)
        userData.store(exinfo->userData);
    int rate = owner ? SystemSampleRate(owner) : 44100;
    Result result;
    if (mode & kModeOpenUser)
    {
        if (!exinfo)
            return kErrInvalidParam;
        result = OpenUserDecoder(this, *exinfo, &decoder_);
        if (result == kOK && !stream_ && decoder_->info.lengthFrames == 0)
            result = kErrInvalidParam; // a sample needs its length
    }
    else
    {
        result = OpenSource(nameOrData, exinfo);
        if (result != kOK)
            return result;
        sourceBytes_ = source_->Size();
        if (mode & kModeOpenRaw)
        {
            if (!exinfo)
                return kErrInvalidParam;
            result = OpenRawDecoder(source_.get(), exinfo->format, exinfo->numChannels, exinfo->defaultFrequency, &decoder_);
        }
        else
            result = OpenDecoder(source_.get(), exinfo ? exinfo->suggestedSoundType : kSoundTypeUnknown, mode, rate,
                                 &decoder_);
    }
    if (result != kOK)
        return result;
    format_ = decoder_->info;
    // A positive caller frequency replaces the decoder's own. It also changes the length reported
    // in milliseconds, since GetLength divides by it.
    frequency_ = exinfo && exinfo->defaultFrequency > 0 ? exinfo->defaultFrequency : format_.frequency;
    return stream_ ? StartStream(exinfo) : DecodeSample();
}

// Reads until the end of the data, growing the buffer by one chunk ahead of each read and trimming
// it at the end. The decoder's own length is not relied on: the frames actually decoded are
// counted and stored.
Result SoundObject::DecodeSample()
{
    size_t frameBytes = FrameBytes();
    uint64_t frames = 0;
    int idle = 0;
    for (;;)
    {
        // Room for what is decoded so far plus one full chunk, so the limit is tested before the
        // memory is asked for. With 4-byte frames the first pass needs 16384 * 4 = 65,536 bytes.
        uint64_t bytes = (frames + kSampleChunkFrames) * frameBytes;
        if (bytes > kMaxSampleBytes)
            return kErrMemory;
        if (!sample_.Resize(static_cast<size_t>(bytes)))
            return kErrMemory;
        Result status = kOK;
        uint32_t got = decoder_->Read(sample_.Data() + frames * frameBytes, kSampleChunkFrames, &status);
        frames += got;
        if (status == kErrFileEOF)
            break;
        if (status == kErrNotReady)
            return kErrNotReady; // a sample cannot wait for its reader
        // Counts empty reads in a row and starts over when frames arrive. The 17th gives up, so a
        // decoder that never reports its end cannot loop forever; what was decoded until then is
        // kept.
        idle = got ? 0 : idle + 1;
        if (idle > 16)
            break;
    }
    if (frames == 0)
        return kErrFormat; // no audio in it
    sample_.Resize(static_cast<size_t>(frames * frameBytes));
    sampleFrames_ = frames;
    format_.lengthFrames = frames;
    // The sample holds everything: the decoder and its bytes go.
    decoder_.reset();
    // Cleared with the source it points into. The decoder went first because it was opened on that
    // source.
    callbacks_ = nullptr;
    source_.reset();
    return kOK;
}

// Only sizes and allocates the buffers; decoding starts with FillAhead. By default the ring holds
// 16384 frames, the chunk 1024 and the head 4096. A request for 100 frames gives a ring of 256, a
// chunk of 256 and a head of 128.
Result SoundObject::StartStream(const CreateSoundExInfo* exinfo)
{
    uint32_t frames = exinfo && exinfo->decodeBufferSize ? exinfo->decodeBufferSize : kDefaultStreamFrames;
    ringFrames_ = std::max(frames, kMinStreamFrames);
    // The chunk must not exceed the ring: FillAhead decodes only when a whole chunk fits, which
    // would then never happen.
    chunkFrames_ = std::min(kStreamChunkFrames, ringFrames_);
    // At most half the ring, so SeekStream can copy the whole head in and still leave room for the
    // decoder to follow on.
    headFrames_ = std::min(kStreamHeadFrames, ringFrames_ / 2);
    size_t frameBytes = FrameBytes();
    if (!ring_.Resize(static_cast<size_t>(ringFrames_) * format_.channels * sizeof(float)) ||
        !chunk_.Resize(chunkFrames_ * frameBytes) ||
        !chunkFloat_.Resize(static_cast<size_t>(chunkFrames_) * format_.channels * sizeof(float)) ||
        !head_.Resize(static_cast<size_t>(headFrames_) * format_.channels * sizeof(float)))
        return kErrMemory;
    return kOK;
}

// Tells whether the decoder can read now without running into missing callback data. The source
// must hold 131,072 bytes past the current position or be complete: at byte 10,000 that means
// 141,072 bytes kept. Fetch's result is dropped because Complete and Kept give the answer. Memory
// and file sources always pass.
bool SoundObject::DataAhead()
{
    if (!callbacks_)
        return true;
    uint64_t upTo = callbacks_->Tell() + kCallbackAheadBytes;
    Result result = callbacks_->Fetch(upTo);
    (void)result;
    return callbacks_->Complete() || callbacks_->Kept() >= upTo;
}

// Carries out on the decoding side what SeekStream asked for; FillAhead calls it with decodeLock_
// held. A pending seek is handled before a pending resume, and -1 means no request. The decoder
// moves before ringLock_ is taken, so a slow seek does not keep the voice from the ring.
void SoundObject::TakeSeeks()
{
    int64_t seek = pendingSeek_.load();
    if (seek >= 0)
    {
        bool moved = decoder_->Seek(static_cast<uint64_t>(seek)) == kOK;
        std::lock_guard<std::mutex> ring(ringLock_);
        // Applied only while still asked for: the voice may have moved again.
        if (pendingSeek_.compare_exchange_strong(seek, -1) && moved)
        {
            ringRead_ = ringCount_ = 0;
            cursor_ = static_cast<uint64_t>(seek);
            decoderEnded_ = false;
        }
        if (moved)
            decodedFrame_ = static_cast<uint64_t>(seek);
        return;
    }
    // A resume follows a jump to the start, where SeekStream has already put the head in the ring.
    // Only the decoder moves, to the frame after the head; clearing the ring here would throw away
    // audio about to play.
    int64_t resume = pendingResume_.load();
    if (resume >= 0)
    {
        bool moved = decoder_->Seek(static_cast<uint64_t>(resume)) == kOK;
        std::lock_guard<std::mutex> ring(ringLock_);
        if (moved)
            decodedFrame_ = static_cast<uint64_t>(resume);
        if (pendingResume_.compare_exchange_strong(resume, -1) && !moved)
            decoderEnded_ = true; // the head plays, then the stream ends
    }
}

// Tops up the ring until less than a chunk of room is left, the stream ends, callback data runs
// short or a read fails. decodeLock_ is held throughout, but ringLock_ only for short steps and
// not while decoding, since ReadStream gives up when it finds that lock taken.
void SoundObject::FillAhead()
{
    if (!stream_ || !decoder_)
        return;
    std::lock_guard<std::mutex> decoding(decodeLock_);
    const int channels = format_.channels;
    for (int rounds = 0; rounds < 4096; ++rounds)
    {
        TakeSeeks();
        uint32_t space;
        {
            std::lock_guard<std::mutex> ring(ringLock_);
            if (decoderEnded_)
                return;
            space = ringFrames_ - ringCount_;
        }
        if (space < chunkFrames_ || !DataAhead())
            return;
        Result status = kOK;
        // The chunk's first frame, noted before decodedFrame_ advances; the head test below needs
        // it.
        uint64_t at = decodedFrame_;
        uint32_t got = decoder_->Read(chunk_.Data(), chunkFrames_, &status);
        decodedFrame_ += got;
        float* floats = reinterpret_cast<float*>(chunkFloat_.Data());
        ToFloat(chunk_.Data(), format_.format, static_cast<size_t>(got) * channels, floats);
        // The head grows only from chunks that start exactly where it ends, so a seek in the
        // middle leaves no gap in it. With default sizes and full reads, the chunks at frames 0,
        // 1024, 2048 and 3072 fill its 4096 frames.
        if (!headValid_.load() && at == headCount_)
        {
            uint32_t keep = std::min(got, headFrames_ - headCount_);
            std::memcpy(reinterpret_cast<float*>(head_.Data()) + static_cast<size_t>(headCount_) * channels, floats,
                        static_cast<size_t>(keep) * channels * 4);
            headCount_ += keep;
            // A stream that ends early leaves a shorter head, which is still valid. The flag is
            // set after the copy, so a thread that sees it true also sees the finished head.
            if (headCount_ == headFrames_ || status == kErrFileEOF)
                headValid_.store(true);
        }
        std::lock_guard<std::mutex> ring(ringLock_);
        // The voice moved while this decoded: the chunk is stale.
        if (pendingSeek_.load() >= 0 || pendingResume_.load() >= 0)
            continue;
        // The first free frame, wrapped: read position 16000 with 1000 frames waiting in a ring of
        // 16384 gives 17000 - 16384 = 616.
        uint32_t write = (ringRead_ + ringCount_) % ringFrames_;
        float* ringData = reinterpret_cast<float*>(ring_.Data());
        // Splits the copy at the end of the ring. Writing 1024 frames at 16000 in a ring of 16384
        // puts 384 at the end and the other 640 at the start.
        uint32_t first = std::min(got, ringFrames_ - write);
        std::memcpy(ringData + static_cast<size_t>(write) * channels, floats, static_cast<size_t>(first) * channels * 4);
        std::memcpy(ringData, floats + static_cast<size_t>(first) * channels,
                    static_cast<size_t>(got - first) * channels * 4);
        ringCount_ += got;
        if (status == kErrFileEOF)
            decoderEnded_ = true;
        // The frames that came with a bad status are already in the ring. Unless the stream has
        // ended, a later call tries the decoder again.
        if (status != kOK || got == 0)
            return;
    }
}

// Hands the voice up to count frames and moves the cursor by what it took. Fewer frames, or none,
// does not mean the end: ended is set only when the ring is empty and the decoder has finished.
// The rest of out is left untouched.
uint32_t SoundObject::ReadStream(float* out, uint32_t count, bool* ended)
{
    *ended = false;
    // The ring still holds audio from before the seek, which must not play; nothing is read until
    // TakeSeeks has dealt with the request.
    if (pendingSeek_.load() >= 0)
        return 0;
    std::unique_lock<std::mutex> ring(ringLock_, std::try_to_lock);
    if (!ring.owns_lock())
        return 0; // never waits: this block reads as a dry buffer
    const int channels = format_.channels;
    uint32_t take = std::min(count, ringCount_);
    const float* ringData = reinterpret_cast<const float*>(ring_.Data());
    uint32_t first = std::min(take, ringFrames_ - ringRead_);
    std::memcpy(out, ringData + static_cast<size_t>(ringRead_) * channels, static_cast<size_t>(first) * channels * 4);
    std::memcpy(out + static_cast<size_t>(first) * channels, ringData, static_cast<size_t>(take - first) * channels * 4);
    ringRead_ = (ringRead_ + take) % ringFrames_;
    ringCount_ -= take;
    cursor_ += take;
    *ended = ringCount_ == 0 && decoderEnded_;
    return take;
}

// Called for the voice, so it does not touch the decoder or wait for a lock. A jump to frame 0 is
// served at once from the kept head, if that is complete and the ring is free. Otherwise it only
// leaves a request for TakeSeeks.
void SoundObject::SeekStream(uint64_t frame)
{
    if (frame == 0 && headValid_.load())
    {
        std::unique_lock<std::mutex> ring(ringLock_, std::try_to_lock);
        if (ring.owns_lock())
        {
            // Back to the start: the kept head plays now, the decoder
            // follows on from its end.
            const size_t channels = static_cast<size_t>(format_.channels);
            std::memcpy(ring_.Data(), head_.Data(), static_cast<size_t>(headCount_) * channels * 4);
            ringRead_ = 0;
            ringCount_ = headCount_;
            cursor_ = 0;
            pendingSeek_.store(-1);
            // True when the head is the entire stream: it ended before the head was full, as 3000
            // frames in a head of 4096 do, or its known length fits inside. Nothing is left to
            // decode then, so no resume is asked for. Otherwise the decoder goes on at headCount_,
            // and the end flag of the last pass is cleared.
            bool whole = headCount_ < headFrames_ || (format_.lengthFrames && headCount_ >= format_.lengthFrames);
            decoderEnded_ = whole;
            pendingResume_.store(whole ? -1 : static_cast<int64_t>(headCount_));
            return;
        }
    }
    // A new seek replaces a resume not yet carried out. The frame is capped so that it cannot turn
    // negative when signed, as negative values mean no request.
    pendingResume_.store(-1);
    pendingSeek_.store(static_cast<int64_t>(std::min<uint64_t>(frame, INT64_MAX)));
}

// Converts to float on each read, from the format the sample was decoded in. With 1000 frames,
// reading 200 from frame 900 gives 100 frames of sound, then 100 of silence.
void SoundObject::ReadSample(uint64_t frame, uint32_t count, float* out) const
{
    const int channels = format_.channels;
    uint64_t end = frame + count;
    uint64_t from = std::min(frame, sampleFrames_), to = std::min(end, sampleFrames_);
    // Frames outside the sound read as silence.
    std::fill(out, out + static_cast<size_t>(count) * channels, 0.0f);
    if (to > from)
        ToFloat(sample_.Data() + from * FrameBytes(), format_.format, static_cast<size_t>(to - from) * channels,
                out + static_cast<size_t>(from - frame) * channels);
}

// A sample gives each caller a new voice with its own cursor. A stream has one ring and one
// cursor, so it lends out its single voice; the exchange claims it, and further calls get null
// until CloseVoice.
VoiceSource* SoundObject::OpenVoice()
{
    if (!stream_)
    {
        SampleVoice* voice = new (std::nothrow) SampleVoice(this);
        if (!voice)
            return nullptr;
        std::lock_guard<std::mutex> lock(voicesLock_);
        voices_.push_back(voice);
        return voice;
    }
    if (!decoder_ || voiceOpen_.exchange(true))
        return nullptr;
    bool moved;
    {
        std::lock_guard<std::mutex> ring(ringLock_);
        // An untouched stream keeps whatever is already decoded in its ring; only one that has
        // played is rewound. The lock is let go before SeekStream, which tries for the same mutex.
        moved = cursor_ != 0 || decoderEnded_;
    }
    if (moved)
        SeekStream(0);
    return &streamVoice_;
}

// The stream voice is a member of the sound, so it is only marked free, not deleted. A sample
// voice is deleted only if found in the list; another pointer is ignored.
void SoundObject::CloseVoice(VoiceSource* voice)
{
    if (voice == &streamVoice_)
    {
        voiceOpen_.store(false);
        return;
    }
    std::lock_guard<std::mutex> lock(voicesLock_);
    auto found = std::find(voices_.begin(), voices_.end(), voice);
    if (found != voices_.end())
    {
        delete *found;
        voices_.erase(found);
    }
}

// Ends with delete this, so the object must come from new and no voice may be used afterwards.
// Taking decodeLock_ lets a running decode finish before its decoder goes. Both locks sit in inner
// scopes because the mutexes are members and must be unlocked before the delete.
void SoundObject::Destroy()
{
    {
        std::lock_guard<std::mutex> lock(voicesLock_);
        for (SampleVoice* voice : voices_)
            delete voice;
        voices_.clear();
    }
    {
        std::lock_guard<std::mutex> decoding(decodeLock_);
        decoder_.reset();
    }
    delete this;
}

// Gives direct pointers into the sample, with offset and length in bytes. A range past the end
// wraps to the start: in 1000 bytes, offset 900 with length 300 gives 100 bytes in ptr1 and 200 in
// ptr2. Such a range fails if the caller gave no second pointer and length.
Result SoundObject::Lock(uint32_t offset, uint32_t length, void** ptr1, void** ptr2, uint32_t* len1, uint32_t* len2)
{
    if (!ptr1 || !len1)
        return kErrInvalidParam;
    *ptr1 = nullptr;
    *len1 = 0;
    if (ptr2)
        *ptr2 = nullptr;
    if (len2)
        *len2 = 0;
    if (stream_)
        return kErrUnsupported; // a stream has no PCM to hand out
    uint64_t total = sample_.Size();
    if (length == 0 || offset >= total || length > total)
        return kErrInvalidParam;
    uint64_t first = std::min<uint64_t>(length, total - offset);
    if (first < length && (!ptr2 || !len2))
        return kErrInvalidParam;
    *ptr1 = sample_.Data() + offset;
    *len1 = static_cast<uint32_t>(first);
    if (first < length)
    {
        // The range runs past the end: the rest from the start.
        *ptr2 = sample_.Data();
        *len2 = static_cast<uint32_t>(length - first);
    }
    return kOK;
}

Result SoundObject::Unlock(void* ptr1, void* ptr2, uint32_t len1, uint32_t len2)
{
    // The regions are the sample itself: nothing to copy back.
    const uint8_t* begin = sample_.Data();
    const uint8_t* end = begin + sample_.Size();
    auto inside = [&](void* p, uint32_t len) {
        const uint8_t* at = static_cast<const uint8_t*>(p);
        // Compares against the room left instead of adding len to the pointer, which could run
        // past the buffer. The earlier tests make sure end - at is not negative.
        return at >= begin && at <= end && len <= static_cast<uint64_t>(end - at);
    };
    if (stream_ || !ptr1 || !inside(ptr1, len1) || (ptr2 && !inside(ptr2, len2)))
        return kErrInvalidParam;
    return kOK;
}

// Milliseconds follow the default frequency: 88,200 frames are 2000 ms at 44,100 Hz but 4000 ms at
// 22,050 Hz. A stream whose decoder gave no length reports 0. Raw bytes are the source's size, or
// the decoded size if that is 0.
Result SoundObject::GetLength(uint32_t* length, TimeUnit unit)
{
    if (!length)
        return kErrInvalidParam;
    uint64_t frames = stream_ ? format_.lengthFrames : sampleFrames_;
    switch (unit)
    {
    case kTimeUnitMS:
        *length = Saturate32(frequency_ > 0 ? frames * 1000 / static_cast<uint64_t>(frequency_) : 0);
        return kOK;
    case kTimeUnitPCM:
        *length = Saturate32(frames);
        return kOK;
    case kTimeUnitPCMBytes:
        *length = Saturate32(frames * FrameBytes());
        return kOK;
    case kTimeUnitRawBytes:
        *length = Saturate32(sourceBytes_ ? sourceBytes_ : frames * FrameBytes());
        return kOK;
    default:
        *length = 0;
        return kErrInvalidParam;
    }
}

Result SoundObject::GetFormat(SoundType* type, SoundFormat* format, int* channels, int* bits)
{
    if (type)
        *type = format_.type;
    if (format)
        *format = format_.format;
    if (channels)
        *channels = format_.channels;
    if (bits)
        *bits = BytesPerSample(format_.format) * 8;
    return kOK;
}

Result SoundObject::GetDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    if (frequency)
        *frequency = static_cast<float>(frequency_);
    if (volume)
        *volume = 1.0f;
    if (pan)
        *pan = 0.0f;
    if (priority)
        *priority = 128;
    return kOK;
}

// Changes only the loop and 2D/3D choices and can add custom rolloff; other flags in newMode are
// ignored. Both flags of a pair together are refused, and a pair left out keeps its current
// setting.
Result SoundObject::SetMode(uint32_t newMode)
{
    const uint32_t loopBits = kModeLoopOff | kModeLoopNormal, spaceBits = kMode2D | kMode3D;
    if ((newMode & loopBits) == loopBits || (newMode & spaceBits) == spaceBits)
        return kErrInvalidParam;
    uint32_t next = mode;
    if (newMode & loopBits)
        next = (next & ~loopBits) | (newMode & loopBits);
    if (newMode & spaceBits)
        next = (next & ~spaceBits) | (newMode & spaceBits);
    if (newMode & kMode3DCustomRolloff)
        next |= kMode3DCustomRolloff;
    mode = next;
    return kOK;
}

// ---- voices ----

int SampleVoice::Channels() const { return sound_->Format().channels; }
float SampleVoice::Frequency() const { return static_cast<float>(sound_->DefaultFrequency()); }
uint64_t SampleVoice::LengthFrames() const { return sound_->SampleFrames(); }
void SampleVoice::ReadAt(uint64_t frame, uint32_t count, float* out) { sound_->ReadSample(frame, count, out); }

// The end is reported together with the last frames, not one call later: at frame 900 of 1000,
// asking for 256 returns 100 with ended set.
uint32_t SampleVoice::ReadNext(float* out, uint32_t count, bool* ended)
{
    uint64_t frames = sound_->SampleFrames();
    uint32_t take = cursor_ < frames ? static_cast<uint32_t>(std::min<uint64_t>(count, frames - cursor_)) : 0;
    sound_->ReadSample(cursor_, take, out);
    cursor_ += take;
    *ended = cursor_ >= frames;
    return take;
}

bool SampleVoice::Seek(uint64_t frame)
{
    cursor_ = std::min(frame, sound_->SampleFrames());
    return true;
}

int StreamVoice::Channels() const { return sound_->Format().channels; }
float StreamVoice::Frequency() const { return static_cast<float>(sound_->DefaultFrequency()); }
uint64_t StreamVoice::LengthFrames() const { return sound_->Format().lengthFrames; }

void StreamVoice::ReadAt(uint64_t, uint32_t count, float* out)
{
    // A stream has one cursor: only ReadNext reads it.
    std::fill(out, out + static_cast<size_t>(count) * sound_->Format().channels, 0.0f);
}

uint32_t StreamVoice::ReadNext(float* out, uint32_t count, bool* ended) { return sound_->ReadStream(out, count, ended); }

// True means the request was taken, not that the decoder has moved; that happens later in
// TakeSeeks.
bool StreamVoice::Seek(uint64_t frame)
{
    sound_->SeekStream(frame);
    return true;
}

} // namespace kitsound

// ---- the public calls ----

Result CreateKitSound(System* system, const char* nameOrData, uint32_t mode, CreateSoundExInfo* exinfo, KitSound** sound)
{
    if (!sound)
        return kErrInvalidParam;
    *sound = nullptr;
    kitsound::SoundObject* object = new (std::nothrow) kitsound::SoundObject();
    if (!object)
        return kErrMemory;
    // Set before Create, which asks the owner for its sample rate and uses 44100 without one.
    object->owner = system;
    Result result = object->Create(nameOrData, mode, exinfo);
    if (result != kOK)
    {
        // Destroy also copes with a half-built object: the voice list is empty and the decoder may
        // be null.
        object->Destroy();
        return result;
    }
    *sound = object;
    return kOK;
}

namespace
{
Result KitsoundCreate(System* system, const char* nameOrData, uint32_t mode, CreateSoundExInfo* exinfo, Sound** sound)
{
    if (!sound)
        return kErrInvalidParam;
    *sound = nullptr;
    KitSound* made = nullptr;
    Result result = CreateKitSound(system, nameOrData, mode, exinfo, &made);
    if (result != kOK)
        return result;
    // Registered only once creation has succeeded, so a failed sound needs no unregistering and
    // the caller's pointer stays null.
    RegisterSound(system, made);
    *sound = made;
    return kOK;
}
} // namespace

Result System::createSound(const char* nameOrData, uint32_t mode, CreateSoundExInfo* exinfo, Sound** sound)
{
    Result entered = EnterCall("System::createSound");
    if (entered != kOK)
        return entered;
    return KitsoundCreate(this, nameOrData, mode, exinfo, sound);
}

Result System::createStream(const char* nameOrData, uint32_t mode, CreateSoundExInfo* exinfo, Sound** sound)
{
    Result entered = EnterCall("System::createStream");
    if (entered != kOK)
        return entered;
    // The added flag makes Create refuse a mode that also holds kModeCreateSample.
    return KitsoundCreate(this, nameOrData, mode | kModeCreateStream, exinfo, sound);
}

Result Sound::lock(uint32_t offset, uint32_t length, void** ptr1, void** ptr2, uint32_t* len1, uint32_t* len2)
{
    Result entered = EnterCall("Sound::lock");
    return entered != kOK ? entered : kitsound::AsObject(this)->Lock(offset, length, ptr1, ptr2, len1, len2);
}

Result Sound::unlock(void* ptr1, void* ptr2, uint32_t len1, uint32_t len2)
{
    Result entered = EnterCall("Sound::unlock");
    return entered != kOK ? entered : kitsound::AsObject(this)->Unlock(ptr1, ptr2, len1, len2);
}

Result Sound::getLength(uint32_t* length, TimeUnit unit)
{
    Result entered = EnterCall("Sound::getLength");
    return entered != kOK ? entered : kitsound::AsObject(this)->GetLength(length, unit);
}

Result Sound::getFormat(SoundType* type, SoundFormat* format, int* channels, int* bits)
{
    Result entered = EnterCall("Sound::getFormat");
    return entered != kOK ? entered : kitsound::AsObject(this)->GetFormat(type, format, channels, bits);
}

Result Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    Result entered = EnterCall("Sound::getDefaults");
    return entered != kOK ? entered : kitsound::AsObject(this)->GetDefaults(frequency, volume, pan, priority);
}

Result Sound::getMode(uint32_t* mode)
{
    Result entered = EnterCall("Sound::getMode");
    if (entered != kOK)
        return entered;
    if (!mode)
        return kErrInvalidParam;
    *mode = kitsound::AsObject(this)->mode;
    return kOK;
}

Result Sound::setMode(uint32_t mode)
{
    Result entered = EnterCall("Sound::setMode");
    return entered != kOK ? entered : kitsound::AsObject(this)->SetMode(mode);
}

Result Sound::getUserData(void** userData)
{
    Result entered = EnterCall("Sound::getUserData");
    if (entered != kOK)
        return entered;
    if (!userData)
        return kErrInvalidParam;
    *userData = kitsound::AsObject(this)->userData.load();
    return kOK;
}

Result Sound::setUserData(void* userData)
{
    Result entered = EnterCall("Sound::setUserData");
    if (entered != kOK)
        return entered;
    kitsound::AsObject(this)->userData.store(userData);
    return kOK;
}

Result Sound::getSystemObject(System** system)
{
    Result entered = EnterCall("Sound::getSystemObject");
    if (entered != kOK)
        return entered;
    if (!system)
        return kErrInvalidParam;
    *system = kitsound::AsObject(this)->owner;
    return kOK;
}

Result Sound::release()
{
    Result entered = EnterCall("Sound::release");
    if (entered != kOK)
        return entered;
    kitsound::SoundObject* object = kitsound::AsObject(this);
    // Channels are stopped first because their voices read from this sound, which Destroy deletes.
    // A sound made without a system has no channels to stop or registration to undo here.
    if (object->owner)
    {
        StopChannelsPlaying(object->owner, object);
        UnregisterSound(object->owner, object);
    }
    object->Destroy();
    return kOK;
}

} // namespace soundkit
