// Where a sound's bytes come from: memory, a file (a region of it), or the
// caller's file callbacks.

#include "Platform/SoundKit/SoundKitSound.h"

#include <cstring>
#include <string>
#include "Platform/Text/Utf.h"

namespace soundkit
{
namespace kitsound
{

// Feeds a decoder bytes through one read, seek and tell interface, whether they sit in memory, in
// a region of a file, or arrive through the caller's callbacks. Positions count from the start of
// the source's own data, and a read near the end returns fewer bytes instead of failing. For
// callbacks, Open comes first, Fetch then appends what the caller delivers to a kept buffer, and
// Read and Seek work on that buffer without calling the caller.
size_t MemorySource::Read(void* out, size_t bytes)
{
    uint64_t left = size_ - position_;
    size_t take = bytes < left ? bytes : static_cast<size_t>(left);
    std::memcpy(out, data_ + position_, take);
    position_ += take;
    return take;
}

bool MemorySource::Seek(uint64_t position)
{
    // Seeking to size_ itself is allowed and leaves nothing to read; keeping position_ at or below
    // size_ stops the subtraction in Read from wrapping.
    if (position > size_)
        return false;
    position_ = position;
    return true;
}

FileSource::~FileSource()
{
    if (file_)
        std::fclose(file_);
}

Result FileSource::Open(const std::string& path, uint64_t offset, uint64_t length)
{
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_)
        return kErrFileNotFound;
    if (fseeko(file_, 0, SEEK_END) != 0)
        return kErrFileCouldNotSeek;
    off_t end = ftello(file_);
    if (end < 0)
        return kErrFileCouldNotSeek;
    uint64_t fileSize = static_cast<uint64_t>(end);
    if (offset > fileSize)
        return kErrInvalidParam;
    // In a file of 1000 bytes, offset 200 and length 300 give 300 readable bytes; length 0 or 900
    // gives the 800 that remain.
    base_ = offset;
    size_ = fileSize - offset;
    if (length && length < size_)
        size_ = length;
    return Seek(0) ? kOK : kErrFileCouldNotSeek;
}

size_t FileSource::Read(void* out, size_t bytes)
{
    uint64_t left = size_ - position_;
    size_t take = bytes < left ? bytes : static_cast<size_t>(left);
    // position_ advances by what fread delivered, so a short read keeps it in step with the file.
    size_t got = take ? std::fread(out, 1, take, file_) : 0;
    position_ += got;
    return got;
}

bool FileSource::Seek(uint64_t position)
{
    if (position > size_ || fseeko(file_, static_cast<off_t>(base_ + position), SEEK_SET) != 0)
        return false;
    position_ = position;
    return true;
}

CallbackSource::~CallbackSource()
{
    if (open_ && close_)
        close_(handle_, userData_);
}

Result CallbackSource::Open(const char* name, bool unicode, const CreateSoundExInfo& exinfo)
{
    if (!exinfo.userOpen || !exinfo.userRead)
        return kErrInvalidParam;
    read_ = exinfo.userRead;
    close_ = exinfo.userClose;
    userData_ = exinfo.userData;
    uint32_t fileSize = 0;
    Result result = exinfo.userOpen(name, unicode ? 1 : 0, &fileSize, &handle_, &userData_);
    if (result != kOK)
        return result;
    // Set before the seek below, so the destructor calls the close callback even when the rest of
    // Open fails.
    open_ = true;
    if (exinfo.fileOffset)
    {
        if (!exinfo.userSeek)
            return kErrFileCouldNotSeek;
        result = exinfo.userSeek(handle_, exinfo.fileOffset, userData_);
        if (result != kOK)
            return result == kErrNotReady ? kErrNotReady : kErrFileCouldNotSeek;
    }
    // A file size of 0 leaves size_ at 0, meaning unknown, unless the caller gave a length.
    size_ = fileSize > exinfo.fileOffset ? fileSize - exinfo.fileOffset : 0;
    if (exinfo.length && (size_ == 0 || exinfo.length < size_))
        size_ = exinfo.length;
    return kOK;
}

Result CallbackSource::Fetch(uint64_t upTo)
{
    constexpr uint32_t kFetchBytes = 16384;
    if (size_ && upTo > size_)
        upTo = size_;
    while (!complete_ && kept_.Size() < upTo)
    {
        size_t at = kept_.Size();
        uint32_t want = kFetchBytes;
        // With 20000 bytes expected and 16384 kept, the last request is for 3616 bytes.
        if (size_ && size_ - at < want)
            want = static_cast<uint32_t>(size_ - at);
        // The buffer grows before the callback writes into it and is then cut back to what
        // arrived, so Kept counts delivered bytes.
        if (!kept_.Resize(at + want))
            return kErrMemory;
        uint32_t got = 0;
        Result result = read_(handle_, kept_.Data() + at, want, &got, userData_);
        // Limits the caller's count to the space it was given.
        if (got > want)
            got = want;
        kept_.Resize(at + got);
        if (result == kErrNotReady)
            return kErrNotReady;
        if (result == kErrFileEOF)
        {
            // With a known size an early end is only what arrived so far.
            if (size_ == 0 || kept_.Size() >= size_)
                complete_ = true;
            else if (got == 0)
                return kErrNotReady;
            continue;
        }
        if (result != kOK)
        {
            complete_ = true;
            return result;
        }
        // Success without bytes is treated as not ready; looping on it would spin.
        if (got == 0)
            return kErrNotReady;
        if (size_ && kept_.Size() >= size_)
            complete_ = true;
    }
    return kOK;
}

size_t CallbackSource::Read(void* out, size_t bytes)
{
    uint64_t kept = kept_.Size();
    // Size may exceed what is kept, so a seek can land past the fetched bytes; Read then returns 0
    // until Fetch catches up.
    uint64_t left = position_ < kept ? kept - position_ : 0;
    size_t take = bytes < left ? bytes : static_cast<size_t>(left);
    if (take)
        std::memcpy(out, kept_.Data() + position_, take);
    position_ += take;
    return take;
}

bool CallbackSource::Seek(uint64_t position)
{
    if (position > Size())
        return false;
    position_ = position;
    return true;
}

std::string Utf16ToUtf8(const char* name)
{
    // Little-endian units up to a zero one; unpaired surrogates become U+FFFD.
    std::u16string units;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(name);
    for (size_t i = 0;; i += 2)
    {
        // The low byte comes first, so bytes 41 00 give U+0041.
        const char16_t unit = static_cast<char16_t>(p[i] | p[i + 1] << 8);
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    std::string out;
    utf::Utf16ToUtf8(units, utf::Malformed::Replace, [&](char byte) { out += byte; });
    return out;
}

} // namespace kitsound
} // namespace soundkit
