#pragma once
// Web-file helpers for tests: the xz fixtures' files, and a file stream fed
// straight from a web file's bytes (as the web stream's decode thread feeds
// it, without the thread).
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#include "Runtime/Player/Web/FileStream.h"
#include "Runtime/Player/Web/WebFile.h"
#include "Tools/ContentBuilder/WebFileWriter.h"

namespace webfile_test
{
// Bytes of a 1000-byte block of an LCG's output, repeated (as the fixture
// script makes them).
inline std::vector<UInt8> Pattern(size_t size, UInt32 seed)
{
    std::vector<UInt8> block;
    UInt32 x = seed;
    for (int i = 0; i < 1000; ++i)
    {
        x = (x * 1103515245u + 12345u) & 0x7FFFFFFFu;
        block.push_back(UInt8(x >> 16));
    }
    std::vector<UInt8> out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = block[i % 1000];
    return out;
}

inline WebFileSource Source(const char* name, std::vector<UInt8> bytes)
{
    return WebFileSource{name, std::move(bytes)};
}

inline WebFileSource Source(const char* name, const char* text)
{
    return WebFileSource{name, std::vector<UInt8>(text, text + std::strlen(text))};
}

// The files of the fixtures xz-*.web (Fixtures/make-xz-fixtures.py).
inline std::vector<WebFileSource> XzFixtureFiles()
{
    return {Source("hello.txt", "Hello from xz\n"), Source("pattern.bin", Pattern(150000, 7)), Source("empty", "")};
}

// The bytes of an entry, gathered from its blocks.
inline std::vector<UInt8> EntryBytes(const FileStreamEntry& entry)
{
    std::vector<UInt8> out;
    for (UInt32 p = entry.offset; p < entry.end; ++p)
        out.push_back(static_cast<const UInt8*>(entry.blocks[p / kWebFileBlockSize])[p % kWebFileBlockSize]);
    return out;
}

// The in-memory stream a web stream makes for the header.
inline std::unique_ptr<FileStream> MakeStream(const WebStreamHeader& header)
{
    if (header.isCompressed)
        return std::make_unique<CompressedFileStreamMemory>();
    auto raw = std::make_unique<UncompressedFileStream>();
    raw->SetTotalSize(header.completeFileSize - header.headerSize);
    return raw;
}

struct Decoded
{
    WebHeaderParseResult parse = WebHeaderParseResult::Invalid;
    EngineString error;
    UInt32 processed = 0;
    UInt32 total = 0;
    std::vector<WebFileSource> files; // the entries after End
};

// Parses the header from the whole file, then feeds the payload in pieces
// of pieceSize bytes of the file (0: all at once), ends the stream and
// collects its entries.
inline Decoded DecodeWebFile(const std::vector<UInt8>& file, size_t pieceSize, UInt32 crc = 0)
{
    Decoded result;
    WebStreamHeader header;
    result.parse = ParseWebStreamHeader(header, file.data(), file.data() + file.size());
    if (result.parse != WebHeaderParseResult::Complete)
        return result;
    std::unique_ptr<FileStream> stream = MakeStream(header);
    stream->SetExpectedCrc(crc);
    if (pieceSize == 0)
        pieceSize = file.size();
    for (size_t at = header.headerSize; at < file.size();)
    {
        const size_t pieceEnd = std::min(file.size(), (at / pieceSize + 1) * pieceSize);
        stream->FeedData(file.data() + at, pieceEnd - at);
        at = pieceEnd;
    }
    stream->End();
    result.error = stream->GetError();
    result.processed = stream->GetProcessedSize();
    result.total = stream->GetTotalSize();
    MutexLock lock(stream->GetMutex());
    for (const FileStreamEntry& entry : stream->GetEntries())
        result.files.push_back(WebFileSource{entry.name, EntryBytes(entry)});
    return result;
}
} // namespace webfile_test
