/*
 * Converts a text description of engine objects into the bytes of a serialized file, and converts
 * such bytes back into JSON text. Building parses the description, makes a temporary engine object
 * for an entry given by fields, fills it, streams it to bytes and passes the collected entries to
 * the file writer; entries given as raw data skip the object, and script components are built
 * last. Dumping opens the bytes, reads objects back and shows them as fields where they can be
 * rewritten faithfully, otherwise as hex. Both directions share a table of read and write
 * functions indexed by class ID, which has to be filled beforehand, and keep a reference table in
 * force while objects are transferred. Messages are appended to a list the caller may supply, and
 * failures are also logged.
 */
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
// The writer's default flags let a dump hold NaN and infinite floats (CMakeLists.txt).
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Files/CreateDirectoryRecursive.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingStartup.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/PlayerClasses.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Serialize/SerializedAssetFile.h"
#include "Tools/ContentBuilder/ContentClass.h"
#include "Tools/ContentBuilder/Internal/ContentDescription.h"
#include "Tools/ContentBuilder/Internal/ContentScripts.h"
#include "Tools/ContentBuilder/Internal/ContentAnimation.h"
#include "Tools/ContentBuilder/Internal/ContentAnimatorClips.h"
#include "Tools/ContentBuilder/Internal/ContentAvatars.h"
#include "Tools/ContentBuilder/Internal/ContentAudio.h"
#include "Tools/ContentBuilder/Internal/ContentFonts.h"
#include "Tools/ContentBuilder/Internal/ContentTextAssets.h"
#include "Tools/ContentBuilder/Internal/ContentNavigation.h"
#include "Tools/ContentBuilder/Internal/ContentOcclusion.h"
#include "Tools/ContentBuilder/Internal/ContentPrimitives.h"
#include "Tools/ContentBuilder/Internal/ContentShaders.h"
#include "Tools/ContentBuilder/Internal/ContentTextures.h"
#include "Tools/ContentBuilder/ContentReferenceTable.h"
#include "Tools/ContentBuilder/JsonTransferReader.h"
#include "Tools/ContentBuilder/JsonTransferWriter.h"
#include "Tools/ContentBuilder/SerializedFileWriter.h"

