#pragma once
// Web files for the web stream's tests and those of its users, written by
// the content builder's writer: files of text bytes, the checkpoints as file
// counts, the format version and an optional longer header.
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Player/Web/WebFile.h"
#include "Tools/ContentBuilder/WebFileWriter.h"

namespace webtest
{
struct WebFileLayout
{
    bool compressed = true;
    std::vector<std::pair<std::string, std::string>> files;
    // Checkpoint i is complete with the last byte of file checkpointFiles[i]
    // (1-based); empty: a header without checkpoints.
    std::vector<int> checkpointFiles;
    UInt32 levelsBeforeStreaming = 0;
    UInt32 formatVersion = 2;
    // Bytes added to the header (in its first version text).
    size_t headerPadding = 0;
    int lzmaLevel = 1;
};

inline std::vector<WebFileSource> Sources(const WebFileLayout& layout)
{
    std::vector<WebFileSource> sources;
    for (const auto& file : layout.files)
        sources.push_back({file.first, std::vector<UInt8>(file.second.begin(), file.second.end())});
    return sources;
}

// Empty when the writer refuses the layout.
inline std::vector<UInt8> MakeWebFile(const WebFileLayout& layout)
{
    WebFileWriteOptions options;
    options.compressed = layout.compressed;
    options.formatVersion = layout.formatVersion;
    options.firstVersionText += std::string(layout.headerPadding, 'x');
    options.levelsBeforeStreaming = static_cast<SInt32>(layout.levelsBeforeStreaming);
    options.compressionLevel = layout.lzmaLevel;
    const std::vector<WebFileSource> sources = Sources(layout);
    std::vector<UInt8> file;
    if (!layout.checkpointFiles.empty())
    {
        options.checkpointFileCounts.assign(layout.checkpointFiles.begin(), layout.checkpointFiles.end());
        if (!WriteWebFile(sources, options, file))
            file.clear();
        return file;
    }
    // The writer's files always have a checkpoint: the header alone here.
    std::vector<UInt8> payload, stored;
    if (!BuildWebFilePayload(sources, payload, nullptr))
        return {};
    if (layout.compressed && !CompressWebFilePayload(payload, options, stored))
        return {};
    const std::vector<UInt8>& body = layout.compressed ? stored : payload;
    file = BuildWebFileHeader(options, {}, static_cast<UInt32>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

inline WebStreamHeader HeaderOf(const std::vector<UInt8>& file)
{
    WebStreamHeader header;
    ParseWebStreamHeader(header, file.data(), file.data() + file.size());
    return header;
}

inline UInt32 HeaderSize(const std::vector<UInt8>& file) { return HeaderOf(file).headerSize; }

// The payload end of checkpoint index i.
inline UInt32 CheckpointEnd(const WebFileLayout& layout, size_t i)
{
    return HeaderOf(MakeWebFile(layout)).checkpoints.at(i).payloadEnd;
}
} // namespace webtest
