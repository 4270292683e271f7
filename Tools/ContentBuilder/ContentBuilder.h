#pragma once
// The content builder: writes serialized files (format 9, little-endian,
// engine version "4.5.4p2", target platform 9, no type trees, 32-bit
// identifiers) from a JSON description of their objects, and reads such
// files back as the same JSON (dump). Objects are made with ProduceObject,
// Reset, filled through their class's field list by the text-reading
// backend and written by BinaryStreamWriter with references as (file ID,
// path ID) pairs; script components go by their type tree instead
// (TypeTreeJson.h), their script's fields included when its class is
// loaded. The description format is in README.md.
//
// Main thread, while nothing else loads: a build or dump installs its own
// reference translation as the persistent manager interface for its
// duration and puts the previous one back. Classes must be registered (the
// class registry) and have text functions (RegisterContentClass<T>).
#include <string>
#include <vector>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;
class JsonTransferReader;
class JsonTransferWriter;

// How the builder runs a class's field list with the text backends.
typedef void (*ContentTextReadFunction)(Object& object, JsonTransferReader& reader);
typedef void (*ContentTextWriteFunction)(Object& object, JsonTransferWriter& writer);
// Last registration of a class ID wins. See ContentClass.h for the template.
void RegisterContentClassFunctions(int classID, ContentTextReadFunction read, ContentTextWriteFunction write);
bool HasContentClassFunctions(int classID);

// Once per process after RuntimeInitialize: declares the engine's classes,
// registers them and runs their start-up phases and the message handlers,
// and gives the builder the engine classes' field lists (GameObject,
// Component, ...; EngineContentClasses.cpp).
// Classes declared later (DeclareClass<T>) are registered by calling it again.
void StartContentBuilderEngine();
// Script components get their script's fields when the script's class is
// loaded: in a process that runs scripting already (tests), or after this,
// which starts it the way the main program does without a data file (under
// dataFolder, with the engine API and the named script images, which the
// caller has registered) and then runs StartContentBuilderEngine. True when
// scripting runs afterwards.
bool StartContentBuilderScripting(const EngineString& dataFolder, const std::vector<std::string>& scriptImages);

// The description text -> the file's bytes. False with one message per
// problem in errors (also logged as errors); out is then empty.
bool BuildSerializedFileInMemory(const EngineString& description, std::vector<UInt8>& out,
                                 std::vector<EngineString>* errors = nullptr);
// The same, written to outPath (created or replaced; parent folders made).
bool BuildSerializedFile(const EngineString& description, const EngineString& outPath,
                         std::vector<EngineString>* errors = nullptr);

// Live objects -> file bytes, each written by its own TransferWrite.
// References between the given objects become file ID 0; references to any
// other object are written as (0, 0).
struct ContentLiveObject
{
    SInt32 localIdentifier;
    Object* object; // the caller keeps it
};
bool BuildSerializedFileFromObjects(const std::vector<ContentLiveObject>& objects,
                                    const std::vector<EngineString>& externalPaths, std::vector<UInt8>& out,
                                    std::vector<EngineString>* errors = nullptr);

// A serialized file (bytes or path) as the JSON of a description, with the
// header ("file") and each object's place ("layout") added; build ignores
// both. Objects without text functions come out as "data" hex.
// pathForMessages names the file in the reader's messages.
bool DumpSerializedFileBytes(const void* data, size_t size, EngineString& text,
                             std::vector<EngineString>* errors = nullptr,
                             const EngineString& pathForMessages = "memory");
bool DumpSerializedFile(const EngineString& path, EngineString& text, std::vector<EngineString>* errors = nullptr);

// The object's stream as the builder writes every object (transfer flag 0x1).
bool WriteContentObjectBytes(Object& object, std::vector<UInt8>& out);

// Writes a small set of valid serialized files into folder (the fuzzer's seed
// corpus): empty, objects of the engine classes, references and externals,
// destroyed entries. Returns the number written (0 on failure).
int WriteSerializedFileSeeds(const EngineString& folder);
