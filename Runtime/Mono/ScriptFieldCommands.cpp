// Script-field command lists: the per-class table, the walk over a script
// class and its bases, the field filter, the emitters by field kind, the
// executor and the nested targets. The converters themselves live with
// their backends (ScriptFieldTypeTree.cpp, ScriptFieldReadWrite.cpp,
// ScriptFieldRemap.cpp).
#include "Runtime/Mono/Internal/ScriptFieldCommands.h"

#include <cstring>
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptFieldNativeObjects.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// Turns the fields of a script class into a flat list of converter commands for one transfer
// backend, then runs that list over an instance. TransferScriptFields takes the list from a table
// held by the class's cache, building and publishing it on first use, or builds a temporary list
// when there is no cache. Building walks base classes first and puts the commands of a nested
// class directly behind the command of the field that holds it. At run time a cursor moves over
// the list, and the converter of such a field must take its children off that cursor before it
// returns.
constexpr UInt32 kScriptFieldMetaFlags = 0x800;
constexpr UInt32 kScriptBooleanMetaFlag = 0x100;
// Class-typed and array fields stop at this nesting depth (cycles and runaway nesting).
constexpr int kScriptFieldMaxDepth = 8;

// Ties a backend type to the key its commands are built and looked up under.
// FillScriptFieldCommandSlot stores this key and GetScriptTransferSlot compares against it, so
// both must go through this constant. A backend without its own specialization gets a
// value-initialized key.
template<class B> constexpr ScriptTransferKey kScriptTransferKeyOf{};
template<> constexpr ScriptTransferKey kScriptTransferKeyOf<BinaryStreamReader> = kScriptReadKey;
template<> constexpr ScriptTransferKey kScriptTransferKeyOf<BinaryStreamWriter> = kScriptWriteKey;
template<> constexpr ScriptTransferKey kScriptTransferKeyOf<TypeTreeBuilder> = kScriptTypeTreeKey;
template<> constexpr ScriptTransferKey kScriptTransferKeyOf<ReferenceRemapper> = kScriptRemapKey;

// One candidate field, as the filter and the emitters see it.
struct ScriptFieldInfo
{
    const managed::Field* field = nullptr;
    ScriptingClassPtr typeClass = nullptr;
    UInt8 typeCode = 0;
    UInt32 attributes = 0;
    const char* name = nullptr;
    ScriptTransferKey key;
    // Set afresh by ShouldSerializeScriptField for each candidate, then extended by
    // ClassifyScriptField. Commands copy it, so classification has to come before
    // MakeScriptFieldData.
    UInt32 metaFlags = 0;
    // Counts nested classes, not inheritance: a base class is walked at the same depth as the
    // class derived from it.
    int depth = 0;
    const CommonScriptingClasses* common = nullptr;
};

const CommonScriptingClasses& GetScriptFieldCommonClasses()
{
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        return manager->GetCommonClasses();
    // Stands in while there is no scripting manager, so callers can hold a reference without a
    // null check. The static is initialized once, even when several threads arrive together.
    static const CommonScriptingClasses empty = [] {
        CommonScriptingClasses classes;
        ClearCommonScriptingClasses(classes);
        return classes;
    }();
    return empty;
}

bool IsScriptClassEntry(ScriptingClassPtr klass, ScriptingClassPtr common)
{
    // An entry of the common classes may be null when it is not loaded. Without the null test a
    // null klass would match it.
    return common != nullptr && klass == common;
}

// Without interfaces.
bool ScriptClassDerivesFrom(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    // Null on either side answers false, so a rule based on a common class that is not loaded
    // simply does not apply.
    return klass != nullptr && base != nullptr && ToManagedClass(klass)->IsSubclassOf(ToManagedClass(base), false);
}

bool IsScriptFieldNativeAvailable(ScriptNativeKind kind)
{
    return GetScriptFieldNativeObjects().IsAvailable(kind);
}