namespace
{
// The pair of functions that moves one class between its object and its text fields. A null `read`
// marks the slot as unregistered.
struct ContentClassFunctions
{
    ContentTextReadFunction read = nullptr;
    ContentTextWriteFunction write = nullptr;
};
// Indexed directly by class ID. Static storage starts out zeroed, so a class has no functions
// until RegisterContentClassFunctions fills its slot.
ContentClassFunctions s_ClassFunctions[kClassIDCount];

const ContentClassFunctions* FindFunctions(int classID)
{
    // The range test has to come before the indexing, because class IDs arrive here straight from
    // files and may lie outside the table. A slot that has just a write function counts as empty.
    if (classID < 0 || classID >= kClassIDCount || s_ClassFunctions[classID].read == nullptr)
        return nullptr;
    return &s_ClassFunctions[classID];
}

// Errors go to the caller's list and to the log.
void Report(std::vector<EngineString>& errors, size_t from)
{
    // `from` is the size the list had before the caller's own work, so messages that were already
    // in it are not logged a second time.
    for (size_t i = from; i < errors.size(); ++i)
        ErrorString(errors[i].c_str());
}

// The objects built or dumped here are temporaries, yet a scripting manager
// takes its slot when made and empties it when deleted: the engine's
// managers get their slots back once the temporary is gone.
class KeepManagerSlots
{
public:
    KeepManagerSlots()
    {
        // Every slot is saved, as it is not known here which class the temporary will have.
        for (int slot = 0; slot < kManagerCount; ++slot)
            m_Managers[slot] = GetManagerPtrFromContext(slot);
    }
    ~KeepManagerSlots()
    {
        // Restoring has to follow the deletion of the temporary, which would otherwise empty the
        // slot again. Users therefore declare this guard before they make the object and delete
        // the object inside the same scope.
        for (int slot = 0; slot < kManagerCount; ++slot)
            SetManagerPtrInContext(slot, m_Managers[slot]);
    }
    // A copy would restore the same slots a second time, at a later moment, over whatever had been
    // put there since.
    KeepManagerSlots(const KeepManagerSlots&) = delete;
    KeepManagerSlots& operator=(const KeepManagerSlots&) = delete;

private:
    GameManager* m_Managers[kManagerCount];
};

// Used by the text reader when building and by the text writer when dumping, so both directions
// transfer under the same flags.
const UInt32 kBuildTransferFlags = kTransferSerializedFile;

// Works in passes: first the identifiers and classes of the whole file, then the ordinary objects,
// then the script components. A bad object adds its message and the loop goes on, so one run can
// report several mistakes. The description is changed on the way: class IDs and class names are
// filled in.
bool BuildFromDescription(ContentDescription& description, std::vector<UInt8>& out, std::vector<EngineString>& errors)
{
    std::set<EngineString> externalPaths;
    std::vector<EngineString> externals;
    for (const SerializedExternalReference& external : description.externals)
    {
        // A repeated path is reported but still appended, so positions in `externals` keep
        // matching the description. For a, b, a the third insert fails, one error is added and the
        // list still has three entries.
        if (!externalPaths.insert(external.path).second)
            errors.push_back("Duplicate external \"" + external.path + "\"");
        externals.push_back(external.path);
    }
    std::set<SInt32> localIdentifiers;
    // The identifiers of the whole file are collected before an object is read, so an object can
    // refer to one that stands later in the description.
    for (const ContentObjectDescription& object : description.objects)
        localIdentifiers.insert(object.localIdentifier);

    ContentReferenceTable table;
    table.SetFile(externals, localIdentifiers);
    // The table needs the classes ahead of the main loop, which is why names are resolved here as
    // well as there. A name that is not known is reported in the main loop.
    for (const ContentObjectDescription& object : description.objects)
        table.SetLocalClass(object.localIdentifier,
                            object.className.empty() ? object.classID : StringToClassID(object.className));
    // Stays in force until the function returns, and so covers the ordinary objects as well as the
    // script components.
    ScopedReferenceTranslation translation(table);
    // Shader sources first: materials, mappers and other shaders name them.
    ContentShaderSources shaders;
    shaders.Prepare(description, errors);

    SerializedFileContents contents;
    contents.externals = description.externals;
    // Script components come last: their MonoScripts name the script classes.
    std::map<SInt32, ContentScriptName> scripts;
    // Points into `description.objects`, which must not grow or shrink before the second loop has
    // run.
    std::vector<ContentObjectDescription*> scriptComponents;
    for (ContentObjectDescription& object : description.objects)
    {
        // A class name wins over a class ID given beside it, since it overwrites the ID.
        if (!object.className.empty())
        {
            object.classID = StringToClassID(object.className);
            if (object.classID < 0)
            {
                errors.push_back(DescribeContentObject(object) + ": unknown class \"" + object.className + "\"");
                continue;
            }
        }
        SerializedObjectData data;
        data.localIdentifier = object.localIdentifier;
        data.classID = object.classID;
        data.typeID = object.classID;
        data.destroyed = object.destroyed;
        // This comes before the class lookup, so raw entries need no registered class or factory.
        // A script component given as raw bytes is also finished here and is not deferred.
        if (object.hasRawData)
        {
            // Raw bytes may name any class ID (fixtures of unusual files).
            data.data = object.rawData;
            contents.objects.push_back(std::move(data));
            continue;
        }
        const ClassInfo* info = FindClassInfo(object.classID);
        // A class without a factory is abstract and cannot be produced; the message tells this
        // case from an ID that is not known at all.
        if (info == nullptr || info->factory == nullptr)
        {
            errors.push_back(DescribeContentObject(object) + ": unknown class " + std::to_string(object.classID) +
                             (info != nullptr ? " (abstract)" : ""));
            continue;
        }
        if (object.className.empty())
            object.className = info->className;
        if (object.classID == MonoBehaviour::kClassID)
        {
            // Deferring changes the order in the file: a description listing component, script,
            // texture is written as script, texture, component. Identifiers are unaffected.
            scriptComponents.push_back(&object);
            continue;
        }
        const ContentClassFunctions* functions = FindFunctions(object.classID);
        // A primitive mesh is made from its shape alone.
        if (functions == nullptr && object.primitive == nullptr)
        {
            errors.push_back(DescribeContentObject(object) + ": class \"" + info->className +
                             "\" has no text field list in the content builder (give \"data\" instead)");
            continue;
        }
        // Declared ahead of the object, so its destructor runs after DeleteObject at the end of
        // the iteration, and also on the early `continue`.
        KeepManagerSlots slots;
        Object* live = ProduceObject(object.classID, 0, kMemBaseObject, kCreateObjectDefault);
        if (live == nullptr)
        {
            errors.push_back(DescribeContentObject(object) + ": could not produce the object");
            continue;
        }
        // Reset has to run before the fields are read, or it would overwrite values taken from the
        // description.
        live->Reset();
        // Marks where this object's own errors begin. With two errors from earlier objects the
        // mark is 2; if reading the fields adds one, the size is 3, the gated steps below are
        // skipped for this object, and the loop still goes on to the next.
        const size_t errorsBefore = errors.size();
        if (functions != nullptr)
        {
            // A compressed clip may be given by its plain rotation curves.
            const rapidjson::Value* fields = object.fields;
            // This copy and the three below share the reader's scope, because `fields` may point
            // into one of them by the time the reader uses it.
            rapidjson::Document fieldsCopy;
            const bool compressClip = PrepareContentClipFields(object.classID, fields, fieldsCopy);
            // A navigation mesh's tile set may be hex or described.
            rapidjson::Document navMeshCopy;
            PrepareContentNavMeshFields(object.classID, fields, navMeshCopy, table, DescribeContentObject(object),
                                        errors);
            // An Animator clip's muscle clip is made from its curves.
            rapidjson::Document animatorClipCopy;
            PrepareContentAnimatorClipFields(object.classID, fields, animatorClipCopy, table,
                                             DescribeContentObject(object), errors);
            // A described avatar is compiled into its constant.
            rapidjson::Document avatarCopy;
            PrepareContentAvatarFields(object.classID, fields, avatarCopy, table, DescribeContentObject(object),
                                       errors);
            JsonTransferReader reader(fields, table, errors, DescribeContentObject(object), kBuildTransferFlags);
            functions->read(*live, reader);
            reader.Finish();
            if (compressClip)
                MarkContentClipCompressed(*live);
        }
        AdoptContentShaderName(*live);
        // Sources are applied after the fields, so they work on top of the values just read. The
        // error count is tested again before each source, as the step before it may have failed.
        if (object.imageSource != nullptr && errors.size() == errorsBefore)
            ApplyContentImageSource(*live, *object.imageSource, DescribeContentObject(object), errors);
        if (object.shaderSource != nullptr && errors.size() == errorsBefore)
            shaders.Apply(*live, object, table, errors);
        if (object.primitive != nullptr && errors.size() == errorsBefore)
            ApplyContentPrimitive(*live, *object.primitive, DescribeContentObject(object), errors);
        if (object.occlusion != nullptr && errors.size() == errorsBefore)
            ApplyContentOcclusion(*live, *object.occlusion, table, DescribeContentObject(object), errors);
        if (object.fontFile != nullptr && errors.size() == errorsBefore)
            ApplyContentFontFile(*live, *object.fontFile, DescribeContentObject(object), errors);
        if (object.textFile != nullptr && errors.size() == errorsBefore)
            ApplyContentTextFile(*live, *object.textFile, DescribeContentObject(object), errors);
        if (object.audioFile != nullptr && errors.size() == errorsBefore)
            ApplyContentAudioFile(*live, *object.audioFile, DescribeContentObject(object), errors);
        // The && keeps an object with errors from being streamed, so a failed source does not also
        // produce a message about the stream.
        if (errors.size() == errorsBefore && !WriteContentObjectBytes(*live, data.data))
            errors.push_back(DescribeContentObject(object) + ": writing the object's stream failed");
        // The names have to be taken before the script is deleted below. They are filed under the
        // local identifier, by which script components look them up.
        if (MonoScript* script = dynamic_cast<MonoScript*>(live))
            scripts[object.localIdentifier] = {script->GetScriptClassName(), script->GetNameSpace(),
                                               script->GetAssemblyName()};
        DeleteObject(live);
        // An object that failed is added too, but it cannot reach the output: the error list is no
        // longer empty, and that stops the writing below.
        contents.objects.push_back(std::move(data));
    }
    // Returned pointers refer to entries of `scripts`, which is complete by now and does not
    // change during the second loop. An identifier that was not built as a MonoScript from fields
    // gives null.
    const ContentScriptLookup lookup = [&scripts](SInt32 local) -> const ContentScriptName* {
        auto it = scripts.find(local);
        return it != scripts.end() ? &it->second : nullptr;
    };
    for (ContentObjectDescription* object : scriptComponents)
    {
        SerializedObjectData data;
        data.localIdentifier = object->localIdentifier;
        data.classID = object->classID;
        data.typeID = object->classID;
        data.destroyed = object->destroyed;
        BuildScriptComponent(*object, lookup, table, data.data, errors);
        contents.objects.push_back(std::move(data));
    }
    // Failed entries were left out or hold incomplete data, so a single error withholds the whole
    // file.
    if (!errors.empty())
        return false;
    EngineString error;
    if (!WriteSerializedFile(contents, out, &error))
    {
        errors.push_back(error);
        return false;
    }
    return true;
}

bool WriteFileBytes(const std::vector<UInt8>& bytes, const EngineString& outPath, std::vector<EngineString>& errors)
{
    EngineString folder = DeleteLastPathNameComponent(outPath);
    // An empty folder means a bare file name, with nothing to create. If the folder cannot be
    // made, this shows as a failure of the write that follows.
    if (!folder.empty() && !IsDirectoryCreated(folder))
        CreateDirectoryRecursive(folder);
    if (!WriteBytesToFile(bytes.data(), static_cast<SInt32>(bytes.size()), outPath))
    {
        errors.push_back("Could not write \"" + outPath + "\"");
        return false;
    }
    return true;
}

// Assembling the value byte by byte makes it independent of the host's byte order and of
// alignment. The bytes 00 01 90 00 give 0x19000, which is 102400. Four readable bytes are
// required.
UInt32 BigEndian32(const UInt8* p)
{
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
}

// Two lower-case digits for a byte, the high half first: 0x3f becomes "3f". No bytes give an empty
// string.
EngineString ToHex(const UInt8* bytes, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    EngineString hex;
    hex.reserve(size * 2);
    for (size_t i = 0; i < size; ++i)
    {
        hex.push_back(kDigits[bytes[i] >> 4]);
        hex.push_back(kDigits[bytes[i] & 15]);
    }
    return hex;
}

// Opens the bytes as a serialized file and builds one JSON document with its header, externals and
// objects. An object that cannot be shown as fields falls back to hex and does not fail the dump.
// `path` names the input in messages and when opening.
bool DumpBytes(const void* data, size_t size, EngineString& text, std::vector<EngineString>& errors,
               const EngineString& path)
{
    // Cleared first, so a failed dump leaves no earlier text behind.
    text.clear();
    const UInt8* bytes = static_cast<const UInt8*>(data);
    // Tested before the size is narrowed to 32 bits for the reader, where a larger value could be
    // cut off.
    if (size > 0x7FFFFFFFu)
    {
        errors.push_back("\"" + path + "\" is too large to be a serialized file");
        return false;
    }
    // The reader takes memory as 102400-byte blocks; contiguous bytes can be
    // handed as pointers into the one buffer.
    const size_t kBlock = 102400;
    std::vector<void*> blocks;
    // For 250000 bytes the pointers are at offsets 0, 102400 and 204800, and the last block holds
    // the remaining 45200 bytes.
    for (size_t at = 0; at < size; at += kBlock)
        blocks.push_back(const_cast<UInt8*>(bytes) + at);
    // Empty input skips the loop above; one entry is added so that the list passed to the reader
    // is not empty.
    if (blocks.empty())
        blocks.push_back(const_cast<UInt8*>(bytes));

    SerializedAssetFile file;
    if (!file.OpenMemory(path, blocks.data(), static_cast<UInt32>(size), 0, 0))
    {
        errors.push_back("\"" + path + "\" is not a readable serialized file");
        return false;
    }

    rapidjson::Document doc;
    doc.SetObject();
    // The values below must be made with this allocator, because AddMember and PushBack move a
    // value into the document without copying what it holds. The moved value is left null.
    auto& allocator = doc.GetAllocator();

    rapidjson::Value header(rapidjson::kObjectType);
    // The header numbers are taken from the raw bytes as big-endian, whatever the endianness byte
    // at offset 16 says. This happens after the reader has accepted the input.
    header.AddMember("metadataSize", BigEndian32(bytes), allocator);
    header.AddMember("fileSize", BigEndian32(bytes + 4), allocator);
    header.AddMember("version", BigEndian32(bytes + 8), allocator);
    header.AddMember("dataOffset", BigEndian32(bytes + 12), allocator);
    header.AddMember("endianness", unsigned(bytes[16]), allocator);
    header.AddMember("targetPlatform", file.GetTargetPlatform(), allocator);
    doc.AddMember("file", header, allocator);

    std::vector<EngineString> externalPaths;
    rapidjson::Value externals(rapidjson::kArrayType);
    for (int i = 0; i < file.GetExternalReferenceCount(); ++i)
    {
        const ExternalReference& external = file.GetExternalReference(i);
        // Paths are kept in file order for the reference table, whichever of the two forms is
        // written below.
        externalPaths.push_back(external.path);
        bool zeroGuid = external.guid[0] == 0 && external.guid[1] == 0 && external.guid[2] == 0 && external.guid[3] == 0;
        // An external with type 0 and an all-zero GUID is fully described by its path, so it
        // becomes a plain string. Otherwise an object also carries the type and GUID, so that they
        // are not lost.
        if (external.type == 0 && zeroGuid)
            externals.PushBack(rapidjson::Value(external.path.c_str(), allocator), allocator);
        else
        {
            rapidjson::Value entry(rapidjson::kObjectType);
            entry.AddMember("path", rapidjson::Value(external.path.c_str(), allocator), allocator);
            entry.AddMember("type", external.type, allocator);
            // Four numbers of eight hex digits each make 32 characters, plus the terminator.
            char guid[33];
            std::snprintf(guid, sizeof(guid), "%08x%08x%08x%08x", external.guid[0], external.guid[1],
                          external.guid[2], external.guid[3]);
            // Passing the allocator copies the text into the document; `guid` is a local array
            // that is gone after this iteration.
            entry.AddMember("guid", rapidjson::Value(guid, allocator), allocator);
            externals.PushBack(entry, allocator);
        }
    }
    doc.AddMember("externals", externals, allocator);

    std::set<SInt32> localIdentifiers;
    for (const ObjectTableEntry& entry : file.GetObjectTable())
        localIdentifiers.insert(entry.localIdentifier);
    ContentReferenceTable table;
    table.SetFile(externalPaths, localIdentifiers);
    ScopedReferenceTranslation translation(table);

    // The MonoScripts script components name, read on first use.
    std::map<SInt32, std::unique_ptr<ContentScriptName>> scripts;
    // Gives the names held by a MonoScript of this same file. The map owns the result, so the
    // pointer stays valid until the dump returns.
    const ContentScriptLookup lookup = [&](SInt32 local) -> const ContentScriptName* {
        auto found = scripts.find(local);
        if (found != scripts.end())
            return found->second.get();
        // The empty entry is made before reading, so an identifier that turns out not to be a
        // script is remembered as null and is not searched for again.
        std::unique_ptr<ContentScriptName>& name = scripts[local];
        KeepManagerSlots slots;
        Object* live = nullptr;
        bool typeTreeChanged = false;
        // The class is checked as well as the identifier, so a reference to another kind of
        // object, or to a destroyed script, leaves `live` null.
        for (const ObjectTableEntry& entry : file.GetObjectTable())
            if (entry.localIdentifier == local && entry.classID == MonoScript::kClassID && !entry.destroyed)
                file.ReadObject(local, 0, kCreateObjectDefault, false, typeTreeChanged, live);
        if (MonoScript* script = dynamic_cast<MonoScript*>(live))
            name.reset(new ContentScriptName{script->GetScriptClassName(), script->GetNameSpace(),
                                             script->GetAssemblyName()});
        if (live != nullptr)
            DeleteObject(live);
        return name.get();
    };

    rapidjson::Value objects(rapidjson::kArrayType);
    for (const ObjectTableEntry& entry : file.GetObjectTable())
    {
        rapidjson::Value object(rapidjson::kObjectType);
        const ClassInfo* info = FindClassInfo(entry.classID);
        // A class that is not known is written as its number, which keeps the entry in the dump.
        if (info != nullptr)
            object.AddMember("class", rapidjson::Value(info->className.c_str(), allocator), allocator);
        else
            object.AddMember("class", int(entry.classID), allocator);
        object.AddMember("id", entry.localIdentifier, allocator);
        if (entry.destroyed)
            object.AddMember("destroyed", true, allocator);
        rapidjson::Value layout(rapidjson::kObjectType);
        layout.AddMember("offset", entry.byteStart, allocator);
        layout.AddMember("size", entry.byteSize, allocator);
        object.AddMember("layout", layout, allocator);

        const ContentClassFunctions* functions = FindFunctions(entry.classID);
        // Covers reading, rewriting and deleting this entry's object, and is released at the end
        // of the iteration.
        KeepManagerSlots slots;
        Object* live = nullptr;
        rapidjson::Value scriptFields;
        // Script components are tried first. If this dump fails, the entry can still be handled by
        // the branches after it, down to hex. Destroyed entries enter neither of the two branches
        // and end up as hex.
        if (entry.classID == MonoBehaviour::kClassID && !entry.destroyed &&
            DumpScriptComponent(bytes + entry.byteStart, entry.byteSize, lookup, table, scriptFields, allocator))
            object.AddMember("fields", scriptFields, allocator);
        else if (functions != nullptr && !entry.destroyed && info != nullptr && info->factory != nullptr)
        {
            bool typeTreeChanged = false;
            file.ReadObject(entry.localIdentifier, 0, kCreateObjectDefault, false, typeTreeChanged, live);
            // Done before the rewrite test, just as the builder does it before it streams an
            // object.
            if (live != nullptr)
                AdoptContentShaderName(*live);
            // Fields only when they write back to these very bytes (a short or odd stream stays data).
            // An empty object rewrites to an empty vector whose data() may be null: compare by range.
            // A compressed clip packs its curves anew: the same size and the same clip within a quantisation
            // step will do.
            std::vector<UInt8> rewritten;
            // The size is compared before the contents, since std::equal reads as many source
            // bytes as were rewritten and could otherwise run past this entry. An entry of 40
            // bytes that rewrites to 36 is rejected by size alone; the tolerance for clips is
            // asked about when the sizes agree and the bytes differ.
            if (live != nullptr &&
                (!WriteContentObjectBytes(*live, rewritten) || rewritten.size() != entry.byteSize ||
                 (!std::equal(rewritten.begin(), rewritten.end(), bytes + entry.byteStart) &&
                  !IsContentClipRewriteClose(*live, rewritten))))
            {
                // A null `live` is what sends the entry to the hex branch below.
                DeleteObject(live);
                live = nullptr;
            }
        }
        // `live` is still null in this case, so there is nothing to delete.
        if (object.HasMember("fields"))
            ; // a script component, dumped by its type tree
        else if (live != nullptr)
        {
            rapidjson::Value fields;
            JsonTransferWriter writer(fields, allocator, table, kBuildTransferFlags);
            // `functions` cannot be null here, because `live` is set only in the branch that
            // tested it.
            functions->write(*live, writer);
            FinishContentClipDump(*live, fields, allocator);
            FinishContentNavMeshDump(*live, fields, allocator);
            FinishContentAnimatorClipDump(*live, fields, table, allocator);
            DeleteObject(live);
            object.AddMember("fields", fields, allocator);
        }
        else
        {
            EngineString hex = ToHex(bytes + entry.byteStart, entry.byteSize);
            object.AddMember("data", rapidjson::Value(hex.c_str(), allocator), allocator);
        }
        objects.PushBack(object, allocator);
    }
    doc.AddMember("objects", objects, allocator);

    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> pretty(buffer);
    pretty.SetIndent(' ', 2);
    doc.Accept(pretty);
    text.assign(buffer.GetString(), buffer.GetSize());
    text += "\n";
    return true;
}
} // namespace

