/*
 * Converts script components between JSON fields and serialized bytes by letting a temporary
 * MonoBehaviour describe its own layout. Building and dumping both take the local identifier in
 * m_Script, have the lookup turn it into a class name and ask MonoManager for the class. Building
 * turns the scratch object's default bytes into JSON defaults and encodes the given fields over
 * them. Dumping may read its bytes twice, because the script is known only after the component's
 * own fields are decoded.
 */
#include "Tools/ContentBuilder/Internal/ContentScripts.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tools/ContentBuilder/ContentReferenceTable.h"
#include "Tools/ContentBuilder/Internal/ContentDescription.h"
#include "Tools/ContentBuilder/SerializedFileWriter.h"
#include "Tools/ContentBuilder/TypeTreeJson.h"

namespace
{
// Used for both the type tree and the default bytes: the bytes are decoded by walking the tree, so
// different flags could make the two disagree.
const UInt32 kContentTransferFlags = kTransferSerializedFile;

// A behaviour made for its type tree and default bytes, deleted with the scope.
class ScratchBehaviour
{
public:
    // Producing the object can fail. Check Get() for null before calling SetClass or Describe,
    // which use the pointer unchecked.
    ScratchBehaviour()
    {
        Object* object = ProduceObject(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        m_Behaviour = static_cast<MonoBehaviour*>(object);
        if (m_Behaviour != nullptr)
            m_Behaviour->Reset();
    }
    ~ScratchBehaviour()
    {
        if (m_Behaviour != nullptr)
            DeleteObject(m_Behaviour);
    }
    // The destructor deletes the behaviour, so a copy would delete it a second time.
    ScratchBehaviour(const ScratchBehaviour&) = delete;
    ScratchBehaviour& operator=(const ScratchBehaviour&) = delete;
    MonoBehaviour* Get() const { return m_Behaviour; }

    // Binds a new instance of klass, made without running its constructor
    // (building a file must not run a script's start-up code). False when
    // the behaviour ends up without one (not a script class).
    bool SetClass(ScriptingClassPtr klass)
    {
        managed::Ref<managed::Object> instance = ScriptingInstantiateObject(klass);
        if (instance.Get() == nullptr)
            return false;
        m_Behaviour->RecreateScriptInstance(klass, instance.Get());
        return m_Behaviour->GetInstance() != nullptr;
    }
    void Describe(TypeTree& tree) const { GenerateTypeTree(*m_Behaviour, tree, kContentTransferFlags); }

private:
    MonoBehaviour* m_Behaviour = nullptr;
};

// Null also covers a missing MonoManager, so callers treat both cases as a class that is not
// loaded.
ScriptingClassPtr FindScriptClass(const ContentScriptName& name)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    return manager->FindClassInAssembly(name.className.c_str(), name.nameSpace.c_str(), name.assemblyName.c_str());
}

EngineString DescribeScript(const ContentScriptName& name)
{
    // Namespace "Game", class "Door" and assembly "Main.dll" give "Game.Door" of "Main.dll";
    // without a namespace there is no leading dot.
    EngineString full = name.nameSpace.empty() ? name.className : name.nameSpace + "." + name.className;
    return "\"" + full + "\" of \"" + name.assemblyName + "\"";
}

// The local identifier m_Script names in fields (0 for none or another file).
SInt32 LocalScriptOf(const rapidjson::Value* fields, const ContentReferenceTable& references)
{
    if (fields == nullptr || !fields->IsObject())
        return 0;
    auto it = fields->FindMember("m_Script");
    if (it == fields->MemberEnd())
        return 0;
    SInt32 fileID = 0, pathID = 0;
    EngineString problem;
    // The parse problem is dropped on purpose: a reference that cannot be used counts as no
    // script, and the component is handled with its own fields only.
    if (!references.ParseReference(it->value, fileID, pathID, problem) || fileID != 0)
        return 0;
    return pathID;
}
} // namespace

bool WriteContentObjectBytes(Object& object, std::vector<UInt8>& out)
{
    dynamic_array<UInt8> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    BinaryStreamWriter writer(kContentTransferFlags, sink, kContentTargetPlatform);
    object.TransferWrite(writer);
    // Finish runs before the copy so that the copy is taken from the completed stream. The
    // caller's vector is replaced even when the result is false.
    bool ok = writer.Finish();
    out.assign(bytes.begin(), bytes.end());
    return ok;
}

