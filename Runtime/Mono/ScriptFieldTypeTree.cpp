// The type-tree converters of script fields: each describes one field (or
// the element of an array field) as nodes of the type-tree builder. Value
// kinds describe the native type their data has in the streams, through
// that type's own transfer.
#include "Runtime/Mono/Internal/ScriptFieldCommands.h"

#include <array>
#include <string>
#include <utility>
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Math/Vector4f.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/Mono/ScriptFieldNativeObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// The node flag of float vectors, quaternions and float colours.
constexpr UInt32 kScriptVectorNodeFlag = 0x200000;

// "PPtr<$" + class name + ">", of any length.
std::string MakeScriptPPtrTypeName(ScriptingClassPtr klass)
{
    // For a class named Enemy this gives "PPtr<$Enemy>".
    return std::string("PPtr<$") + GetScriptingClassName(klass) + ">";
}

// The field's data when the target has an instance, else a default value.
template<class T>
T& ScriptFieldDataOrDefault(void* address, T& fallback)
{
    // The result refers either into the instance or to the caller's fallback, so the fallback must
    // outlive every use of the returned reference.
    return address != nullptr ? *static_cast<T*>(address) : fallback;
}

// The nodes of one value of a kind (the field's own node, or an array's "data").
template<ScriptFieldKind K>
void DescribeScriptNode(TypeTreeBuilder& builder, const ScriptFieldCommandData& data, const char* name, void* address,
                        UInt32 flags)
{
    using Kind = ScriptFieldKind;
    // T is deduced from the first argument, so the value passed in picks both the native type
    // whose transfer makes the nodes and the default used when address is null. The fallback is a
    // by-value parameter that lives until Transfer returns, which keeps the reference to it valid.
    // The kind's node flags are added to the field's own flags and do not replace them.
    auto describe = [&]<class T>(T fallback, UInt32 nodeFlags) {
        builder.Transfer(ScriptFieldDataOrDefault(address, fallback), name, flags | nodeFlags);
    };
    // Both kinds are described as one UInt8. The alignment is left to the callers, because a
    // single field aligns after its node but an array aligns once, after all its elements.
    if constexpr (K == Kind::kBoolean || K == Kind::kByte)
        describe(UInt8(0), 0);
    else if constexpr (K == Kind::kInteger)
        describe(SInt32(0), 0);
    else if constexpr (K == Kind::kSingle)
        describe(0.0f, 0);
    else if constexpr (K == Kind::kDouble)
        describe(0.0, 0);
    else if constexpr (K == Kind::kString)
    {
        // The managed string is not described: an empty native one stands in.
        EngineString text;
        builder.Transfer(text, name, flags);
    }
    else if constexpr (K == Kind::kVector3)
        describe(Vector3f(), kScriptVectorNodeFlag);
    else if constexpr (K == Kind::kVector2)
        describe(Vector2f(), kScriptVectorNodeFlag);
    else if constexpr (K == Kind::kVector4)
        describe(Vector4f(), kScriptVectorNodeFlag);
    else if constexpr (K == Kind::kRect)
        describe(Rectf(), 0);
    else if constexpr (K == Kind::kQuaternion)
        describe(Quaternionf(), kScriptVectorNodeFlag);
    else if constexpr (K == Kind::kMatrix4x4)
        describe(Matrix4x4f(), 0);
    else if constexpr (K == Kind::kBounds)
        describe(AABB(), 0);
    else if constexpr (K == Kind::kColor)
        describe(ColorRGBAf(), kScriptVectorNodeFlag);
    else if constexpr (K == Kind::kColor32)
        describe(ColorRGBA32(), 0);
    else if constexpr (K == Kind::kLayerMask)
        describe(BitField(), 0);
    else if constexpr (K == Kind::kAnimationCurve)
    {
        // The address is not read as a native curve here. A default curve supplies the nodes even
        // when the target has an instance.
        AnimationCurve curve;
        builder.Transfer(curve, name, flags);
    }
    else if constexpr (K == Kind::kGradient)
    {
        // As for the curve, a default object supplies the nodes and address is ignored.
        Gradient gradient;
        builder.Transfer(gradient, name, flags);
    }
    else if constexpr (K == Kind::kRectOffset || K == Kind::kGUIStyle)
    {
        constexpr ScriptNativeKind native = K == Kind::kGUIStyle ? ScriptNativeKind::kGUIStyle : ScriptNativeKind::kRectOffset;
        ScriptFieldNativeObjects& natives = GetScriptFieldNativeObjects();
        // The nodes come from the native type's own transfer, which needs an object to run on, so
        // a temporary one is created and destroyed within this branch. If none can be created, the
        // field's node is still opened and closed, only without children, so that begin and end
        // calls stay balanced.
        void* value = natives.CreateNative(native);
        builder.BeginTransfer(name, K == Kind::kGUIStyle ? "GUIStyle" : "RectOffset", address, flags);
        if (value != nullptr)
            natives.Transfer(native, value, builder);
        builder.EndTransfer();
        natives.DestroyNative(native, value);
    }
    else if constexpr (K == Kind::kReference)
    {
        // No reference is read from the instance: the ID stays 0, and the node's type name comes
        // from valueClass. The temporary string behind c_str() lives until the TransferPPtr call
        // has returned.
        SInt32 instanceID = 0;
        builder.TransferPPtr(instanceID, name, MakeScriptPPtrTypeName(data.valueClass).c_str(), flags);
    }
}

