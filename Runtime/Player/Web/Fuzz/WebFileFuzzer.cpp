// libFuzzer target: the web-file reader on any bytes. The bytes go through a
// web stream in 1000-byte pieces (its decode thread parses the header from
// the first 128 KiB chunk and feeds the file stream), and straight to the
// file stream the signature asks for, once whole and once in pieces with the
// directory re-read between them; each is ended and every entry's bytes read
// back from its blocks. A crash, a sanitizer report, the two direct feeds
// disagreeing (entries, bytes, sizes, error) on a payload of the expected
// length (any other length fails the web stream, and an overrun drops a
// different share of it), or a web stream that succeeds where the direct
// feed failed or lists other files, is a fault.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Player/Web/FileStream.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Player/Web/WebFile.h"
#include "Runtime/Player/Web/WebStream.h"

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

std::vector<EngineString> Names(FileStream& stream)
{
    std::vector<EngineString> names;
    MutexLock lock(stream.GetMutex());
    for (const FileStreamEntry& entry : stream.GetEntries())
    {
        names.push_back(entry.name);
        if (entry.blocks != nullptr)
            UpdateCRC32OverBlocks(CRC32Init, entry.blocks, entry.offset, entry.end);
    }
    return names;
}

// Feeds the web stream from this thread and joins its decode thread; true
// with the files' names when the stream finished without failing.
bool RunWebStream(const uint8_t* data, size_t size, std::vector<EngineString>& names)
{
    WebStream* stream = new WebStream("", 0, 0);
    stream->Retain();
    for (size_t at = 0; at < size || at == 0; at += 1000)
    {
        const size_t piece = std::min<size_t>(1000, size - at);
        stream->FeedData(data + at, piece, at + piece >= size);
        if (at + piece >= size)
            break;
    }
    stream->WaitForDecodeThread();
    const bool ok = !stream->HasFailed() && stream->IsFinished() && stream->GetFileStream() != nullptr;
    if (ok)
        names = Names(*stream->GetFileStream());
    stream->Release();
    return ok;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WebStreamHeader header;
    std::vector<EngineString> streamNames;
    if (ParseWebStreamHeader(header, data, data + std::min(size, kFirstChunk)) != WebHeaderParseResult::Complete)
    {
        if (RunWebStream(data, size, streamNames))
            abort();
        return 0;
    }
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
    if (RunWebStream(data, size, streamNames) &&
        (whole.processed != whole.total || (!whole.error.empty() && whole.error.rfind("CRC Mismatch", 0) != 0) ||
         streamNames != whole.names))
        abort();
    // Compressed streams need the 13-byte LZMA header in their first piece.
    const Result pieces = Run(header, payload, length, length < 13 ? std::max<size_t>(length, 1) : 1000);
    if (whole.processed != whole.total)
        return 0;
    if (whole.error != pieces.error || whole.processed != pieces.processed || whole.total != pieces.total ||
        whole.names != pieces.names || whole.crcs != pieces.crcs)
        abort();
    return 0;
}