// The kind of a single field or an array element, or false for no command.
// Enums over an unsupported integer report and fall through to the nested-class rule.
bool ClassifyScriptField(ScriptingClassPtr klass, UInt8 code, const ScriptFieldInfo& info, ScriptFieldKind& kind,
                         UInt32& metaFlags)
{
    const CommonScriptingClasses& c = *info.common;
    // Primitives are settled by type code alone. A code not listed here goes on to the class
    // comparisons and ends at false unless it is a value type or a class.
    switch (code)
    {
    // The flag is added to whatever the caller passed: a bool field or a bool array arrives with
    // 0x800 and leaves with 0x800 | 0x100 = 0x900.
    case managed::kTypeCodeBoolean: kind = ScriptFieldKind::kBoolean; metaFlags |= kScriptBooleanMetaFlag; return true;
    case managed::kTypeCodeByte: kind = ScriptFieldKind::kByte; return true;
    case managed::kTypeCodeInt32: kind = ScriptFieldKind::kInteger; return true;
    case managed::kTypeCodeSingle: kind = ScriptFieldKind::kSingle; return true;
    case managed::kTypeCodeDouble: kind = ScriptFieldKind::kDouble; return true;
    case managed::kTypeCodeString: kind = ScriptFieldKind::kString; return true;
    default: break;
    }
    // These are matched by class identity before the general value-type rule below. Otherwise a
    // vector would be classified as kClass and handled as a nested class instead of by its own
    // converter.
    const std::pair<ScriptingClassPtr, ScriptFieldKind> structs[] = {
        {c.vector3, ScriptFieldKind::kVector3},       {c.vector2, ScriptFieldKind::kVector2},
        {c.vector4, ScriptFieldKind::kVector4},       {c.rect, ScriptFieldKind::kRect},
        {c.quaternion, ScriptFieldKind::kQuaternion}, {c.matrix4x4, ScriptFieldKind::kMatrix4x4},
        {c.bounds, ScriptFieldKind::kBounds},         {c.color, ScriptFieldKind::kColor},
        {c.color32, ScriptFieldKind::kColor32},       {c.layerMask, ScriptFieldKind::kLayerMask},
    };
    for (const auto& [structClass, structKind] : structs)
        if (IsScriptClassEntry(klass, structClass))
        {
            kind = structKind;
            return true;
        }
    if (IsScriptingClassEnum(klass))
    {
        const managed::Class* underlying = ToManagedClass(klass)->GetEnumUnderlyingClass();
        // A missing underlying class becomes code 0, which is meant to match neither supported
        // integer and so ends in the report below.
        const UInt8 underlyingCode = underlying != nullptr ? underlying->GetTypeCode() : 0;
        if (underlyingCode == managed::kTypeCodeInt32)
        {
            kind = ScriptFieldKind::kInteger;
            return true;
        }
        if (underlyingCode == managed::kTypeCodeByte)
        {
            kind = ScriptFieldKind::kByte;
            return true;
        }
        // Only reports; kind is not set here. Control then reaches the value-type test below, so
        // the enum can still come out as kClass and is judged by IsSerializableScriptClass like
        // any nested type.
        const EngineString message = FormatUnsupportedEnumTypeMessage(
            ToManagedClass(klass)->GetFullName().c_str(), info.name,
            GetScriptingClassName(ToScriptingClass(info.field->GetDeclaringClass())));
        ErrorString(message.c_str());
    }
    else if (IsScriptClassEntry(klass, c.animationCurve))
    {
        kind = ScriptFieldKind::kAnimationCurve;
        return true;
    }
    else if (IsScriptClassEntry(klass, c.gradient))
    {
        kind = ScriptFieldKind::kGradient;
        return true;
    }
    else if (IsScriptClassEntry(klass, c.rectOffset) || IsScriptClassEntry(klass, c.guiStyle))
    {
        // Their natives come with the GUI module; without it these fields are not serialized.
        const bool isStyle = IsScriptClassEntry(klass, c.guiStyle);
        // kind is written even when the answer is false, so callers may use it only after a true
        // result.
        kind = isStyle ? ScriptFieldKind::kGUIStyle : ScriptFieldKind::kRectOffset;
        return IsScriptFieldNativeAvailable(isStyle ? ScriptNativeKind::kGUIStyle : ScriptNativeKind::kRectOffset);
    }
    else if (code == managed::kTypeCodeClass && ScriptClassDerivesFrom(klass, c.engineObject))
    {
        kind = ScriptFieldKind::kReference;
        return true;
    }
    // kClass is not yet a promise of a command. The emitters still drop the field when
    // IsSerializableScriptClass refuses the class.
    if (code == managed::kTypeCodeValueType || code == managed::kTypeCodeClass)
    {
        kind = ScriptFieldKind::kClass;
        return true;
    }
    return false;
}

// Starts valueClass and valueTypeCode as the field's own type. For arrays the emitter overwrites
// those two with the element's type, while typeClass and typeCode keep describing the array or
// list. The caller still has to set kind and, where they apply, the child count and element
// converter.
ScriptFieldCommandData MakeScriptFieldData(const ScriptFieldInfo& info)
{
    ScriptFieldCommandData data;
    data.field = info.field;
    data.fieldName = info.name;
    data.typeName = GetScriptingClassName(info.typeClass);
    data.typeClass = info.typeClass;
    data.typeCode = info.typeCode;
    data.metaFlags = info.metaFlags;
    data.valueClass = info.typeClass;
    data.valueTypeCode = info.typeCode;
    return data;
}

// Appends at the end, and list order is execution order. For a transfer to a stream it is
// therefore also the order in which fields are visited.
void AppendScriptFieldCommand(ScriptFieldCommandList& list, ScriptFieldConverter converter, const ScriptFieldCommandData& data)
{
    ScriptFieldCommand command;
    command.converter = converter;
    command.data = data;
    list.commands.push_back(command);
}

// The commands of a serializable class one level deeper; false when the
// class is not serializable.
template<class B>
bool BuildNestedScriptFieldCommands(ScriptingClassPtr klass, const ScriptFieldInfo& info, ScriptFieldCommandList& nested)
{
    if (!IsSerializableScriptClass(klass))
        return false;
    // Passes false for isBaseClass, so the nested class gets serialization hooks of its own. A
    // class field found at depth 7 has its fields built at depth 8, where further class and array
    // fields are refused but numbers, strings and structs still pass.
    BuildScriptFieldCommands<B>(klass, *info.common, info.depth + 1, info.key, nested, false);
    return true;
}

// A command followed by its children (nested class or class array).
void AppendScriptFieldCommandWithChildren(ScriptFieldCommandList& list, ScriptFieldConverter converter, ScriptFieldCommandData data,
                        const ScriptFieldCommandList& children, const ScriptFieldInfo& info)
{
    // With a referencesOnly key a nested class without commands has nothing to visit, so its
    // parent command is left out too. A hook command counts as a child and keeps the parent in the
    // list.
    if (info.key.referencesOnly && children.commands.empty())
        return;
    // Counts all flattened descendants, not just direct fields. If Outer holds an int and an Inner
    // with two ints, the list is Outer, int, Inner, int, int: Outer has childCount 4 and Inner has
    // 2. Code that skips or takes children relies on this.
    data.childCount = (UInt32)children.commands.size();
    AppendScriptFieldCommand(list, converter, data);
    for (const ScriptFieldCommand& child : children.commands)
        list.commands.push_back(child);
}

