// Text assets from files, and the reading of a file a description names (paths relative to the description).
#include "Tools/ContentBuilder/Internal/ContentTextAssets.h"
#include <cstring>
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/Files/File.h"
#include "Tools/ContentBuilder/ContentTextures.h"

// Loads the bytes of a file that a description names and turns each failure into one message that
// starts with where. A false result always comes with exactly one new entry in errors, so callers
// add none of their own. ApplyContentTextFile checks the object's class, reads through this
// function and stores the bytes only when it succeeds.
bool ReadContentSourceFile(const rapidjson::Value& value, const char* key, const char* what, const EngineString& where,
                           std::vector<EngineString>& errors, EngineString& bytes, EngineString& path)
{
    if (!value.IsString() || value.GetStringLength() == 0)
    {
        errors.push_back(where + ": \"" + EngineString(key) + "\" must be a path");
        return false;
    }
    // Taking the string with its length keeps a path with an embedded zero character whole instead
    // of cutting it there.
    path = ResolveContentSourcePath(EngineString(value.GetString(), value.GetStringLength()));
    if (!IsFileCreated(path) || !ReadStringFromFile(&bytes, path))
    {
        errors.push_back(where + ": cannot read " + EngineString(what) + " \"" + path + "\"");
        return false;
    }
    return true;
}

bool IsContentTextFileKey(const char* key) { return std::strcmp(key, "textFile") == 0; }

void ApplyContentTextFile(Object& object, const rapidjson::Value& value, const EngineString& where,
                          std::vector<EngineString>& errors)
{
    TextAsset* asset = dynamic_cast<TextAsset*>(&object);
    if (asset == nullptr)
    {
        errors.push_back(where + ": \"textFile\" belongs to a TextAsset");
        return;
    }
    EngineString bytes, path;
    // On failure the reader has already added its message, and the asset's text is left as it was.
    if (ReadContentSourceFile(value, "textFile", "the text file", where, errors, bytes, path))
        asset->SetScriptDirect(bytes);
}
