// Shaders from text sources, material property names as text, and script
// mapper entries that take their shader's declared name.
#include "Tools/ContentBuilder/Internal/ContentShaders.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <rapidjson/document.h>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/ParserShader.h"
#include "Runtime/Shaders/ShaderKit/ShaderBuild.h"
#include "Runtime/Shaders/ShaderLookup.h"
#include "Tools/ContentBuilder/ContentReferenceTable.h"
#include "Tools/ContentBuilder/ContentTextures.h"
#include "Tools/ContentBuilder/Internal/ContentDescription.h"

namespace
{
// The parse without a device reads every labelled program.
constexpr int kContentShaderRenderer = 4;

// A class name takes precedence over the number; classID counts only when the name is empty.
int ContentObjectClassID(const ContentObjectDescription& object)
{
    return object.className.empty() ? object.classID : StringToClassID(object.className);
}

// Puts relative paths under the content source folder: with the folder "Art",
// "Shaders/Glass.shader" becomes "Art/Shaders/Glass.shader". Empty paths, paths starting with a
// slash and all paths while no folder is set come back unchanged.
EngineString ContentShaderSourcePath(const EngineString& path)
{
    const EngineString& folder = GetContentSourceFolder();
    if (path.empty() || path[0] == '/' || folder.empty())
        return path;
    return AppendPathName(folder, path);
}

// The shader names of a parse tree in the order the engine's build looks
// them up: the UsePass entries (the part before the last slash), the
// fallback, the named dependencies.
std::vector<EngineString> ContentShaderReferences(const ShaderKit::ParserShader& shader)
{
    // Names may repeat here; Prepare drops duplicates once they are resolved to identifiers.
    std::vector<EngineString> names;
    for (const auto& subShader : shader.subShaders)
        for (const auto& pass : subShader->passes)
            if (pass->type == ShaderKit::kParserPassUse)
            {
                const EngineString& text = static_cast<const ShaderKit::ParserUsePass&>(*pass).name;
                // "Custom/Glass/BASE" yields "Custom/Glass". Text without a slash, or with its
                // only slash at the start, has no shader part and is skipped.
                const size_t slash = text.rfind('/');
                if (slash != EngineString::npos && slash != 0)
                    names.push_back(text.substr(0, slash));
            }
    if (!shader.fallback.empty())
        names.push_back(shader.fallback);
    for (const auto& [name, shaderName] : shader.dependencies)
        if (!shaderName.empty())
            names.push_back(shaderName);
    return names;
}

// Tells a lone reference from an entry that is already a pair: arrays do not match, so the mapper
// rewrite leaves them as they are.
bool IsContentReferenceValue(const rapidjson::Value& value)
{
    return value.IsNull() || value.IsInt() || (value.IsObject() && value.HasMember("id"));
}

// The script mapper's lone references become (reference, declared name).
void RewriteScriptMapperEntries(rapidjson::Value& fields, rapidjson::Document::AllocatorType& allocator,
                                const std::map<SInt32, EngineString>& names, const EngineString& where,
                                std::vector<EngineString>& errors)
{
    // Fields without this exact nesting are left alone and no error is added.
    if (!fields.HasMember("m_Shaders") || !fields["m_Shaders"].IsObject() ||
        !fields["m_Shaders"].HasMember("m_ObjectToName") || !fields["m_Shaders"]["m_ObjectToName"].IsArray())
        return;
    for (rapidjson::Value& entry : fields["m_Shaders"]["m_ObjectToName"].GetArray())
    {
        if (!IsContentReferenceValue(entry))
            continue;
        // A bare integer is itself the local identifier, while an object carries it in "id". Any
        // "file" member, even one of 0, makes the entry non-local. A null entry passes the filter
        // above but has no integer id, so it ends in the error below.
        const rapidjson::Value& id = entry.IsObject() ? entry["id"] : entry;
        const bool local = !entry.IsObject() || !entry.HasMember("file");
        auto found = local && id.IsInt() ? names.find(id.GetInt()) : names.end();
        if (found == names.end())
        {
            errors.push_back(where + ": a script mapper entry without a name must be a shader of this file with a "
                                     "source");
            continue;
        }
        // With shader 3 declared as "Custom/Glass", the entry 3 becomes [3, "Custom/Glass"]. The
        // reference is copied first because the entry's slot is overwritten at the end, and that
        // assignment moves the pair instead of copying it.
        rapidjson::Value pair(rapidjson::kArrayType);
        rapidjson::Value reference;
        reference.CopyFrom(entry, allocator);
        pair.PushBack(reference, allocator);
        pair.PushBack(rapidjson::Value(found->second.c_str(), rapidjson::SizeType(found->second.size()), allocator),
                      allocator);
        entry = pair;
    }
}

// Material property names given as text become the name's stream record.
void RewriteMaterialPropertyNames(rapidjson::Value& fields, rapidjson::Document::AllocatorType& allocator)
{
    if (!fields.HasMember("m_SavedProperties") || !fields["m_SavedProperties"].IsObject())
        return;
    rapidjson::Value& saved = fields["m_SavedProperties"];
    // The three maps share one entry form, so a single loop serves them. A map that is absent or
    // not an array is skipped.
    for (const char* map : {"m_TexEnvs", "m_Floats", "m_Colors"})
    {
        if (!saved.HasMember(map) || !saved[map].IsArray())
            continue;
        for (rapidjson::Value& entry : saved[map].GetArray())
        {
            // An entry may be a two-element array or an object with "first"; key points at the
            // name inside the entry so that it can be replaced in place.
            rapidjson::Value* key = nullptr;
            if (entry.IsArray() && entry.Size() == 2)
                key = &entry[0];
            else if (entry.IsObject() && entry.HasMember("first"))
                key = &entry["first"];
            // Keys that are already records are not strings and stay untouched, so running this
            // twice changes nothing more.
            if (key == nullptr || !key->IsString())
                continue;
            // "_Color" becomes {"name": "_Color"}. The text is copied before the record replaces
            // the value it came from.
            rapidjson::Value record(rapidjson::kObjectType);
            rapidjson::Value text;
            text.CopyFrom(*key, allocator);
            record.AddMember("name", text, allocator);
            *key = record;
        }
    }
}
} // namespace