// Builds the children into a separate list first, because the parent command stands before them
// and must already know their number. Nothing reaches the output list when the class is not
// serializable or the backend has no converter for classes.
template<class B>
void EmitScriptClassFieldCommands(const ScriptFieldInfo& info, ScriptFieldCommandList& list)
{
    ScriptFieldCommandList nested;
    if (!BuildNestedScriptFieldCommands<B>(info.typeClass, info, nested))
        return;
    const ScriptFieldConverter converter = ScriptFieldConverters<B>::Field(ScriptFieldKind::kClass);
    if (converter == nullptr)
        return;
    ScriptFieldCommandData data = MakeScriptFieldData(info);
    data.kind = ScriptFieldKind::kClass;
    AppendScriptFieldCommandWithChildren(list, converter, data, nested, info);
    // Carries a cut made at a deeper level up to the outermost list, even when the parent command
    // itself was dropped for having no children.
    if (nested.truncated)
        list.truncated = true;
}

// The children describe one element and appear once in the list, however many elements an array
// holds at run time. The element class counts as one level deeper than the field holding the
// array, so arrays of classes use up depth like class fields do.
template<class B>
void EmitScriptArrayOfClassCommand(const ScriptFieldInfo& info, ScriptFieldCommandData data,
                                   ScriptFieldCommandList& list)
{
    ScriptFieldCommandList children;
    if (!BuildNestedScriptFieldCommands<B>(data.valueClass, info, children))
        return;
    data.elementClassName = GetScriptingClassName(data.valueClass);
    data.elementConverter = ScriptFieldConverters<B>::ArrayElement(ScriptFieldKind::kClass);
    const ScriptFieldConverter converter = ScriptFieldConverters<B>::ArrayField();
    if (converter == nullptr || data.elementConverter == nullptr)
        return;
    AppendScriptFieldCommandWithChildren(list, converter, data, children, info);
    if (children.truncated)
        list.truncated = true;
}

// Classifies the element type rather than the field's type, and emits a single array command that
// carries a second converter for the elements. Both converters must exist, or the field gets no
// command.
template<class B>
void EmitScriptArrayFieldCommand(const ScriptFieldInfo& info, ScriptFieldCommandList& list)
{
    // The accessor answers the element class without an instance.
    ScriptingArrayOrListField accessor(ScriptingFieldLocation{}, info.field);
    const ScriptingClassPtr elementClass = accessor.GetElementClass();
    if (elementClass == nullptr)
        return;
    ScriptFieldCommandData data = MakeScriptFieldData(info);
    data.valueClass = elementClass;
    data.valueTypeCode = ToManagedClass(elementClass)->GetTypeCode();
    ScriptFieldKind kind;
    // Flags go into data, not info, because data was already copied above. An array of arrays ends
    // here: the element class of int[][] is int[], whose array type code has no kind, so no
    // command is made.
    if (!ClassifyScriptField(elementClass, data.valueTypeCode, info, kind, data.metaFlags))
        return;
    data.kind = kind;
    // Must come before the referencesOnly test: whether a class array matters to such a key
    // depends on its children, which the class emitter checks.
    if (kind == ScriptFieldKind::kClass)
    {
        EmitScriptArrayOfClassCommand<B>(info, data, list);
        return;
    }
    if (info.key.referencesOnly && IsScriptValueKind(kind))
        return;
    data.elementConverter = ScriptFieldConverters<B>::ArrayElement(kind);
    const ScriptFieldConverter converter = ScriptFieldConverters<B>::ArrayField();
    if (converter == nullptr || data.elementConverter == nullptr)
        return;
    AppendScriptFieldCommand(list, converter, data);
}

template<class B>
void EmitScriptFieldCommand(ScriptFieldInfo& info, ScriptFieldCommandList& list)
{
    // Arrays and lists are split off first because ClassifyScriptField has no kind for them and
    // looks only at single values or elements.
    if (IsScriptArrayOrList(info.typeClass))
    {
        EmitScriptArrayFieldCommand<B>(info, list);
        return;
    }
    ScriptFieldKind kind;
    if (!ClassifyScriptField(info.typeClass, info.typeCode, info, kind, info.metaFlags))
        return;
    if (kind == ScriptFieldKind::kClass)
    {
        EmitScriptClassFieldCommands<B>(info, list);
        return;
    }
    // A key that wants references only has no use for plain values. Class fields were handled
    // above, since references may lie inside them.
    if (info.key.referencesOnly && IsScriptValueKind(kind))
        return;
    const ScriptFieldConverter converter = ScriptFieldConverters<B>::Field(kind);
    if (converter == nullptr)
        return;
    ScriptFieldCommandData data = MakeScriptFieldData(info);
    data.kind = kind;
    AppendScriptFieldCommand(list, converter, data);
}

