#pragma once
// The command lists of script-field serialization, shared by the list
// builder (ScriptFieldCommands.cpp) and the converters of each backend.
// A command is a converter function and its data record; running a list
// calls each converter in order. Published lists are read-only and shared
// between threads, but for their field offsets, written once (see Slot).
#include <atomic>
#include <cstdint>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Mono/ScriptingTypes.h"

// Names a command list: the backend byte and the references-only byte.
struct ScriptTransferKey
{
    UInt8 backend = 0;
    UInt8 referencesOnly = 0;
    bool operator==(const ScriptTransferKey& o) const { return backend == o.backend && referencesOnly == o.referencesOnly; }
};

constexpr ScriptTransferKey kScriptReadKey{1, 0};
constexpr ScriptTransferKey kScriptWriteKey{3, 0};
constexpr ScriptTransferKey kScriptTypeTreeKey{6, 0};
constexpr ScriptTransferKey kScriptRemapKey{7, 1};

// The converter kinds of single fields and of array elements.
enum class ScriptFieldKind : UInt8
{
    kBoolean, kByte, kInteger, kSingle, kDouble, kString,
    kVector3, kVector2, kVector4, kRect, kQuaternion, kMatrix4x4, kBounds, kColor, kColor32, kLayerMask,
    kAnimationCurve, kGradient, kRectOffset, kGUIStyle,
    kReference, kClass,
};
constexpr int kScriptFieldKindCount = (int)ScriptFieldKind::kClass + 1;
// Kinds whose data can hold no object reference (left out of remap lists).
inline bool IsScriptValueKind(ScriptFieldKind kind)
{
    return kind != ScriptFieldKind::kGUIStyle && kind != ScriptFieldKind::kReference && kind != ScriptFieldKind::kClass;
}

struct ScriptFieldCommandData;
struct ScriptTransferState;
typedef void (*ScriptFieldConverter)(const ScriptFieldCommandData& data, ScriptTransferState& state);

// Field-record offsets are this runtime's: a field is reached through its
// managed::Field (GetAddress on an object, GetAddressInRecord on unboxed data).
// objectOffset is what GetAddress answered on an instance of exactly the
// list's class, measured once per published list (top-level commands only).
constexpr SInt32 kNoScriptFieldOffset = INT32_MIN;
struct ScriptFieldCommandData
{
    const managed::Field* field = nullptr;      // hook commands: null (see method)
    const char* fieldName = nullptr;            // owned by the runtime
    const char* typeName = nullptr;             // simple name of the declared type's class
    ScriptingClassPtr typeClass = nullptr;      // class of the declared type
    UInt8 typeCode = 0;                         // managed::TypeCode of the declared type
    UInt32 metaFlags = 0;                       // 0x800, plus 0x100 on booleans
    ScriptingClassPtr valueClass = nullptr;     // the field's class; arrays and lists: the element class
    UInt8 valueTypeCode = 0;
    const char* elementClassName = nullptr;     // arrays of serializable classes only
    ScriptFieldConverter elementConverter = nullptr;  // array commands only
    UInt32 childCount = 0;                      // nested classes and class arrays: commands that follow
    ScriptFieldKind kind = ScriptFieldKind::kClass;  // single fields: the kind; arrays: the element kind
    // Hook commands.
    ScriptingMethodPtr method = nullptr;
    UInt8 beforeFlag = 0;
    UInt8 afterFlag = 0;
    SInt32 objectOffset = kNoScriptFieldOffset;  // see above
};

struct ScriptFieldCommand
{
    ScriptFieldConverter converter = nullptr;
    ScriptFieldCommandData data;
};

struct ScriptFieldCommandList
{
    dynamic_array<ScriptFieldCommand> commands;  // label DynamicArray
    bool truncated = false;
};

// One per script class, owned by its MonoScriptCache; built on first use and
// published once (compare-and-swap); never changed afterwards.
struct ScriptFieldCommandTable
{
    static constexpr int kSlotCount = 7;
    UInt32 count = 0;
    enum OffsetState : UInt8 { kOffsetsUnmeasured, kOffsetsMeasuring, kOffsetsMeasured };
    struct Slot
    {
        ScriptTransferKey key;
        ScriptFieldCommandList list;
        // The list's objectOffsets: written by the one thread that moves the
        // state from unmeasured to measuring, read once it is measured.
        std::atomic<UInt8> offsets{kOffsetsUnmeasured};
    } slots[kSlotCount];
};

// Where converters find their fields: a managed object (hasObjectHeader) or
// unboxed value data embedded in its parent.
struct ScriptTransferTarget
{
    bool hasObjectHeader = true;
    // The top-level instance of exactly the list's class, its offsets measured.
    bool useObjectOffsets = false;
    void* instance = nullptr;                 // managed::Object* or the record's address; may be null
    ScriptingClassPtr valueClass = nullptr;
};

// The address of a command's field in a target; null without an instance.
void* GetScriptFieldAccessorAddress(const ScriptFieldCommandData& data, const ScriptTransferTarget& target);
inline void* GetScriptFieldAddress(const ScriptFieldCommandData& data, const ScriptTransferTarget& target)
{
    if (target.useObjectOffsets && data.objectOffset != kNoScriptFieldOffset)
        return static_cast<char*>(target.instance) + data.objectOffset;
    return GetScriptFieldAccessorAddress(data, target);
}

struct ScriptFieldCommandCursor
{
    const ScriptFieldCommand* begin = nullptr;
    const ScriptFieldCommand* current = nullptr;
    const ScriptFieldCommand* end = nullptr;
    UInt32 remaining = 0;
};