// Registering a class again replaces its earlier functions. A class ID outside the table is
// ignored without a message.
void RegisterContentClassFunctions(int classID, ContentTextReadFunction read, ContentTextWriteFunction write)
{
    if (classID < 0 || classID >= kClassIDCount)
        return;
    s_ClassFunctions[classID].read = read;
    s_ClassFunctions[classID].write = write;
}

bool HasContentClassFunctions(int classID)
{
    return FindFunctions(classID) != nullptr;
}

// The order matters: classes are declared, then registered, then initialized, and the content
// classes come last, once the engine's classes are ready. Just the creation of the message
// handlers is limited to the first call; the other steps run again on later calls.
void StartContentBuilderEngine()
{
    static bool started = false;
    DeclareAllClasses();
    DeclareSceneClasses();
    DeclareMonoClasses();
    DeclarePlayerClasses();
    DeclareBuiltModuleClasses();
    RegisterAllClasses();
    if (!started)
    {
        started = true;
        CreateMessageHandlers();
    }
    InitializeAllClasses();
    PostInitializeAllClasses();
    FinalizeMessageHandlers();
    RegisterEngineContentClasses();
}

// Scripting is started if there is no MonoManager yet, and the engine classes are set up
// afterwards. The manager is looked up again at the end, so success means that it exists after
// both steps.
bool StartContentBuilderScripting(const EngineString& dataFolder, const std::vector<std::string>& scriptImages)
{
    if (GetMonoManagerPtr() == nullptr && !StartScriptingFromCode(dataFolder, scriptImages))
        return false;
    StartContentBuilderEngine();
    return GetMonoManagerPtr() != nullptr;
}