// First matching rule wins.
bool ShouldSerializeScriptField(ScriptFieldCommandList& list, ScriptingClassPtr declaringClass, int depth,
                                ScriptFieldInfo& info, const CommonScriptingClasses& common)
{
    // Assigned, not added, so no flag of an earlier field survives. ClassifyScriptField adds to
    // this value later.
    info.metaFlags = kScriptFieldMetaFlags;
    // These attributes refuse a field outright, before visibility is looked at: a public readonly
    // field is not serialized, and an attribute asking for serialization cannot bring it back.
    if (info.attributes & (managed::kFieldAttributeStatic | managed::kFieldAttributeInitOnly |
                           managed::kFieldAttributeNotSerialized))
        return false;
    if (info.typeCode == managed::kTypeCodeClass)
    {
        if (ScriptClassDerivesFrom(info.typeClass, common.multicastDelegate))
            return false;
        // Refuses direct self-nesting, as in a class Node with a Node field, which would otherwise
        // expand to the depth limit. Engine objects are exempt because they are stored as
        // references. A Node[] field, or two classes holding each other, gets past this rule and
        // is stopped by the depth rule below.
        if (info.typeClass == declaringClass && !ScriptClassDerivesFrom(declaringClass, common.engineObject))
            return false;
    }
    // Structs are not limited here, since a struct cannot contain itself. Visibility is tested
    // only further down, so truncated can be set by a field that would have been refused anyway.
    if (depth >= kScriptFieldMaxDepth && (info.typeCode == managed::kTypeCodeClass || IsScriptArrayOrList(info.typeClass)))
    {
        list.truncated = true;
        return false;
    }
    if (std::strchr(info.name, '.') != nullptr)
        return false;
    if (IsScriptingPublicField(info.attributes))
        return true;
    // Asks the class that declares the field, which during the walk is the current base class and
    // not necessarily the class the list is built for.
    if (ScriptingClassHasAttribute(declaringClass, common.serializePrivateVariables))
        return true;
    // Two ways for a non-public field to opt in: a flag already present in the field's metadata,
    // or the attribute itself. The flag is tested first and spares the attribute lookup.
    return (info.field->GetFlags() & managed::kFieldSerializeField) != 0 ||
           ScriptingFieldHasAttribute(info.field, common.serializeField);
}

// A hook command when the class overrides the interface method.
template<class B>
void EmitSerializationCallbackCommand(ScriptingMethodPtr interfaceMethod, ScriptingClassPtr callbackInterface,
                                      ScriptingClassPtr klass, ScriptFieldCommandList& list, UInt8 afterFlag,
                                      UInt8 beforeFlag)
{
    // The hook entries may be null when the common classes are not loaded; the class then gets its
    // field commands without hooks.
    if (interfaceMethod == nullptr || interfaceMethod->method == nullptr || callbackInterface == nullptr)
        return;
    const managed::Class* runtimeClass = ToManagedClass(klass);
    // Structs get no hook command, in line with InvokeScriptFieldCallback, which calls only on
    // targets that have an object header.
    if (runtimeClass->IsValueType() || !ScriptingClassIsSubclassOf(klass, callbackInterface))
        return;
    // The override on the class itself: no instance is needed to find it.
    const managed::Method* override = runtimeClass->FindOverride(*interfaceMethod->method);
    // Getting the interface method itself back means that the class supplies no implementation to
    // call.
    if (override == nullptr || override == interfaceMethod->method)
        return;
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return;
    ScriptingMethodPtr handle;
    {
        // The method registry is looked up under the scripting cache mutex. The braces end the
        // lock before the command is built, so it is held for the lookup only.
        MutexLock lock(GetScriptingCacheMutex());
        handle = manager->GetScriptingMethodRegistry().GetMethod(override);
    }
    const ScriptFieldConverter converter = ScriptFieldConverters<B>::Callback();
    if (handle == nullptr || converter == nullptr)
        return;
    // A hook command is given a method and flags but no field. Code that walks a list must allow
    // for a null field, as MeasureScriptFieldOffsets does.
    ScriptFieldCommandData data;
    data.method = handle;
    data.beforeFlag = beforeFlag;
    data.afterFlag = afterFlag;
    AppendScriptFieldCommand(list, converter, data);
}

// Tells the walk where script classes stop, so fields of the engine's base classes are not
// collected. The last comparison uses the runtime's own object class and ends the walk even when
// common.systemObject is null.
bool IsScriptClassChainEnd(ScriptingClassPtr parent, const CommonScriptingClasses& common)
{
    return parent == nullptr || IsScriptClassEntry(parent, common.monoBehaviour) ||
           IsScriptClassEntry(parent, common.scriptableObject) || IsScriptClassEntry(parent, common.systemObject) ||
           parent == ToScriptingClass(managed::GetCoreClasses().object);
}

// Writes every member of info, which lets the builder reuse one info for all fields of a class. It
// keeps the addresses of field and common, so both must outlive the info.
void FillScriptFieldInfo(const managed::Field& field, const CommonScriptingClasses& common, int depth, ScriptTransferKey key,
                   ScriptFieldInfo& info)
{
    info.field = &field;
    info.typeClass = GetScriptingFieldClass(&field);
    info.typeCode = field.GetTypeCode();
    info.attributes = field.GetFieldAttributes();
    info.name = field.GetName().c_str();
    info.key = key;
    info.metaFlags = 0;
    info.depth = depth;
    info.common = &common;
}

void FreeScriptFieldCommandList(ScriptFieldCommandList& list)
{
    list.commands.clear();
    list.commands.shrink_to_fit();
}

