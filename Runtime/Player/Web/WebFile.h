#pragma once
// The web file container: a header, then (at headerSize) the payload, either
// one LZMA stream ("VelmoWeb") or the bytes as they are ("VelmoRaw"). The
// uncompressed payload starts with the directory of the files it holds.
// Every integer of the header and the directory is big-endian.
#include <cstddef>
#include <vector>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"

inline constexpr const char* kWebFileSignatureCompressed = "VelmoWeb";
inline constexpr const char* kWebFileSignatureRaw = "VelmoRaw";
// The in-memory streams keep the payload in blocks of this size; the
// directory must lie within the first one.
inline constexpr UInt32 kWebFileBlockSize = 102400;
// The LZMA header at the payload's start: 5 property bytes, an 8-byte size.
inline constexpr UInt32 kWebFileLzmaHeaderSize = 13;
// A payload above this size is refused ("Bad payload size").
inline constexpr UInt32 kWebFileMaxPayloadSize = 1u << 30;

struct LevelCheckpoint
{
    UInt32 storedEnd = 0;  // stored, not interpreted
    UInt32 payloadEnd = 0; // complete once this many payload bytes are processed
};

struct WebStreamHeader
{
    UInt32 formatVersion = 0;
    EngineString firstVersionText;
    EngineString secondVersionText;
    UInt32 auxiliaryWord = 0;
    UInt32 headerSize = 0;
    UInt32 completeFileSize = 0; // 0 before format version 2
    UInt32 levelsBeforeStreaming = 0;
    std::vector<LevelCheckpoint> checkpoints;
    bool isComplete = false;   // a parse succeeded
    bool isCompressed = false; // "VelmoWeb"
};

enum class WebHeaderParseResult
{
    Complete = 0,
    NeedMoreData = 1,
    Invalid = 2,
};

// Parses the header from [begin, end); may be called again on a grown buffer.
// Complete only once all headerSize bytes are there. A checkpoint table that
// would reach past headerSize is Invalid (its size is not trusted before its
// bytes are there).
WebHeaderParseResult ParseWebStreamHeader(WebStreamHeader& header, const UInt8* begin, const UInt8* end);

// False when fewer than 4 bytes remain; else reads and advances the cursor.
bool ReadBigEndianU32(const UInt8*& cursor, const UInt8* end, UInt32& out);
// False when no NUL comes before end; else reads and moves past the NUL.
bool ReadCString(const UInt8*& cursor, const UInt8* end, EngineString& out);

// Number of leading checkpoints, from index `from` on, complete after
// `processed` payload bytes (returns the new count, at least `from`).
size_t CountCompleteCheckpoints(const WebStreamHeader& header, size_t from, UInt32 processed);

// One directory entry as stored: bytes [offset, offset + size) of the payload.
struct WebFileDirectoryEntry
{
    EngineString name;
    UInt32 offset = 0;
    UInt32 size = 0;
};

enum class WebDirectoryReadResult
{
    Complete = 0,
    NeedMoreData = 1, // the bytes end inside the directory
    Invalid = 2,      // an entry's offset + size passes 4 GiB
};

// Reads the directory at the start of [data, data + length) into entries
// (cleared first). *directoryEnd (when given) receives the directory's length.
WebDirectoryReadResult ReadWebFileDirectory(const UInt8* data, size_t length,
                                            std::vector<WebFileDirectoryEntry>& entries,
                                            size_t* directoryEnd = nullptr);