bool IsContentShaderSourceKey(const char* key)
{
    return std::strcmp(key, "source") == 0;
}

void AdoptContentShaderName(Object& object)
{
    // The qualified call reads the name as NamedObject stores it, bypassing any override in
    // Shader. Objects of other classes pass through unchanged.
    if (Shader* shader = dynamic_cast<Shader*>(&object))
        shader->SetShaderName(shader->NamedObject::GetName());
}

// Works in three passes: parse each source, resolve the names between them, then rewrite mapper
// and material fields. Resolving waits until all sources are parsed, so a shader may refer to one
// that comes later in the description. Must run before Apply, which reads the results. Problems
// are collected and the loop goes on, so one run reports as many as it can.
void ContentShaderSources::Prepare(ContentDescription& description, std::vector<EngineString>& errors)
{
    m_Sources.clear();
    std::map<EngineString, SInt32> byName; // the first shader of each declared name
    for (const ContentObjectDescription& object : description.objects)
    {
        if (object.shaderSource == nullptr)
            continue;
        const EngineString where = DescribeContentObject(object);
        if (ContentObjectClassID(object) != kShaderClassID)
        {
            errors.push_back(where + ": \"source\" belongs to shaders");
            continue;
        }
        if (!object.shaderSource->IsString() || object.shaderSource->GetStringLength() == 0)
        {
            errors.push_back(where + ": \"source\" must be a path");
            continue;
        }
        if (object.hasRawData)
        {
            errors.push_back(where + ": \"source\" and \"data\" exclude each other");
            continue;
        }
        // The entry is created before the file is read, so a failed source still has one. The
        // parsed flag, set only after a parse without errors, is what lets the later passes and
        // Apply use it.
        Source& source = m_Sources[object.localIdentifier];
        const EngineString path = ContentShaderSourcePath(object.shaderSource->GetString());
        if (!IsFileCreated(path) || !ReadStringFromFile(&source.text, path))
        {
            errors.push_back(where + ": cannot read \"" + path + "\"");
            continue;
        }
        ShaderErrors messages;
        std::unique_ptr<ShaderKit::ParserShader> tree(ShaderKit::ParseShaderSource(
            source.text.data(), source.text.size(), kContentShaderRenderer, messages));
        // Warnings are not passed on; only errors reach the caller.
        for (const ShaderError& message : messages)
            if (!message.warning)
                errors.push_back(where + ": \"" + path + "\" line " + std::to_string(message.line) + ": " +
                                 message.message);
        if (tree == nullptr)
        {
            // A parse that yields no tree and no error still gets a message, so that a failed
            // source is not dropped silently.
            if (!messages.HasErrors())
                errors.push_back(where + ": \"" + path + "\" does not parse");
            continue;
        }
        // A tree can exist alongside errors. They were reported above, and such a tree is not
        // used.
        if (messages.HasErrors())
            continue;
        source.parsed = true;
        source.name = tree->name;
        source.references = ContentShaderReferences(*tree);
        // emplace keeps the first entry, so a second shader declaring the same name does not take
        // over references to it.
        byName.emplace(source.name, object.localIdentifier);
    }

    for (auto& [local, source] : m_Sources)
    {
        if (!source.parsed)
            continue;
        for (const EngineString& name : source.references)
        {
            auto found = byName.find(name);
            // The name is tried as written first. Only when no shader here declares it is it
            // looked up as a legacy name and tried again under its current one.
            if (found == byName.end())
                if (const char* current = LookupLegacyShaderName(name.c_str()))
                    found = byName.find(current);
            if (found == byName.end())
            {
                errors.push_back("object " + std::to_string(local) + " (Shader): no shader of this file is named \"" +
                                 name + "\"");
                continue;
            }
            // A shader does not depend on itself: its own parse never finds it.
            if (found->second == local)
                continue;
            // Several passes may use the same shader. The linear search keeps the order of first
            // use: references to A, B and A again give the identifiers of A and B.
            if (std::find(source.dependencies.begin(), source.dependencies.end(), found->second) ==
                source.dependencies.end())
                source.dependencies.push_back(found->second);
        }
    }

    // Holds parsed shaders only, so a mapper entry naming a shader whose source failed gets its
    // own error as well.
    std::map<SInt32, EngineString> names;
    for (const auto& [local, source] : m_Sources)
        if (source.parsed)
            names[local] = source.name;
    // The values put into the fields must come from the document's own allocator, so that they
    // live as long as the fields do.
    auto& allocator = description.document.GetAllocator();
    for (const ContentObjectDescription& object : description.objects)
    {
        if (object.fields == nullptr)
            continue;
        // The fields point into the description's own document.
        rapidjson::Value& fields = const_cast<rapidjson::Value&>(*object.fields);
        const int classID = ContentObjectClassID(object);
        if (classID == kScriptMapperClassID)
            RewriteScriptMapperEntries(fields, allocator, names, DescribeContentObject(object), errors);
        else if (classID == kMaterialClassID)
            RewriteMaterialPropertyNames(fields, allocator);
    }
}

// Fills a live shader from what Prepare stored under the same local identifier. Objects without a
// parsed source, and objects that are not shaders, are left unchanged.
void ContentShaderSources::Apply(Object& object, const ContentObjectDescription& description,
                                 ContentReferenceTable& table, std::vector<EngineString>& errors) const
{
    auto found = m_Sources.find(description.localIdentifier);
    Shader* shader = dynamic_cast<Shader*>(&object);
    // Sources that could not be read or parsed were reported by Prepare.
    if (found == m_Sources.end() || !found->second.parsed || shader == nullptr)
        return;
    const Source& source = found->second;
    // Stored as it is: the player parses it when the shader loads.
    shader->SetScriptDirect(source.text);
    shader->SetName(source.name.c_str());
    shader->SetShaderName(source.name); // what the shader writes as its name
    ShaderDependencyList& dependencies = shader->GetDependencies();
    // The list is rebuilt from the resolved references, so earlier entries must not remain in
    // front of them.
    dependencies.clear();
    // File 0 is this file. The table turns each local identifier into an instance ID, and the
    // stored order of first use is kept.
    for (SInt32 local : source.dependencies)
        dependencies.push_back(PPtr<Shader>(table.GetInstanceID(0, local)));
    shader->SetBaked(true);
}
