/*
 * Builds a bundle in two passes over one manifest. The first parses each readable description and
 * looks for references that would reach a level file's objects; when it finds one, the build stops
 * with only the output folder made. The second goes through the "files" and "copy" lists, building
 * or copying entry by entry, and last makes the plain folders. Problems the first pass can't
 * judge, such as a missing source, are left to the second, which returns at the first failure and
 * leaves what was already written in place.
 */
#include "Tools/ContentBuilder/BundleCommand.h"
#include <algorithm>
#include <vector>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include "Runtime/Core/Files/CreateDirectoryRecursive.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentTextures.h"

namespace
{
// Returns false in every case, so a caller can report and fail in one statement;
// CheckLevelReferences stores the result instead and goes on looking.
bool Fail(const EngineString& message)
{
    ErrorString(("velmo-content bundle: " + message).c_str());
    return false;
}

// The two named strings of a manifest entry.
bool EntryPaths(const rapidjson::Value& entry, const char* from, EngineString& source, EngineString& output)
{
    // HasMember comes before operator[], since rapidjson asserts on a member that isn't there. The
    // two outputs are set only once both strings are known to exist.
    if (!entry.IsObject() || !entry.HasMember(from) || !entry[from].IsString() || !entry.HasMember("output") ||
        !entry["output"].IsString())
        return false;
    source = entry[from].GetString();
    output = entry["output"].GetString();
    // An empty path counts as a missing one, as it would name no file.
    return !source.empty() && !output.empty();
}

// "mainData" and "level<N>", in any case: the files levels load from.
bool IsLevelFileName(const EngineString& path)
{
    const EngineString name = ToLower(GetLastPathNameComponent(path));
    if (name == "maindata")
        return true;
    // The size test asks for at least one digit, as all_of is true for an empty range: "level12"
    // passes, "level" and "level1a" don't.
    return name.size() > 5 && name.compare(0, 5, "level") == 0 &&
           std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A reference as the description wrote it; file points into the parsed document, so the document
// has to outlive it.
struct NamedReference
{
    const rapidjson::Value* file; // null: the description's own file
    SInt64 id;
};

// The references below a value: {"file": F, "id": N}; with ownNumbers also
// bare numbers and {"id": N} (every number of a resource manager's fields is one).
void CollectReferences(const rapidjson::Value& value, bool ownNumbers, std::vector<NamedReference>& out)
{
    if (value.IsObject())
    {
        // An object with both members is taken as one reference and not searched further. A lone
        // {"id": N} must have no other member, or a plain structure with an id field would be
        // taken for a reference and its other fields skipped. A bare 0 counts as no reference.
        const bool hasID = value.HasMember("id") && value["id"].IsInt64();
        if (hasID && value.HasMember("file"))
            out.push_back({&value["file"], value["id"].GetInt64()});
        else if (hasID && ownNumbers && value.MemberCount() == 1)
            out.push_back({nullptr, value["id"].GetInt64()});
        else
            for (const auto& member : value.GetObject())
                CollectReferences(member.value, ownNumbers, out);
    }
    else if (value.IsArray())
        for (const rapidjson::Value& element : value.GetArray())
            CollectReferences(element, ownNumbers, out);
    else if (ownNumbers && value.IsInt64() && value.GetInt64() != 0)
        out.push_back({nullptr, value.GetInt64()});
}

// A level file's objects load with their level as copies of their own, which
// nothing maps back to the file: a reference from another file, or from the
// main data file's resource manager (read before the level), would reach a
// second instance. Such objects belong in an asset file.
bool CheckLevelReferences(const rapidjson::Document& description, const EngineString& source, const EngineString& output)
{
    if (!description.IsObject() || !description.HasMember("objects") || !description["objects"].IsArray())
        return true; // the builder reports it
    std::vector<EngineString> externals;
    if (description.HasMember("externals") && description["externals"].IsArray())
        for (const rapidjson::Value& external : description["externals"].GetArray())
        {
            // An external is a string or an object with "path". One that is neither still adds an
            // empty entry, so the positions stay in step with the file numbers used below.
            const rapidjson::Value* path = external.IsObject() && external.HasMember("path") ? &external["path"] : &external;
            externals.push_back(path->IsString() ? path->GetString() : "");
        }
    bool sound = true;
    for (const rapidjson::Value& object : description["objects"].GetArray())
    {
        if (!object.IsObject() || !object.HasMember("fields") || !object.HasMember("id") || !object["id"].IsInt64())
            continue;
        // The class may be given by name or by number. For this class bare numbers in the fields
        // count as references; in other objects a bare number may be any value, so only references
        // with "file" are collected.
        const bool resources = object.HasMember("class") &&
                               ((object["class"].IsString() && EngineString(object["class"].GetString()) == "ResourceManager") ||
                                (object["class"].IsInt() && object["class"].GetInt() == 147));
        std::vector<NamedReference> references;
        CollectReferences(object["fields"], resources, references);
        for (const NamedReference& reference : references)
        {
            // Starts as the own file, which a null file and the number 0 both mean. Other numbers
            // count the externals from 1: "file": 2 takes externals[1], and a number past the list
            // falls to the last branch and is skipped.
            EngineString file = output;
            if (reference.file != nullptr && reference.file->IsString())
                file = reference.file->GetString();
            else if (reference.file != nullptr && reference.file->IsInt64() && reference.file->GetInt64() > 0 &&
                     static_cast<UInt64>(reference.file->GetInt64()) <= externals.size())
                file = externals[static_cast<size_t>(reference.file->GetInt64() - 1)];
            else if (reference.file != nullptr && !(reference.file->IsInt64() && reference.file->GetInt64() == 0))
                continue; // the builder reports it
            const bool own = file == output;
            // Objects of one level may refer to each other, so an own reference passes unless it
            // comes from the resource manager. A reference into some other level file is reported
            // whichever object holds it.
            if (!IsLevelFileName(file) || (own && !resources))
                continue;
            sound = Fail(FormatString("%s: object %lld refers to object %lld of the level file \"%s\"; a level's "
                                      "objects load as copies of their own, so keep it in an asset file",
                                      source.c_str(), static_cast<long long>(object["id"].GetInt64()),
                                      static_cast<long long>(reference.id), GetLastPathNameComponent(file).c_str()));
        }
    }
    return sound;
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

    // Every description is checked before anything is built.
    bool sound = true;
    if (manifest.HasMember("files") && manifest["files"].IsArray())
        for (const rapidjson::Value& entry : manifest["files"].GetArray())
        {
            EngineString source, output, content;
            if (!EntryPaths(entry, "description", source, output) || !ReadStringFromFile(&content, AppendPathName(base, source)))
                continue; // reported below
            rapidjson::Document description;
            description.Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(content.c_str(), content.size());
            // The call stands left of &&, so a description is still checked, and its problems
            // printed, after an earlier one failed.
            if (!description.HasParseError())
                sound = CheckLevelReferences(description, source, output) && sound;
        }
    if (!sound)
        return false;

    // Both lists take the same steps and differ in the name of the source member and in whether
    // the content is built or written unchanged. A list the manifest leaves out counts as empty.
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
                // Set anew before each build, as descriptions may lie in different folders and the
                // build takes the folder from this shared setting, not from an argument.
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
