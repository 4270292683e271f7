#pragma once
// Script components (MonoBehaviour) in the content builder: their bytes are
// the head and their script class's fields, described by the engine's type
// tree of a behaviour holding an instance of that class (TypeTreeJson.h).
#include <functional>
#include <map>
#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Tools/ContentBuilder/ContentBuilder.h" // WriteContentObjectBytes

class Object;
class ContentReferenceTable;
struct ContentObjectDescription;

// What a MonoScript names.
struct ContentScriptName
{
    EngineString className;
    EngineString nameSpace;
    EngineString assemblyName;
};
// The file's MonoScripts by local identifier (null when there is none or it
// names nothing readable).
using ContentScriptLookup = std::function<const ContentScriptName*(SInt32 localIdentifier)>;

// The bytes of a script component from its description: fields not named keep
// what a new instance of the script class writes, made without running its
// constructor (zero, "", empty arrays; nested objects as the transfer makes
// them). A
// script that is missing (m_Script not a MonoScript of this file, or its class
// not loaded) leaves the head alone, and naming other fields is then an error.
bool BuildScriptComponent(const ContentObjectDescription& object, const ContentScriptLookup& scripts,
                          const ContentReferenceTable& references, std::vector<UInt8>& out,
                          std::vector<EngineString>& errors);

// The fields of a script component's bytes; false when they do not follow
// the type tree of its script (or of the head when the script is missing).
bool DumpScriptComponent(const UInt8* data, size_t size, const ContentScriptLookup& scripts,
                         const ContentReferenceTable& references, rapidjson::Value& fields,
                         rapidjson::Document::AllocatorType& allocator);
