#pragma once
// Lays out a serialized file from objects whose data is already in binary
// stream form: the big-endian header, the little-endian metadata (engine
// version, target platform, object table, external references) and the
// object data. The engine only reads this format; this is its one writer.
#include <vector>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"

// What the reader checks: format 9, engine version and build target.
enum
{
    kContentFormatVersion = 9,
    kContentTargetPlatform = 9,
    kSerializedFileHeaderSize = 20,
    kObjectTableEntrySize = 20,
};
extern const char* const kContentEngineVersion; // "4.5.4p2"

struct SerializedObjectData
{
    SInt32 localIdentifier = 0;
    SInt32 classID = 0;    // stored as u16
    SInt32 typeID = 0;     // stored as s32; readers ignore it
    bool destroyed = false;
    std::vector<UInt8> data; // the object's binary stream bytes
};

struct SerializedExternalReference
{
    EngineString path;      // the referenced serialized file's path
    EngineString assetPath; // stored, never used by the reader
    UInt32 guid[4] = {0, 0, 0, 0};
    SInt32 type = 0;
};

struct SerializedFileContents
{
    EngineString engineVersion = kContentEngineVersion;
    SInt32 targetPlatform = kContentTargetPlatform;
    std::vector<SerializedObjectData> objects; // any order; written sorted
    std::vector<SerializedExternalReference> externals; // file ID k = externals[k - 1]
};

// Where each object landed, for callers that check or report the layout.
struct SerializedFileLayoutEntry
{
    SInt32 localIdentifier;
    UInt32 fileOffset; // from the start of the file (a multiple of 4)
    UInt32 byteSize;
};

// Writes the whole file into out (replacing its contents). The object table is
// sorted by local identifier, the data offset and every object start are
// multiples of 4, and padding bytes are zero. Fails (false, error set, out
// empty) on a duplicate local identifier or one below 1, a class ID outside u16, or
// a file that would not fit the 32-bit sizes. layout, when given, receives the
// objects in table order.
bool WriteSerializedFile(const SerializedFileContents& contents, std::vector<UInt8>& out,
                         EngineString* error, std::vector<SerializedFileLayoutEntry>* layout = nullptr);