// Kinds described as a single byte. Their fields and arrays need an Align call afterwards; the
// wider kinds do not get one.
constexpr bool IsScriptByteKind(ScriptFieldKind kind)
{
    return kind == ScriptFieldKind::kBoolean || kind == ScriptFieldKind::kByte;
}

// Converter for a field that is not an array. DescribeScriptNode has no branch for kClass and
// would describe nothing for it, so that kind has its own specialization below. The specialization
// must stay above the tables, which instantiate this template for every kind.
template<ScriptFieldKind K>
void DescribeScriptField(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    TypeTreeBuilder& builder = state.Backend<TypeTreeBuilder>();
    DescribeScriptNode<K>(builder, data, data.fieldName, GetScriptFieldAddress(data, state.target), data.metaFlags);
    if constexpr (IsScriptByteKind(K))
        builder.Align();
}

// A nested class or struct: its child commands inside the field's node.
template<>
void DescribeScriptField<ScriptFieldKind::kClass>(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    // The children are described against the nested object's target, not the parent's, while the
    // node itself takes the address of the field in the parent.
    const ScriptTransferTarget target = GetScriptNestedTarget(data, state.target);
    ScriptFieldCommandCursor children = TakeScriptChildCommands(data, state);
    TypeTreeBuilder& builder = state.Backend<TypeTreeBuilder>();
    builder.BeginTransfer(data.fieldName, data.typeName, GetScriptFieldAddress(data, state.target), data.metaFlags);
    // Running the child list between begin and end is what places the children's nodes under this
    // field's node.
    ExecuteScriptFieldCommands<TypeTreeBuilder>(children, builder, target);
    builder.EndTransfer();
}

// An array or list field: "vector" { "Array" { "size", "data" } }; the contents are not described.
template<ScriptFieldKind K>
void DescribeScriptArray(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    TypeTreeBuilder& builder = state.Backend<TypeTreeBuilder>();
    // The view is set by DescribeScriptArrayField for the duration of this call. A missing view or
    // a negative count becomes 0, while a list of three entries gives 3.
    SInt32 size = state.arrayView != nullptr && state.arrayView->count > 0 ? state.arrayView->count : 0;
    builder.BeginTransfer(data.fieldName, "vector", GetScriptFieldAddress(data, state.target), data.metaFlags);
    builder.BeginArrayTransfer("Array", "Array", &size, 0);
    // One "data" node stands for all elements, whatever the size. The null address makes the value
    // kinds use their defaults, and the field's flags stay on the outer node alone.
    DescribeScriptNode<K>(builder, data, "data", nullptr, 0);
    builder.EndArrayTransfer();
    // Byte elements are packed, so an array of five booleans is followed by one alignment and not
    // by five.
    if constexpr (IsScriptByteKind(K))
        builder.Align();
    builder.EndTransfer();
}