// Builds into a local list and then copies into a slot reserved to the exact count, so the
// long-lived table does not keep the spare capacity left by growth. Each call takes the next slot,
// so the table needs room for one slot per call.
template<class B>
void FillScriptFieldCommandSlot(ScriptFieldCommandTable& table, ScriptingClassPtr klass, const CommonScriptingClasses& common)
{
    ScriptFieldCommandList built;
    BuildScriptFieldCommands<B>(klass, common, 0, kScriptTransferKeyOf<B>, built, false);
    ScriptFieldCommandTable::Slot& slot = table.slots[table.count++];
    slot.key = kScriptTransferKeyOf<B>;
    slot.list.commands.reserve(built.commands.size());
    for (const ScriptFieldCommand& command : built.commands)
        slot.list.commands.push_back(command);
    slot.list.truncated = built.truncated;
}
} // namespace

// --- Building --------------------------------------------------------------------------------------------------

template<class Backend>
void BuildScriptFieldCommands(ScriptingClassPtr klass, const CommonScriptingClasses& common, int depth,
                              ScriptTransferKey key, ScriptFieldCommandList& list, bool isBaseClass)
{
    if (klass == nullptr)
        return;
    // The before hook heads the list and the after hook closes it, with all fields in between.
    // Only the outermost class emits them: FindOverride starts from that class, and repeating this
    // for each base would call the hook several times. The last two arguments are afterFlag, then
    // beforeFlag.
    if (!isBaseClass)
        EmitSerializationCallbackCommand<Backend>(common.beforeSerialize, common.iSerializationCallbackReceiver, klass,
                                                  list, 0, 1);
    // Base fields come before derived ones. For Derived : Base : MonoBehaviour the list holds the
    // before hook, the fields of Base, the fields of Derived and the after hook. The depth is
    // passed on unchanged.
    const ScriptingClassPtr parent = GetParentScriptingClass(klass);
    if (!IsScriptClassChainEnd(parent, common))
        BuildScriptFieldCommands<Backend>(parent, common, depth, key, list, true);

    ScriptFieldInfo info;
    const managed::Class* runtimeClass = ToManagedClass(klass);
    // Static fields are kept apart by the runtime; the filter turns them away like the metadata's.
    for (const auto* fields : {&runtimeClass->GetFields(), &runtimeClass->GetStaticFields()})
        for (const managed::Field& field : *fields)
        {
            FillScriptFieldInfo(field, common, depth, key, info);
            if (ShouldSerializeScriptField(list, klass, depth, info, common))
                EmitScriptFieldCommand<Backend>(info, list);
        }

    if (!isBaseClass)
        EmitSerializationCallbackCommand<Backend>(common.afterDeserialize, common.iSerializationCallbackReceiver, klass,
                                                  list, 1, 0);
}

// Decides whether a class may be expanded field by field. It must carry the serializable
// attribute, must not be abstract, an interface or an open generic parameter, and must come from
// an assembly the MonoManager knows.
bool IsSerializableScriptClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return false;
    const managed::Class* runtimeClass = ToManagedClass(klass);
    const UInt32 attributes = runtimeClass->GetTypeAttributes();
    if ((attributes & managed::kTypeAttributeSerializable) == 0 || (attributes & managed::kTypeAttributeAbstract) != 0 ||
        (attributes & managed::kTypeAttributeInterface) != 0 ||
        runtimeClass->GetTypeCode() == managed::kTypeCodeGenericParameter)
        return false;
    const managed::Image* image = runtimeClass->GetImage();
    // Core library types are refused even when they are marked serializable, so a field of such a
    // type yields no nested commands.
    if (image == nullptr || image == managed::GetCoreClasses().object->GetImage())
        return false;
    MonoManager* manager = GetMonoManagerPtr();
    // Without a manager the answer is false for every class. A table published in that state would
    // lack all nested classes and is not rebuilt later by the lookup, so the manager has to exist
    // before the first transfer.
    return manager != nullptr && manager->GetAssemblyIndexFromImage(image) != -1;
}

bool IsScriptArrayOrList(ScriptingClassPtr klass)
{
    // The array type code covers one-dimensional, zero-based arrays only. An int[,] does not match
    // here and is not treated as an array field.
    return klass != nullptr &&
           (ToManagedClass(klass)->GetTypeCode() == managed::kTypeCodeSZArray || IsScriptingGenericList(klass));
}

// --- The table -------------------------------------------------------------------------------------------------

void FreeScriptFieldCommandTable(ScriptFieldCommandTable* table)
{
    // Frees the lists together with the table. GetScriptTransferSlot hands out pointers into the
    // table without counting its users, so the caller must ensure that no thread is still running
    // one of these lists.
    if (table == nullptr)
        return;
    for (ScriptFieldCommandTable::Slot& slot : table->slots)
        FreeScriptFieldCommandList(slot.list);
    VELMO_DELETE(table, kMemMono);
}