bool BuildScriptComponent(const ContentObjectDescription& object, const ContentScriptLookup& scripts,
                          const ContentReferenceTable& references, std::vector<UInt8>& out,
                          std::vector<EngineString>& errors)
{
    const EngineString context = DescribeContentObject(object);
    ScratchBehaviour behaviour;
    if (behaviour.Get() == nullptr)
    {
        errors.push_back(context + ": could not produce the object");
        return false;
    }
    const ContentScriptName* script = nullptr;
    if (SInt32 local = LocalScriptOf(object.fields, references))
        script = scripts(local);
    ScriptingClassPtr klass = script != nullptr ? FindScriptClass(*script) : nullptr;
    // Keeps the reason for the hint added after a failed encode. A missing class is not an error
    // by itself: the component still builds if the given fields fit the plain behaviour.
    const char* missing = klass == nullptr ? " is not loaded" : nullptr;
    if (klass != nullptr && !behaviour.SetClass(klass))
    {
        // Clearing klass makes the later steps treat the object as a behaviour without a script.
        missing = " is no script class";
        klass = nullptr;
    }

    TypeTree tree;
    behaviour.Describe(tree);
    std::vector<UInt8> defaultBytes;
    rapidjson::Document defaults;
    size_t consumed = 0;
    EngineString problem;
    // Leftover bytes count as failure too: the defaults can be relied on only if the tree accounts
    // for the whole stream.
    if (!WriteContentObjectBytes(*behaviour.Get(), defaultBytes) ||
        !TypeTreeBytesToJson(tree, defaultBytes.data(), defaultBytes.size(), ToManagedClass(klass), references,
                             defaults, defaults.GetAllocator(), consumed, problem) ||
        consumed != defaultBytes.size())
    {
        errors.push_back(context + ": the script's default fields do not follow its type tree" +
                         (problem.empty() ? EngineString() : " (" + problem + ")"));
        return false;
    }
    // Marks where this object's field errors begin, so the hint can go in front of them. With 2
    // earlier errors and 3 new ones, it is inserted at index 2.
    const size_t before = errors.size();
    bool ok = TypeTreeJsonToBytes(tree, object.fields, &defaults, ToManagedClass(klass), references, out, errors,
                                  context);
    if (!ok && klass == nullptr && script != nullptr)
        errors.insert(errors.begin() + before, context + ": script class " + DescribeScript(*script) + missing +
                                                   "; only the component's own fields can be given");
    return ok;
}

bool DumpScriptComponent(const UInt8* data, size_t size, const ContentScriptLookup& scripts,
                         const ContentReferenceTable& references, rapidjson::Value& fields,
                         rapidjson::Document::AllocatorType& allocator)
{
    ScratchBehaviour behaviour;
    if (behaviour.Get() == nullptr)
        return false;
    TypeTree head;
    behaviour.Describe(head);
    size_t consumed = 0;
    EngineString problem;
    // This pass knows only the component's own fields, so bytes left over are expected here and
    // not yet a failure.
    if (!TypeTreeBytesToJson(head, data, size, nullptr, references, fields, allocator, consumed, problem))
        return false;
    const ContentScriptName* script = nullptr;
    if (SInt32 local = LocalScriptOf(&fields, references))
        script = scripts(local);
    ScriptingClassPtr klass = script != nullptr ? FindScriptClass(*script) : nullptr;
    // Without a usable class the dump succeeds only if the component's own fields used up the
    // data. Otherwise script fields remain that cannot be named, and the result is false although
    // fields already holds the first part.
    if (klass == nullptr || !behaviour.SetClass(klass))
        return consumed == size;
    TypeTree tree;
    behaviour.Describe(tree);
    // The second pass starts again from the first byte and decodes into a separate value, so
    // fields is replaced only when the full layout fits exactly.
    rapidjson::Value all;
    if (!TypeTreeBytesToJson(tree, data, size, ToManagedClass(klass), references, all, allocator, consumed, problem) ||
        consumed != size)
        return false;
    fields = std::move(all);
    return true;
}