// New messages are appended to the caller's list, if one is given. On failure `out` is empty and
// the new messages have been logged.
bool BuildSerializedFileInMemory(const EngineString& descriptionText, std::vector<UInt8>& out,
                                 std::vector<EngineString>* errorsOut)
{
    out.clear();
    std::vector<EngineString> local;
    // With no list from the caller, a local one collects the messages, so they still reach the
    // log.
    std::vector<EngineString>& errors = errorsOut != nullptr ? *errorsOut : local;
    const size_t before = errors.size();
    ContentDescription description;
    // The && means that a description which does not parse is not built.
    bool ok = ParseContentDescription(descriptionText.data(), descriptionText.size(), description, errors) &&
              BuildFromDescription(description, out, errors);
    if (!ok)
    {
        out.clear();
        Report(errors, before);
    }
    return ok;
}

bool BuildSerializedFile(const EngineString& description, const EngineString& outPath,
                         std::vector<EngineString>* errorsOut)
{
    std::vector<UInt8> bytes;
    // This call has already logged its own errors. The count further down is taken after it, so a
    // failed write logs just its own message.
    if (!BuildSerializedFileInMemory(description, bytes, errorsOut))
        return false;
    std::vector<EngineString> local;
    std::vector<EngineString>& errors = errorsOut != nullptr ? *errorsOut : local;
    const size_t before = errors.size();
    if (!WriteFileBytes(bytes, outPath, errors))
    {
        Report(errors, before);
        return false;
    }
    return true;
}