namespace
{
// The cache's table: built privately without a lock when it has none; the first thread to publish wins, the others
// use its table.
ScriptFieldCommandTable* PublishScriptFieldCommandTable(MonoScriptCache& cache)
{
    const CommonScriptingClasses& common = GetScriptFieldCommonClasses();
    // All four lists are made together because the table is published as a whole, after which no
    // slot is added. Several threads may build at once; the cost is duplicate work, not waiting.
    ScriptFieldCommandTable* built = VELMO_NEW(ScriptFieldCommandTable, kMemMono)();
    FillScriptFieldCommandSlot<BinaryStreamReader>(*built, cache.GetClass(), common);
    FillScriptFieldCommandSlot<BinaryStreamWriter>(*built, cache.GetClass(), common);
    FillScriptFieldCommandSlot<TypeTreeBuilder>(*built, cache.GetClass(), common);
    FillScriptFieldCommandSlot<ReferenceRemapper>(*built, cache.GetClass(), common);
    ScriptFieldCommandTable* expected = nullptr;
    // The exchange succeeds only while the cache still holds null. It also publishes the finished
    // contents: a thread that reads the pointer with the acquire load in GetScriptTransferSlot
    // sees the filled slots.
    if (cache.scriptFieldCommands.compare_exchange_strong(expected, built, std::memory_order_seq_cst))
        return built;
    // Another thread was first. The failed exchange has put that thread's table into expected, and
    // this one was never visible to others, so it can be freed at once.
    FreeScriptFieldCommandTable(built);
    return expected;
}

// Finds the list for one backend, building the table on first use. Returns null without a cache or
// for a key that has no slot; TransferScriptFields then falls back to a temporary list.
inline ScriptFieldCommandTable::Slot* GetScriptTransferSlot(MonoScriptCache* cache, ScriptTransferKey key)
{
    if (cache == nullptr)
        return nullptr;
    ScriptFieldCommandTable* table = cache->scriptFieldCommands.load(std::memory_order_acquire);
    if (table == nullptr)
        table = PublishScriptFieldCommandTable(*cache);
    for (UInt32 i = 0; i < table->count; ++i)
        if (table->slots[i].key == key)
            return &table->slots[i];
    return nullptr;
}

// Measures the slot's objectOffsets on instance (of exactly the list's
// class) unless another thread measures or has measured them; true once they
// are measured.
bool MeasureScriptFieldOffsets(ScriptFieldCommandTable::Slot& slot, ScriptingObjectPtr instance)
{
    UInt8 state = slot.offsets.load(std::memory_order_acquire);
    if (state == ScriptFieldCommandTable::kOffsetsMeasured)
        return true;
    // Moves the state from unmeasured to measuring, which exactly one thread can do. A thread that
    // loses, or finds measuring in progress, returns false and goes through the accessors instead
    // of waiting.
    if (state != ScriptFieldCommandTable::kOffsetsUnmeasured ||
        !slot.offsets.compare_exchange_strong(state, ScriptFieldCommandTable::kOffsetsMeasuring, std::memory_order_acquire))
        return false;
    // Top-level commands only: children run on nested targets.
    dynamic_array<ScriptFieldCommand>& commands = slot.list.commands;
    // Steps over each command's children. With a command of childCount 4 at index 0, the next
    // index is 0 + 1 + 4 = 5. Children belong to other objects, so their distance from this
    // instance would mean nothing.
    for (size_t i = 0; i < commands.size(); i += 1 + (size_t)commands[i].data.childCount)
    {
        ScriptFieldCommandData& data = commands[i].data;
        // Hook commands have no field, and a static field does not lie inside the instance.
        if (data.field == nullptr || data.field->IsStatic())
            continue;
        const char* address = static_cast<const char*>(data.field->GetAddress(instance));
        const ptrdiff_t offset = address - reinterpret_cast<const char*>(instance);
        // A field without an address, or with a distance that does not fit the range, keeps the
        // objectOffset it had. The distance is counted from the start of the object, header
        // included.
        if (address != nullptr && offset > INT32_MIN && offset <= INT32_MAX)
            data.objectOffset = (SInt32)offset;
    }
    // Stored last and with release order, so a thread that reads the measured state with acquire
    // also sees every offset written above.
    slot.offsets.store(ScriptFieldCommandTable::kOffsetsMeasured, std::memory_order_release);
    return true;
}

// Whether instance may use the slot's objectOffsets: it is of exactly the
// class the list was built for, and the offsets are measured (the first such
// instance measures them through the accessors; meanwhile others use the
// accessors).
inline bool UseScriptFieldOffsets(ScriptFieldCommandTable::Slot& slot, ScriptingClassPtr listClass, ScriptingObjectPtr instance)
{
    // The class must match exactly; an instance of a derived class is turned away too. A null
    // instance, as when only the layout is described, has nothing to measure.
    if (instance == nullptr || instance->GetClass() != ToManagedClass(listClass))
        return false;
    return slot.offsets.load(std::memory_order_acquire) == ScriptFieldCommandTable::kOffsetsMeasured ||
           MeasureScriptFieldOffsets(slot, instance);
}

template<class Backend>
void RunScriptFieldCommandList(Backend& backend, const ScriptFieldCommandList& list, const ScriptTransferTarget& target)
{
    // Progress is kept in this local cursor, not in the list, so a list shared through the cache
    // is only read while it runs.
    ScriptFieldCommandCursor cursor;
    cursor.begin = list.commands.begin();
    cursor.current = cursor.begin;
    cursor.end = list.commands.end();
    cursor.remaining = (UInt32)list.commands.size();
    ExecuteScriptFieldCommands<Backend>(cursor, backend, target);
}
} // namespace

// Not a plain lookup: the first call for a cache builds and publishes its whole table. The
// returned list belongs to that table and is valid only until the table is freed.
ScriptFieldCommandList* GetScriptTransferCommands(MonoScriptCache* cache, ScriptTransferKey key)
{
    ScriptFieldCommandTable::Slot* slot = GetScriptTransferSlot(cache, key);
    return slot != nullptr ? &slot->list : nullptr;
}

// --- Running ---------------------------------------------------------------------------------------------------

