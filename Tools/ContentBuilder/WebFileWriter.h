#pragma once
// Writes web files (and so asset bundles, whose files are serialized files):
// the header, then the payload, the directory followed by the files in the
// order given, compressed as one LZMA stream ("VelmoWeb") or stored as it is
// ("VelmoRaw").
#include <vector>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"

struct WebFileSource
{
    EngineString name;
    std::vector<UInt8> bytes;
};

struct WebFileWriteOptions
{
    bool compressed = true;
    UInt32 formatVersion = 3;
    EngineString firstVersionText = "3.x.x";
    EngineString secondVersionText = "4.5.4p2";
    // Checkpoint i completes once the first checkpointFileCounts[i] files
    // are there; empty: one checkpoint after every file.
    std::vector<UInt32> checkpointFileCounts;
    // Leading checkpoints needed before the file counts as ready; -1: all.
    SInt32 levelsBeforeStreaming = -1;
    // The player keeps one dictionary of this size for all its downloads.
    UInt32 dictionarySize = 8388608;
    int compressionLevel = 5;
};

// The uncompressed payload: directory, then the files. False (with the
// reason) when a name holds a NUL, the directory passes the first 102400
// bytes or the payload the format's size limit.
bool BuildWebFilePayload(const std::vector<WebFileSource>& files, std::vector<UInt8>& payload, EngineString* error);

// The whole web file. Checkpoint ends are the payload ends of the files
// named; every stored end is the complete file size (the player does not
// read it).
bool WriteWebFile(const std::vector<WebFileSource>& files, const WebFileWriteOptions& options, std::vector<UInt8>& out,
                  EngineString* error = nullptr);

// The 13-byte-headed LZMA stream of the payload: properties, the 8-byte
// little-endian size, the data without end marker.
bool CompressWebFilePayload(const std::vector<UInt8>& payload, const WebFileWriteOptions& options,
                            std::vector<UInt8>& out, EngineString* error = nullptr);

// The header alone, with its headerSize and completeFileSize filled in for
// a payload of storedPayloadSize bytes (exposed for fixtures of odd headers).
std::vector<UInt8> BuildWebFileHeader(const WebFileWriteOptions& options, const std::vector<std::pair<UInt32, UInt32>>& checkpoints,
                                      UInt32 storedPayloadSize);

// The web file's CRC as the player checks it: the files' bytes in order.
UInt32 WebFileContentCrc(const std::vector<WebFileSource>& files);

// The webfile command's arguments: [--raw] OUTPUT ENTRY..., each ENTRY
// NAME=PATH (the file's bytes) or NAME=@DESCRIPTION.json (built as a
// serialized file). absolute makes a command-line path absolute. Returns the
// exit code (2 for bad usage).
typedef EngineString (*WebFileArgumentPath)(const char* argument);
int RunWebFileCommand(const std::vector<EngineString>& arguments, WebFileArgumentPath absolute);
