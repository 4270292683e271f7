#include "Tools/ContentBuilder/BundleCommand.h"
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include "Runtime/Core/Files/CreateDirectoryRecursive.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Log/Log.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentTextures.h"

namespace
{
bool Fail(const EngineString& message)
{
    ErrorString(("velmo-content bundle: " + message).c_str());
    return false;
}

// The two named strings of a manifest entry.
bool EntryPaths(const rapidjson::Value& entry, const char* from, EngineString& source, EngineString& output)
{
    if (!entry.IsObject() || !entry.HasMember(from) || !entry[from].IsString() || !entry.HasMember("output") ||
        !entry["output"].IsString())
        return false;
    source = entry[from].GetString();
    output = entry["output"].GetString();
    return !source.empty() && !output.empty();
}
} // namespace

bool BuildBundle(const EngineString& manifestPath, const EngineString& outputFolder)
{
    EngineString text;
    if (!ReadStringFromFile(&text, manifestPath))
        return Fail("cannot read " + manifestPath);
    rapidjson::Document manifest;
    manifest.Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(text.c_str(), text.size());
    if (manifest.HasParseError() || !manifest.IsObject())
        return Fail(manifestPath + ": not a JSON object (" + rapidjson::GetParseError_En(manifest.GetParseError()) + ")");
    const EngineString base = DeleteLastPathNameComponent(manifestPath);
    if (!CreateDirectoryRecursive(outputFolder))
        return Fail("cannot make " + outputFolder);

    const struct
    {
        const char* list;
        const char* from;
        bool build;
    } lists[] = {{"files", "description", true}, {"copy", "source", false}};
    for (const auto& list : lists)
    {
        if (!manifest.HasMember(list.list))
            continue;
        if (!manifest[list.list].IsArray())
            return Fail(EngineString("\"") + list.list + "\" is not an array");
        for (const rapidjson::Value& entry : manifest[list.list].GetArray())
        {
            EngineString source, output;
            if (!EntryPaths(entry, list.from, source, output))
                return Fail(EngineString("an entry of \"") + list.list + "\" lacks \"" + list.from + "\" or \"output\"");
            EngineString content;
            const EngineString sourcePath = AppendPathName(base, source);
            const EngineString outputPath = AppendPathName(outputFolder, output);
            if (!ReadStringFromFile(&content, sourcePath))
                return Fail("cannot read " + sourcePath);
            if (list.build)
            {
                SetContentSourceFolder(DeleteLastPathNameComponent(sourcePath)); // texture sources
                if (!BuildSerializedFile(content, outputPath))
                    return Fail("cannot build " + outputPath + " from " + sourcePath);
            }
            else if (!CreateDirectoryRecursive(DeleteLastPathNameComponent(outputPath)) ||
                     !WriteBytesToFile(content.data(), static_cast<SInt32>(content.size()), outputPath))
                return Fail("cannot write " + outputPath);
        }
    }
    if (manifest.HasMember("folders"))
    {
        if (!manifest["folders"].IsArray())
            return Fail("\"folders\" is not an array");
        for (const rapidjson::Value& folder : manifest["folders"].GetArray())
            if (!folder.IsString() || !CreateDirectoryRecursive(AppendPathName(outputFolder, folder.GetString())))
                return Fail("cannot make a folder of \"folders\"");
    }
    return true;
}