// An array of a serializable class: the element's child nodes under "data" ("Generic Mono"), described without data.
template<>
void DescribeScriptArray<ScriptFieldKind::kClass>(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    ScriptFieldCommandCursor children = TakeScriptChildCommands(data, state);
    TypeTreeBuilder& builder = state.Backend<TypeTreeBuilder>();
    // Unlike the other arrays, the size stays 0 whatever the view holds.
    SInt32 size = 0;
    builder.BeginTransfer(data.fieldName, data.elementClassName, GetScriptFieldAddress(data, state.target), data.metaFlags);
    builder.BeginArrayTransfer("Array", "Array", &size, 0);
    builder.BeginTransfer("data", "Generic Mono", nullptr, 0);
    // Only the header flag is set. The target is tied to no element of the real array, as the
    // child list is run once to describe the element's layout.
    ScriptTransferTarget element;
    element.hasObjectHeader = true;
    ExecuteScriptFieldCommands<TypeTreeBuilder>(children, builder, element);
    builder.EndTransfer();
    builder.EndArrayTransfer();
    builder.EndTransfer();
}

// The array command: the view of the field's array, then the element converter.
void DescribeScriptArrayField(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    // The view takes over the array that the accessor returned and lives in this stack frame, so
    // it lasts exactly as long as the element converter needs it.
    ScriptArrayView view;
    if (state.target.instance != nullptr)
    {
        ScriptingArrayOrListField accessor(ScriptingFieldLocation{state.target.instance, state.target.hasObjectHeader},
                                           data.field);
        ScriptingArrayOrListField::Contents contents = accessor.Get();
        view.array = std::move(contents.array);
        view.count = contents.length;
    }
    // The previous view is put back after the call, so that state does not go on pointing at the
    // local view once this function returns.
    ScriptArrayView* outer = state.arrayView;
    state.arrayView = &view;
    data.elementConverter(data, state);
    state.arrayView = outer;
}

// Instantiates the converter for each value from 0 to kScriptFieldKindCount - 1, so that a kind's
// number is its index in the table. A kind added below the count gets an entry by itself, but
// describes nothing until DescribeScriptNode has a branch for it.
template<std::size_t... I>
constexpr auto MakeScriptTypeTreeFieldTable(std::index_sequence<I...>)
{
    return std::array<ScriptFieldConverter, kScriptFieldKindCount>{&DescribeScriptField<(ScriptFieldKind)I>...};
}
// Uses the same indexing for arrays; the entry of kClass is the specialization above.
template<std::size_t... I>
constexpr auto MakeScriptTypeTreeArrayTable(std::index_sequence<I...>)
{
    return std::array<ScriptFieldConverter, kScriptFieldKindCount>{&DescribeScriptArray<(ScriptFieldKind)I>...};
}
// Both tables are compile-time constants, so threads can look converters up without a lock or any
// set-up.
constexpr auto kScriptTypeTreeFieldConverters = MakeScriptTypeTreeFieldTable(std::make_index_sequence<kScriptFieldKindCount>());
constexpr auto kScriptTypeTreeArrayConverters = MakeScriptTypeTreeArrayTable(std::make_index_sequence<kScriptFieldKindCount>());
} // namespace

template<> ScriptFieldConverter ScriptFieldConverters<TypeTreeBuilder>::Field(ScriptFieldKind kind)
{
    // A kind at or past the count has no converter, so callers must be ready for null.
    return (int)kind < kScriptFieldKindCount ? kScriptTypeTreeFieldConverters[(int)kind] : nullptr;
}

template<> ScriptFieldConverter ScriptFieldConverters<TypeTreeBuilder>::ArrayElement(ScriptFieldKind kind)
{
    // The converter returned here reads state.arrayView, so it has to run inside
    // DescribeScriptArrayField, which sets that view.
    return (int)kind < kScriptFieldKindCount ? kScriptTypeTreeArrayConverters[(int)kind] : nullptr;
}

template<> ScriptFieldConverter ScriptFieldConverters<TypeTreeBuilder>::ArrayField()
{
    // One function serves all element kinds, since the part that depends on the kind is reached
    // through data.elementConverter.
    return &DescribeScriptArrayField;
}

template<> ScriptFieldConverter GetScriptNestedClassConverter<TypeTreeBuilder>()
{
    // The same function as the kClass entry of the field table, named directly so that no kind has
    // to be passed.
    return &DescribeScriptField<ScriptFieldKind::kClass>;
}

template<> ScriptFieldConverter GetScriptClassArrayConverter<TypeTreeBuilder>()
{
    return &DescribeScriptArray<ScriptFieldKind::kClass>;
}