// The array view of an array or list field: the item array (null when the
// field holds none) and the element count (-1: no array).
struct ScriptArrayView
{
    managed::Ref<managed::Object> array;
    int count = -1;
};

struct ScriptTransferState
{
    ScriptTransferTarget target;
    ScriptFieldCommandCursor* cursor = nullptr;
    void* backend = nullptr;                  // the running backend (Reader, Writer, TypeTreeBuilder, Remapper)
    ScriptArrayView* arrayView = nullptr;     // array element converters only
    template<class B> B& Backend() const { return *static_cast<B*>(backend); }
};

// Runs a cursor's commands on target.
template<class Backend>
void ExecuteScriptFieldCommands(ScriptFieldCommandCursor& cursor, Backend& backend, const ScriptTransferTarget& target);

// Takes the child count of a nested-class or class-array command from the
// running cursor: the sub-cursor over the next childCount commands; the
// running cursor moves past them.
ScriptFieldCommandCursor TakeScriptChildCommands(const ScriptFieldCommandData& data, ScriptTransferState& state);

// The target of a nested class or struct field (creates and stores a missing
// class object when the parent has an instance).
ScriptTransferTarget GetScriptNestedTarget(const ScriptFieldCommandData& data, const ScriptTransferTarget& parent);

// The list of one backend key; null without a cache.
ScriptFieldCommandList* GetScriptTransferCommands(MonoScriptCache* cache, ScriptTransferKey key);

// Appends the commands of one class (and its bases) to list.
template<class Backend>
void BuildScriptFieldCommands(ScriptingClassPtr klass, const CommonScriptingClasses& common, int depth,
                              ScriptTransferKey key, ScriptFieldCommandList& list, bool isBaseClass);

bool IsSerializableScriptClass(ScriptingClassPtr klass);
bool IsScriptArrayOrList(ScriptingClassPtr klass);

// The converters of each backend, by kind. Per backend B (one of the four):
//   single fields:     ScriptFieldConverters<B>::Field(kind)   (kClass: the nested-class converter)
//   array elements:    ScriptFieldConverters<B>::ArrayElement(kind)   (kClass: the class-array converter)
//   array command:     ScriptFieldConverters<B>::ArrayField()
//   serialization callbacks: ScriptFieldConverters<B>::Callback()
// Null where a backend has none for a kind.
template<class Backend>
struct ScriptFieldConverters
{
    static ScriptFieldConverter Field(ScriptFieldKind kind);
    static ScriptFieldConverter ArrayElement(ScriptFieldKind kind);
    static ScriptFieldConverter ArrayField();
    static ScriptFieldConverter Callback();
};

// Explicit specialisations of the members above are defined per backend: the
// list builder's file defines Callback() for all four backends and every
// member for TypeTreeBuilder; the converters' files define Field,
// ArrayElement and ArrayField for the reader, the writer and the remapper,
// answering kClass with the two functions below.

// Defined with the list builder: the nested-class converter and the
// class-array element converter of backend B (they form the sub-cursor).
template<class Backend> ScriptFieldConverter GetScriptNestedClassConverter();
template<class Backend> ScriptFieldConverter GetScriptClassArrayConverter();

// Defined with the converters: the walk over the elements of a class array
// (reader: count read and the array resized first; writer: count written;
// remapper: the elements held, metaFlags pushed around the walk), running
// children once per element.
template<class Backend>
void TransferScriptClassArray(Backend& backend, ScriptArrayView& view, ScriptingClassPtr elementClass,
                              const ScriptFieldCommandCursor& children, UInt32 metaFlags);

// Declarations of the explicit specialisations above, so that every user
// sees them before first use.
#define VELMO_SCRIPT_FIELD_CONVERTERS_OF(B)                                                                        \
    template<> ScriptFieldConverter ScriptFieldConverters<B>::Field(ScriptFieldKind kind);                         \
    template<> ScriptFieldConverter ScriptFieldConverters<B>::ArrayElement(ScriptFieldKind kind);                  \
    template<> ScriptFieldConverter ScriptFieldConverters<B>::ArrayField();                                        \
    template<> ScriptFieldConverter ScriptFieldConverters<B>::Callback();
VELMO_SCRIPT_FIELD_CONVERTERS_OF(BinaryStreamReader)
VELMO_SCRIPT_FIELD_CONVERTERS_OF(BinaryStreamWriter)
VELMO_SCRIPT_FIELD_CONVERTERS_OF(TypeTreeBuilder)
VELMO_SCRIPT_FIELD_CONVERTERS_OF(ReferenceRemapper)
#undef VELMO_SCRIPT_FIELD_CONVERTERS_OF
template<> ScriptFieldConverter GetScriptNestedClassConverter<BinaryStreamReader>();
template<> ScriptFieldConverter GetScriptNestedClassConverter<TypeTreeBuilder>();
template<> ScriptFieldConverter GetScriptNestedClassConverter<BinaryStreamWriter>();
template<> ScriptFieldConverter GetScriptNestedClassConverter<ReferenceRemapper>();
template<> ScriptFieldConverter GetScriptClassArrayConverter<BinaryStreamReader>();
template<> ScriptFieldConverter GetScriptClassArrayConverter<TypeTreeBuilder>();
template<> ScriptFieldConverter GetScriptClassArrayConverter<BinaryStreamWriter>();
template<> ScriptFieldConverter GetScriptClassArrayConverter<ReferenceRemapper>();