template<class Backend>
void ExecuteScriptFieldCommands(ScriptFieldCommandCursor& cursor, Backend& backend, const ScriptTransferTarget& target)
{
    ScriptTransferState state;
    state.target = target;
    state.cursor = &cursor;
    state.backend = &backend;
    while (cursor.current != cursor.end)
    {
        // The cursor moves on before the converter is called, so a converter with children finds
        // it standing on its first child. If that converter takes them, the loop resumes behind
        // them; otherwise they would run here, on the wrong target.
        const ScriptFieldCommand* command = cursor.current++;
        cursor.remaining = (UInt32)(cursor.end - cursor.current);
        command->converter(command->data, state);
    }
}

// Splits the children of the running command off the cursor and moves the cursor past them. Take a
// list of six whose first command has childCount 4: current is 1 and 5 commands are available, so
// the children are indexes 1 to 4 and the parent resumes at 5 with 1 remaining. Call it exactly
// once per command, since a second call would take the following siblings.
ScriptFieldCommandCursor TakeScriptChildCommands(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    ScriptFieldCommandCursor& running = *state.cursor;
    const UInt32 available = (UInt32)(running.end - running.current);
    // Limits the count to what is left, so the child range cannot run past the end of the list.
    const UInt32 count = data.childCount < available ? data.childCount : available;
    ScriptFieldCommandCursor children;
    children.begin = running.current;
    children.current = running.current;
    children.end = running.current + count;
    children.remaining = count;
    running.current += count;
    running.remaining = (UInt32)(running.end - running.current);
    return children;
}

void* GetScriptFieldAccessorAddress(const ScriptFieldCommandData& data, const ScriptTransferTarget& target)
{
    if (target.instance == nullptr || data.field == nullptr)
        return nullptr;
    // An object address starts with a header, while a struct inside another value has none. The
    // two calls allow for that, so a wrong hasObjectHeader would give an address shifted by the
    // header.
    return target.hasObjectHeader ? data.field->GetAddress(static_cast<managed::Object*>(target.instance))
                                  : data.field->GetAddressInRecord(target.instance);
}

ScriptTransferTarget GetScriptNestedTarget(const ScriptFieldCommandData& data, const ScriptTransferTarget& parent)
{
    // useObjectOffsets is not copied from the parent: offsets are measured for top-level commands
    // only, from the start of the outermost object.
    ScriptTransferTarget nested;
    if (data.typeCode == managed::kTypeCodeValueType)
    {
        // A struct lies inside its parent; without a parent there is no data.
        if (parent.instance != nullptr)
        {
            // The struct's address points straight at its fields inside the parent, so hooks and
            // header-based addressing are ruled out for it.
            nested.hasObjectHeader = false;
            nested.instance = GetScriptFieldAddress(data, parent);
            nested.valueClass = data.typeClass;
        }
        return nested;
    }
    // A class field: the object it holds, made, constructed and stored when null. Without a parent there is
    // nothing to describe but the layout, so no object is made.
    if (parent.instance == nullptr)
        return nested;
    const ScriptingFieldLocation location{parent.instance, parent.hasObjectHeader};
    // The reader, writer and remapper all come through here, so even writing an instance can
    // replace its null class fields with new objects.
    managed::Ref<managed::Object> value = GetOrCreateScriptingFieldValue(data.field, location, true);
    // The field keeps the object alive; a value the field did not take is not used.
    if (value.Get() != nullptr)
    {
        void* address = GetScriptFieldAddress(data, parent);
        // Reads the field back and compares it with the value. An object the field does not hold
        // would have nothing to keep it alive once value goes out of scope, so the target stays
        // without an instance.
        if (address != nullptr && static_cast<managed::Ref<managed::Object>*>(address)->Get() == value.Get())
            nested.instance = value.Get();
    }
    return nested;
}

// --- Serialization callbacks ------------------------------------------------------------------------------------

namespace
{
void InvokeScriptFieldCallback(const ScriptFieldCommandData& data, const ScriptTransferTarget& target)
{
    // Covers nested structs and targets without data: the hook needs a real object to be called
    // on.
    if (!target.hasObjectHeader || target.instance == nullptr)
        return;
    ScriptingInvocationNoArgs invocation(data.method);
    invocation.object = static_cast<managed::Object*>(target.instance);
    invocation.Invoke();
}

// Does nothing, since describing a layout must not run script code. It still has to exist, because
// EmitSerializationCallbackCommand leaves out hook commands whose converter is null.
void InvokeSerializationCallbackTypeTree(const ScriptFieldCommandData&, ScriptTransferState&) {}

// Acts on the command at the head of the list, so the script can prepare its fields before they
// are written. The closing command has beforeFlag 0 and passes without a call.
void InvokeSerializationCallbackWriter(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    if (data.beforeFlag)
        InvokeScriptFieldCallback(data, state.target);
}

// The mirror of the writer: the call comes from the last command of the list, when the fields
// before it have been read. For a nested class this happens before the outer object's remaining
// fields are read.
void InvokeSerializationCallbackReader(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    if (data.afterFlag)
        InvokeScriptFieldCallback(data, state.target);
}

// After-callbacks only when the remapped references are stored back (cloning).
void InvokeSerializationCallbackRemapper(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    if (data.beforeFlag || (data.afterFlag && state.Backend<ReferenceRemapper>().IsWriteBack()))
        InvokeScriptFieldCallback(data, state.target);
}
} // namespace