// Writes objects that already exist, without resetting or deleting them; they stay with the
// caller. References between them are resolved through their instance IDs, and externals are given
// by path alone.
bool BuildSerializedFileFromObjects(const std::vector<ContentLiveObject>& objects,
                                    const std::vector<EngineString>& externalPaths, std::vector<UInt8>& out,
                                    std::vector<EngineString>* errorsOut)
{
    out.clear();
    std::vector<EngineString> local;
    std::vector<EngineString>& errors = errorsOut != nullptr ? *errorsOut : local;
    const size_t before = errors.size();

    ContentReferenceTable table;
    std::set<SInt32> localIdentifiers;
    for (const ContentLiveObject& entry : objects)
    {
        localIdentifiers.insert(entry.localIdentifier);
        // Links the object's instance ID to its place in this file, so references to it from the
        // others can be translated. Objects with instance ID 0 are left out, as that ID cannot
        // tell them apart.
        if (entry.object != nullptr && entry.object->GetInstanceID() != 0)
            table.AddInstanceID(entry.object->GetInstanceID(), 0, entry.localIdentifier);
    }
    table.SetFile(externalPaths, localIdentifiers);

    SerializedFileContents contents;
    for (const EngineString& path : externalPaths)
    {
        SerializedExternalReference external;
        external.path = path;
        contents.externals.push_back(external);
    }
    {
        // The inner block ends the translation as soon as the objects are streamed; assembling the
        // file afterwards works on finished bytes.
        ScopedReferenceTranslation translation(table);
        for (const ContentLiveObject& entry : objects)
        {
            // A null entry fails the whole call, but the loop continues so that further ones are
            // reported too.
            if (entry.object == nullptr)
            {
                errors.push_back("object " + std::to_string(entry.localIdentifier) + ": no object given");
                continue;
            }
            SerializedObjectData data;
            data.localIdentifier = entry.localIdentifier;
            data.classID = entry.object->GetClassID();
            data.typeID = data.classID;
            WriteContentObjectBytes(*entry.object, data.data);
            contents.objects.push_back(std::move(data));
        }
    }
    EngineString error;
    // Compares with the count at entry, so messages the caller already had in the list do not
    // block the writing.
    if (errors.size() == before && !WriteSerializedFile(contents, out, &error))
        errors.push_back(error);
    if (errors.size() != before)
    {
        out.clear();
        Report(errors, before);
        return false;
    }
    return true;
}

