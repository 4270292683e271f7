/*
 * Decodes the header and the file directory of a web file from bytes in memory. Both parsers walk
 * one cursor through the range with ReadBigEndianU32 and ReadCString, which leave it in place when
 * the bytes run out. No position is kept between calls, so a caller told NeedMoreData starts again
 * from the first byte.
 */
#include "Runtime/Player/Web/WebFile.h"

#include <cstring>

bool ReadBigEndianU32(const UInt8*& cursor, const UInt8* end, UInt32& out)
{
    if (end - cursor < 4)
        return false;
    // Widened before shifting, as a promoted UInt8 is a signed int. Bytes 00 01 90 00 give
    // 0x19000, or 102400.
    out = (UInt32(cursor[0]) << 24) | (UInt32(cursor[1]) << 16) | (UInt32(cursor[2]) << 8) | UInt32(cursor[3]);
    cursor += 4;
    return true;
}

bool ReadCString(const UInt8*& cursor, const UInt8* end, EngineString& out)
{
    const void* nul = cursor < end ? std::memchr(cursor, 0, size_t(end - cursor)) : nullptr;
    if (nul == nullptr)
        return false;
    const UInt8* stop = static_cast<const UInt8*>(nul);
    out.assign(reinterpret_cast<const char*>(cursor), size_t(stop - cursor));
    cursor = stop + 1;
    return true;
}

WebHeaderParseResult ParseWebStreamHeader(WebStreamHeader& header, const UInt8* begin, const UInt8* end)
{
    // Drops what an earlier, partial attempt left, so isComplete is set only by a full parse.
    header = WebStreamHeader();
    const UInt8* cursor = begin;
    EngineString signature;
    if (!ReadCString(cursor, end, signature))
        return WebHeaderParseResult::NeedMoreData;
    if (signature != kWebFileSignatureCompressed && signature != kWebFileSignatureRaw)
        return WebHeaderParseResult::Invalid;
    header.isCompressed = signature == kWebFileSignatureCompressed;

    if (!ReadBigEndianU32(cursor, end, header.formatVersion) || !ReadCString(cursor, end, header.firstVersionText) ||
        !ReadCString(cursor, end, header.secondVersionText) || !ReadBigEndianU32(cursor, end, header.auxiliaryWord) ||
        !ReadBigEndianU32(cursor, end, header.headerSize))
        return WebHeaderParseResult::NeedMoreData;
    // headerSize counts from begin, signature included. Checked before headerEnd is formed, which
    // keeps that pointer inside the buffer.
    if (header.headerSize > UInt64(end - begin))
        return WebHeaderParseResult::NeedMoreData;

    UInt32 levelCount = 0;
    if (!ReadBigEndianU32(cursor, end, header.levelsBeforeStreaming) || !ReadBigEndianU32(cursor, end, levelCount))
        return WebHeaderParseResult::NeedMoreData;
    if (header.levelsBeforeStreaming > levelCount)
        return WebHeaderParseResult::Invalid;
    // The count is only believed once its pairs are seen to lie in the header.
    const UInt8* headerEnd = begin + header.headerSize;
    // Multiplied in 64 bits: a count of 0x20000000 times 8 would wrap to 0 in 32 bits and pass.
    // Checking before the resize keeps a bad count from allocating.
    if (cursor > headerEnd || UInt64(levelCount) * 8 > UInt64(headerEnd - cursor))
        return WebHeaderParseResult::Invalid;
    header.checkpoints.resize(levelCount);
    for (LevelCheckpoint& checkpoint : header.checkpoints)
    {
        // The results can be ignored: the check above proved that all pairs end by headerEnd,
        // which is at most end.
        ReadBigEndianU32(cursor, end, checkpoint.storedEnd);
        ReadBigEndianU32(cursor, end, checkpoint.payloadEnd);
    }

    if (header.formatVersion >= 2 && !ReadBigEndianU32(cursor, end, header.completeFileSize))
        return WebHeaderParseResult::NeedMoreData;
    // Read only to move the cursor, so that the check against headerEnd covers this field too.
    UInt32 discarded = 0;
    if (header.formatVersion >= 3 && !ReadBigEndianU32(cursor, end, discarded))
        return WebHeaderParseResult::NeedMoreData;
    // Fields running into the payload are not a header.
    if (cursor > headerEnd)
        return WebHeaderParseResult::Invalid;
    header.isComplete = true;
    return WebHeaderParseResult::Complete;
}

size_t CountCompleteCheckpoints(const WebStreamHeader& header, size_t from, UInt32 processed)
{
    // Stops at the first incomplete checkpoint: ends of 100, 300, 200 with 250 processed give 1,
    // not 2.
    while (from < header.checkpoints.size() && header.checkpoints[from].payloadEnd <= processed)
        ++from;
    return from;
}

WebDirectoryReadResult ReadWebFileDirectory(const UInt8* data, size_t length,
                                            std::vector<WebFileDirectoryEntry>& entries, size_t* directoryEnd)
{
    entries.clear();
    const UInt8* cursor = data;
    const UInt8* end = data + length;
    UInt32 count = 0;
    if (data == nullptr || !ReadBigEndianU32(cursor, end, count))
        return WebDirectoryReadResult::NeedMoreData;
    // Each entry takes at least 9 bytes, so the loop is bounded by the bytes.
    for (UInt32 i = 0; i < count; ++i)
    {
        WebFileDirectoryEntry entry;
        if (!ReadCString(cursor, end, entry.name) || !ReadBigEndianU32(cursor, end, entry.offset) ||
            !ReadBigEndianU32(cursor, end, entry.size))
        {
            entries.clear();
            return WebDirectoryReadResult::NeedMoreData;
        }
        // Added in 64 bits, since offset 0xFFFFFFFF plus size 1 would wrap to 0 and pass.
        if (UInt64(entry.offset) + entry.size > 0xFFFFFFFFull)
        {
            entries.clear();
            return WebDirectoryReadResult::Invalid;
        }
        entries.push_back(std::move(entry));
    }
    // Written on success only; the other results leave the caller's value untouched.
    if (directoryEnd != nullptr)
        *directoryEnd = size_t(cursor - data);
    return WebDirectoryReadResult::Complete;
}

