// libFuzzer target: the web-file reader on any bytes. The header is parsed
// from the first 128 KiB (the web stream's first chunk), the payload fed to
// the file stream its signature asks for, once whole and once in pieces with
// the directory re-read between them, then ended and every entry's bytes
// read back from its blocks. A crash, a sanitizer report, or the two feeds
// disagreeing (entries, bytes, sizes, error) on a payload of the expected
// length is a fault (any other length fails the web stream anyway, and an
// overrun drops a different share of it).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>
#include "Runtime/Player/Web/FileStream.h"
#include "Runtime/Player/Web/WebFile.h"

namespace
{
// Decoder output is bounded only by the size field: keep the run short.
constexpr UInt32 kMaxDecodedSize = 2u << 20;
constexpr size_t kFirstChunk = 131072;

struct Result
{
    EngineString error;
    UInt32 processed = 0;
    UInt32 total = 0;
    std::vector<EngineString> names;
    std::vector<UInt32> crcs;
};

Result Run(const WebStreamHeader& header, const UInt8* payload, size_t length, size_t pieceSize)
{
    std::unique_ptr<FileStream> stream;
    if (header.isCompressed)
        stream = std::make_unique<CompressedFileStreamMemory>();
    else
    {
        auto raw = std::make_unique<UncompressedFileStream>();
        raw->SetTotalSize(header.completeFileSize - header.headerSize);
        stream = std::move(raw);
    }
    stream->SetExpectedCrc(0x12345678u); // the check reads every entry's blocks
    for (size_t at = 0; at < length; at += pieceSize)
    {
        stream->FeedData(payload + at, std::min(pieceSize, length - at));
        if (header.isCompressed)
            static_cast<CompressedFileStreamMemory&>(*stream).UpdateDirectory(true);
        else
            static_cast<UncompressedFileStream&>(*stream).UpdateDirectory(true);
    }
    stream->End();
    Result result;
    result.error = stream->GetError();
    result.processed = stream->GetProcessedSize();
    result.total = stream->GetTotalSize();
    MutexLock lock(stream->GetMutex());
    for (const FileStreamEntry& entry : stream->GetEntries())
    {
        result.names.push_back(entry.name);
        result.crcs.push_back(CRC32Final(UpdateCRC32OverBlocks(CRC32Init, entry.blocks, entry.offset, entry.end)));
    }
    return result;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WebStreamHeader header;
    if (ParseWebStreamHeader(header, data, data + std::min(size, kFirstChunk)) != WebHeaderParseResult::Complete)
        return 0;
    CountCompleteCheckpoints(header, 0, UInt32(size));
    const UInt8* payload = data + header.headerSize;
    const size_t length = size - header.headerSize;
    if (header.isCompressed && length >= kWebFileLzmaHeaderSize)
    {
        const UInt32 declared = UInt32(payload[5]) | (UInt32(payload[6]) << 8) | (UInt32(payload[7]) << 16) |
                                (UInt32(payload[8]) << 24);
        if (declared > kMaxDecodedSize)
            return 0;
    }
    const Result whole = Run(header, payload, length, std::max<size_t>(length, 1));
    // Compressed streams need the 13-byte LZMA header in their first piece.
    const Result pieces = Run(header, payload, length, length < 13 ? std::max<size_t>(length, 1) : 1000);
    if (whole.processed != whole.total)
        return 0;
    if (whole.error != pieces.error || whole.processed != pieces.processed || whole.total != pieces.total ||
        whole.names != pieces.names || whole.crcs != pieces.crcs)
        abort();
    return 0;
}