// Adds the optional error list and the logging around DumpBytes. `pathForMessages` need not name
// an existing file, as the content comes from memory.
bool DumpSerializedFileBytes(const void* data, size_t size, EngineString& text, std::vector<EngineString>* errorsOut,
                             const EngineString& pathForMessages)
{
    std::vector<EngineString> local;
    std::vector<EngineString>& errors = errorsOut != nullptr ? *errorsOut : local;
    const size_t before = errors.size();
    if (!DumpBytes(data, size, text, errors, pathForMessages))
    {
        Report(errors, before);
        return false;
    }
    return true;
}

bool DumpSerializedFile(const EngineString& path, EngineString& text, std::vector<EngineString>* errorsOut)
{
    std::vector<EngineString> local;
    std::vector<EngineString>& errors = errorsOut != nullptr ? *errorsOut : local;
    EngineString bytes;
    if (!IsFileCreated(path) || !ReadStringFromFile(&bytes, path))
    {
        errors.push_back("Could not read \"" + path + "\"");
        // Logged directly, since this failure ends the call before DumpSerializedFileBytes, which
        // logs its own errors.
        ErrorString(errors.back().c_str());
        return false;
    }
    // The list is passed on even when it is the local one, and the callee logs just what it adds.
    return DumpSerializedFileBytes(bytes.data(), bytes.size(), text, &errors, path);
}