template<> ScriptFieldConverter ScriptFieldConverters<TypeTreeBuilder>::Callback() { return &InvokeSerializationCallbackTypeTree; }
template<> ScriptFieldConverter ScriptFieldConverters<BinaryStreamWriter>::Callback() { return &InvokeSerializationCallbackWriter; }
template<> ScriptFieldConverter ScriptFieldConverters<BinaryStreamReader>::Callback() { return &InvokeSerializationCallbackReader; }
template<> ScriptFieldConverter ScriptFieldConverters<ReferenceRemapper>::Callback() { return &InvokeSerializationCallbackRemapper; }

// --- Nested classes and class arrays ------------------------------------------------------------------------------

namespace
{
// Reader, writer: the children run on the nested target; the remapper adds the field's flags to theirs.
template<class B>
void TransferScriptNestedClass(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    // The children are run even when this target has no instance, so their converters must cope
    // with a null one.
    const ScriptTransferTarget target = GetScriptNestedTarget(data, state.target);
    ScriptFieldCommandCursor children = TakeScriptChildCommands(data, state);
    B& backend = state.Backend<B>();
    // The push and the pop must stay paired around the children, or the flags would leak into the
    // fields that follow. The if constexpr keeps these calls out of the other backends'
    // instantiations.
    if constexpr (std::is_same_v<B, ReferenceRemapper>)
        backend.PushFieldFlags(data.metaFlags);
    ExecuteScriptFieldCommands<B>(children, backend, target);
    if constexpr (std::is_same_v<B, ReferenceRemapper>)
        backend.PopFieldFlags();
}

template<class B>
void TransferScriptClassArrayElements(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    // Taken before the early return on purpose. If the children stayed on the cursor when there is
    // no array view, the outer loop would run them against the object that holds the array.
    const ScriptFieldCommandCursor children = TakeScriptChildCommands(data, state);
    if (state.arrayView == nullptr)
        return;
    TransferScriptClassArray<B>(state.Backend<B>(), *state.arrayView, data.valueClass, children, data.metaFlags);
}
} // namespace

template<> ScriptFieldConverter GetScriptNestedClassConverter<BinaryStreamReader>() { return &TransferScriptNestedClass<BinaryStreamReader>; }
template<> ScriptFieldConverter GetScriptNestedClassConverter<BinaryStreamWriter>() { return &TransferScriptNestedClass<BinaryStreamWriter>; }
template<> ScriptFieldConverter GetScriptNestedClassConverter<ReferenceRemapper>() { return &TransferScriptNestedClass<ReferenceRemapper>; }
template<> ScriptFieldConverter GetScriptClassArrayConverter<BinaryStreamReader>() { return &TransferScriptClassArrayElements<BinaryStreamReader>; }
template<> ScriptFieldConverter GetScriptClassArrayConverter<BinaryStreamWriter>() { return &TransferScriptClassArrayElements<BinaryStreamWriter>; }
template<> ScriptFieldConverter GetScriptClassArrayConverter<ReferenceRemapper>() { return &TransferScriptClassArrayElements<ReferenceRemapper>; }

// --- Entry point -------------------------------------------------------------------------------------------------

template<class Backend>
void TransferScriptFields(Backend& backend, ScriptingObjectPtr instance, ScriptingClassPtr scriptClass,
                          MonoScriptCache* cache)
{
    ScriptTransferTarget target;
    target.hasObjectHeader = true;
    target.instance = instance;
    // The cached list is built for the cache's class, and scriptClass is used only on the fallback
    // path below, so the caller has to pass a cache that belongs to scriptClass.
    if (ScriptFieldCommandTable::Slot* slot = GetScriptTransferSlot(cache, kScriptTransferKeyOf<Backend>))
    {
        // Decided once per run and only for the outermost object. A false result changes how field
        // addresses are found, not which commands run.
        target.useObjectOffsets = UseScriptFieldOffsets(*slot, cache->GetClass(), instance);
        RunScriptFieldCommandList(backend, slot->list, target);
        return;
    }
    // Built anew on every call and dropped afterwards. No offsets are measured for it, so
    // transfers with a cache avoid both the building and the slower field access.
    ScriptFieldCommandList temporary;
    BuildScriptFieldCommands<Backend>(scriptClass, GetScriptFieldCommonClasses(), 0, kScriptTransferKeyOf<Backend>, temporary, false);
    RunScriptFieldCommandList(backend, temporary, target);
}

// Instantiates the three templates whose bodies stand here, so they can be linked against. A new
// backend needs a line below as well as its own key constant, its hook converter and a
// FillScriptFieldCommandSlot call in PublishScriptFieldCommandTable; without that call it would
// build a temporary list on each transfer.
#define VELMO_SCRIPT_FIELD_BACKEND(B)                                                                                \
    template void TransferScriptFields<B>(B&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*);              \
    template void ExecuteScriptFieldCommands<B>(ScriptFieldCommandCursor&, B&, const ScriptTransferTarget&);         \
    template void BuildScriptFieldCommands<B>(ScriptingClassPtr, const CommonScriptingClasses&, int,                 \
                                              ScriptTransferKey, ScriptFieldCommandList&, bool);
VELMO_SCRIPT_FIELD_BACKEND(BinaryStreamReader)
VELMO_SCRIPT_FIELD_BACKEND(BinaryStreamWriter)
VELMO_SCRIPT_FIELD_BACKEND(TypeTreeBuilder)
VELMO_SCRIPT_FIELD_BACKEND(ReferenceRemapper)
#undef VELMO_SCRIPT_FIELD_BACKEND
