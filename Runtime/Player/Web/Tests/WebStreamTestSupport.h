#pragma once
// Web files for the web stream's tests and benchmark: a header with its
// checkpoints, then the payload (directory and files), raw or as one LZMA
// stream in the classic layout.
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Core/Misc/BaseTypes.h"
#define VELMO_LZMA_ENCODER
#include "Runtime/Player/Web/WebFileLzma.h"

namespace webtest
{
struct WebFileSpec
{
    bool compressed = true;
    std::vector<std::pair<std::string, std::string>> files;
    // Checkpoint i is complete with the last byte of file checkpointFiles[i] (1-based).
    std::vector<int> checkpointFiles;
    UInt32 levelsBeforeStreaming = 0;
    UInt32 formatVersion = 2;
    // Bytes between the header's fields and its end.
    size_t headerPadding = 0;
    int lzmaLevel = 1;
};

inline void PutU32(std::vector<UInt8>& out, UInt32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<UInt8>(value >> shift));
}

inline void PutText(std::vector<UInt8>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

inline std::vector<UInt8> Payload(const WebFileSpec& spec, std::vector<UInt32>* fileEnds = nullptr)
{
    size_t directorySize = 4;
    for (const auto& file : spec.files)
        directorySize += file.first.size() + 1 + 8;
    std::vector<UInt8> payload;
    PutU32(payload, static_cast<UInt32>(spec.files.size()));
    UInt32 offset = static_cast<UInt32>(directorySize);
    for (const auto& file : spec.files)
    {
        PutText(payload, file.first);
        PutU32(payload, offset);
        PutU32(payload, static_cast<UInt32>(file.second.size()));
        offset += static_cast<UInt32>(file.second.size());
        if (fileEnds != nullptr)
            fileEnds->push_back(offset);
    }
    for (const auto& file : spec.files)
        payload.insert(payload.end(), file.second.begin(), file.second.end());
    return payload;
}

inline void* LzmaTestAlloc(void*, size_t size) { return ::operator new(size); }
inline void LzmaTestFree(void*, void* address) { ::operator delete(address); }

// 5 property bytes, the 8-byte little-endian size, the compressed data.
inline std::vector<UInt8> LzmaCompress(const std::vector<UInt8>& data, int level = 5)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = level;
    props.dictSize = 1 << 23;
    std::vector<UInt8> out(13 + data.size() + data.size() / 2 + 65536);
    SizeT propsSize = LZMA_PROPS_SIZE;
    SizeT destLen = out.size() - 13;
    ISzAlloc alloc = {LzmaTestAlloc, LzmaTestFree};
    if (LzmaEncode(out.data() + 13, &destLen, data.data(), data.size(), &props, out.data(), &propsSize, 0, nullptr,
                   &alloc, &alloc) != SZ_OK)
        return {};
    const UInt64 size = data.size();
    for (int i = 0; i < 8; ++i)
        out[5 + i] = static_cast<UInt8>(size >> (8 * i));
    out.resize(13 + destLen);
    return out;
}

inline std::vector<UInt8> Header(const WebFileSpec& spec, const std::vector<UInt32>& fileEnds, size_t payloadSize)
{
    std::vector<UInt8> header;
    PutText(header, spec.compressed ? "VelmoWeb" : "VelmoRaw");
    PutU32(header, spec.formatVersion);
    PutText(header, "4.x.x");
    PutText(header, "4.5.4p2");
    PutU32(header, 0);
    const size_t sizeAt = header.size();
    PutU32(header, 0); // headerSize, below
    PutU32(header, spec.levelsBeforeStreaming);
    PutU32(header, static_cast<UInt32>(spec.checkpointFiles.size()));
    for (int file : spec.checkpointFiles)
    {
        PutU32(header, 0);
        PutU32(header, fileEnds[file - 1]);
    }
    const size_t completeAt = header.size();
    if (spec.formatVersion >= 2)
        PutU32(header, 0);
    if (spec.formatVersion >= 3)
        PutU32(header, 0);
    header.resize(header.size() + spec.headerPadding);
    const UInt32 headerSize = static_cast<UInt32>(header.size());
    std::vector<UInt8> word;
    PutU32(word, headerSize);
    std::memcpy(header.data() + sizeAt, word.data(), 4);
    if (spec.formatVersion >= 2)
    {
        word.clear();
        PutU32(word, static_cast<UInt32>(headerSize + payloadSize));
        std::memcpy(header.data() + completeAt, word.data(), 4);
    }
    return header;
}

inline std::vector<UInt8> MakeWebFile(const WebFileSpec& spec)
{
    std::vector<UInt32> fileEnds;
    std::vector<UInt8> payload = Payload(spec, &fileEnds);
    if (spec.compressed)
        payload = LzmaCompress(payload, spec.lzmaLevel);
    std::vector<UInt8> file = Header(spec, fileEnds, payload.size());
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

inline UInt32 HeaderSize(const std::vector<UInt8>& file)
{
    const size_t at = std::strlen(reinterpret_cast<const char*>(file.data())) + 1 + 4;
    size_t cursor = at;
    cursor += std::strlen(reinterpret_cast<const char*>(file.data()) + cursor) + 1;
    cursor += std::strlen(reinterpret_cast<const char*>(file.data()) + cursor) + 1;
    cursor += 4;
    return (UInt32(file[cursor]) << 24) | (UInt32(file[cursor + 1]) << 16) | (UInt32(file[cursor + 2]) << 8) |
           file[cursor + 3];
}

// The payload end of checkpoint index i.
inline UInt32 CheckpointEnd(const WebFileSpec& spec, size_t i)
{
    std::vector<UInt32> fileEnds;
    Payload(spec, &fileEnds);
    return fileEnds[spec.checkpointFiles[i] - 1];
}
} // namespace webtest
