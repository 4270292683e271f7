#pragma once
// Text assets from a file in content descriptions (README.md, "Text assets"):
//   {"class": "TextAsset", "id": 300, "textFile": "../Textures/sprite-atlas.json",
//    "fields": {"m_Name": "sprite atlas.json"}}
// The file's bytes become m_Script when the description is built; a relative path is taken from the
// description's folder.
#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Core/Containers/EngineString.h"

class Object;

// Key of an object description that names its text file.
bool IsContentTextFileKey(const char* key);
// Sets the text asset's text (a TextAsset whose fields were read) to the named file's bytes.
void ApplyContentTextFile(Object& object, const rapidjson::Value& value, const EngineString& where,
                          std::vector<EngineString>& errors);

// The bytes of the file a description's key names (`key` and `what`, e.g. "the font file", for the messages):
// false, with one error, for a value that is no path or a file that cannot be read. `path` is the file's path.
bool ReadContentSourceFile(const rapidjson::Value& value, const char* key, const char* what, const EngineString& where,
                           std::vector<EngineString>& errors, EngineString& bytes, EngineString& path);
