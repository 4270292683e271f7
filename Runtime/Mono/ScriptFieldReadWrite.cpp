// The reader and writer converters of script fields: value kinds as their
// raw bytes, strings, arrays and lists of them, the wrapper kinds through
// native copies, and the element walk of class arrays. References are in
// ScriptFieldReferences.cpp.
#include <bit>
#include <cstring>
#include "Platform/Managed/Array.h"
#include "Platform/Managed/String.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Mono/ScriptFieldArrays.h"

namespace
{
// Stream bytes of one value of a value kind (the managed struct's size too).
constexpr size_t ValueBytes(ScriptFieldKind kind)
{
    // These sizes serve both as stream lengths and as the length of raw copies into managed
    // memory, so a case must match both. A vector of three floats is 3 * 4 = 12 bytes, and bounds
    // are two such vectors, 24.
    switch (kind)
    {
        case ScriptFieldKind::kBoolean:
        case ScriptFieldKind::kByte: return 1;
        case ScriptFieldKind::kInteger:
        case ScriptFieldKind::kSingle:
        case ScriptFieldKind::kColor32:
        case ScriptFieldKind::kLayerMask: return 4;
        case ScriptFieldKind::kDouble:
        case ScriptFieldKind::kVector2: return 8;
        case ScriptFieldKind::kVector3: return 12;
        case ScriptFieldKind::kVector4:
        case ScriptFieldKind::kRect:
        case ScriptFieldKind::kQuaternion:
        case ScriptFieldKind::kColor: return 16;
        case ScriptFieldKind::kBounds: return 24;
        case ScriptFieldKind::kMatrix4x4: return 64;
        // Zero marks a kind that is not copied as raw bytes; ReadValue and WriteValue must not be
        // instantiated for one, since their callers size stack buffers by this result.
        default: return 0;
    }
}
constexpr bool IsByteKind(ScriptFieldKind kind)
{
    // One-byte values can leave the stream at an odd position, so these kinds need an Align: after
    // a single field, or once after a whole array.
    return kind == ScriptFieldKind::kBoolean || kind == ScriptFieldKind::kByte;
}

// The managed matrix has the native one's layout (column by column); its
// transfer visits memory in the stream's row-by-row order.
void ReadMatrix(BinaryStreamReader& reader, void* address)
{
    // The managed memory is used in place as a Matrix4x4f, with no copy between; the size check
    // below guards that.
    static_cast<Matrix4x4f*>(address)->Transfer(reader);
}
void WriteMatrix(BinaryStreamWriter& writer, const void* address)
{
    // The same Transfer member serves reading and writing and therefore takes a non-const object,
    // which is the reason for the cast.
    const_cast<Matrix4x4f*>(static_cast<const Matrix4x4f*>(address))->Transfer(writer);
}
static_assert(sizeof(Matrix4x4f) == 64, "a matrix is 16 floats");

// Kind is a template argument, so the branch and the byte count are fixed at compile time and a
// plain kind comes down to one fixed-size read.
template<ScriptFieldKind Kind>
void ReadValue(BinaryStreamReader& reader, void* address)
{
    CachedReader& cache = reader.GetCachedReader();
    if constexpr (Kind == ScriptFieldKind::kMatrix4x4)
        ReadMatrix(reader, address);
    else if constexpr (Kind == ScriptFieldKind::kBoolean)
    {
        // Goes through a byte because a stream can hold values other than 0 and 1, which a bool
        // must not. A stored 2 becomes true, kept as 1.
        UInt8 byte = 0;
        cache.Read(byte);
        *static_cast<bool*>(address) = byte != 0;
    }
    else
        cache.Read(address, ValueBytes(Kind));
}
// Needs no case for booleans: the field's byte goes out as it is, and ReadValue turns any nonzero
// byte into true.
template<ScriptFieldKind Kind>
void WriteValue(BinaryStreamWriter& writer, const void* address)
{
    if constexpr (Kind == ScriptFieldKind::kMatrix4x4)
        WriteMatrix(writer, address);
    else
        writer.GetCachedWriter().Write(address, ValueBytes(Kind));
}

// --- Single fields -----------------------------------------------------------------------------

template<ScriptFieldKind Kind>
void ReadValueField(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    BinaryStreamReader& reader = state.Backend<BinaryStreamReader>();
    // Takes the value when the field has no address. The bytes must still be consumed, or the next
    // field would start reading in the middle of this one. The alignment suits the matrix, which
    // is accessed as an object.
    alignas(16) UInt8 scratch[ValueBytes(Kind)];
    void* address = GetScriptFieldAddress(data, state.target);
    ReadValue<Kind>(reader, address != nullptr ? address : scratch);
    if constexpr (IsByteKind(Kind))
        reader.Align();
}

template<ScriptFieldKind Kind>
void WriteValueField(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    BinaryStreamWriter& writer = state.Backend<BinaryStreamWriter>();
    // A field without an address is written as zeros of full size, so the stream keeps the length
    // that ReadValueField consumes.
    alignas(16) UInt8 zeros[ValueBytes(Kind)] = {};
    const void* address = GetScriptFieldAddress(data, state.target);
    WriteValue<Kind>(writer, address != nullptr ? address : zeros);
    if constexpr (IsByteKind(Kind))
        writer.Align();
}

// The slot's string when it holds exactly these ASCII bytes (strings are
// immutable, so reading equal text keeps the object), else null.
bool HoldsAsciiText(const managed::Object* slotValue, const std::string& text)
{
    // Comparing bytes with UTF-16 units is only valid for ASCII, where one byte is one unit. Text
    // with any byte from 0x80 up answers false even when it is equal, which costs a new string but
    // is never wrong.
    const managed::String* current = static_cast<const managed::String*>(slotValue);
    const size_t length = text.size();
    // A null slot answers false even for empty text, so reading "" into it stores an empty string;
    // a slot that already holds an empty string passes with length 0.
    if (current == nullptr || current->GetLength() != length)
        return false;
    const char16_t* units = current->GetChars().data();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    // The widening below puts the first byte in the lowest bits, which matches memory order only
    // on little-endian machines. Elsewhere the loop at the end compares everything.
    if constexpr (std::endian::native == std::endian::little)
    {
        // Four at a time: four ASCII bytes widened to 16 bits each equal four units as one word.
        for (; i + 4 <= length; i += 4)
        {
            // Loaded with memcpy because neither the text position nor the units need be aligned
            // for a wider word.
            UInt32 quad;
            std::memcpy(&quad, bytes + i, 4);
            // Tests the top bit of all four bytes at once.
            if ((quad & 0x80808080u) != 0)
                return false;
            // Spreads the bytes in two steps. "ABCD" loads as 0x44434241; the first step gives
            // 0x0000444300004241 and the second 0x0044004300420041, which is how the units 'A',
            // 'B', 'C', 'D' look as one 64-bit word.
            UInt64 wide = quad;
            wide = (wide | (wide << 16)) & 0x0000FFFF0000FFFFull;
            wide = (wide | (wide << 8)) & 0x00FF00FF00FF00FFull;
            UInt64 held;
            std::memcpy(&held, units + i, 8);
            if (held != wide)
                return false;
        }
    }
    // Takes what the word loop left, at most three characters: with length 10 it stops at i = 8
    // and this compares 8 and 9.
    for (; i < length; ++i)
        if (bytes[i] >= 0x80 || units[i] != (char16_t)bytes[i])
            return false;
    return true;
}

// Length, the bytes and Align (a bad length reads as ""); a new string into
// the slot unless it holds that text already.
void ReadScriptString(BinaryStreamReader& reader, void* slot)
{
    // One text buffer per thread (heap memory: it outlives every temporary
    // scope): most strings fit its capacity.
    static thread_local std::string text;
    // The text is consumed before the slot is looked at, so ReadStringArray can pass a null slot
    // just to move past an element.
    reader.Transfer(text, "data");
    if (!HoldsAsciiText(LoadScriptReference(slot), text))
        StoreScriptObject(slot, ScriptingStringNew(text.data(), text.size()).Get());
}
void WriteScriptString(BinaryStreamWriter& writer, const managed::Object* value)
{
    // ASCII text is copied unit by unit into one buffer per thread; anything
    // else goes through the runtime's conversion (a null string is "").
    static thread_local std::string text;
    const managed::String* string = static_cast<const managed::String*>(value);
    // The buffer still holds the previous string of this thread; without the clear a null string
    // would be written as that text.
    text.clear();
    // The copy answers false when it meets a unit outside ASCII. The assignment then replaces the
    // whole buffer, so nothing of the partial copy remains.
    if (string != nullptr && !CopyUtf16AsciiToString(string->GetChars().data(), string->GetLength(), text))
        text = ScriptingStringToStdString(string);
    writer.Transfer(text, "data");
}

void ReadStringField(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    ReadScriptString(state.Backend<BinaryStreamReader>(), GetScriptFieldAddress(data, state.target));
}
void WriteStringField(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    WriteScriptString(state.Backend<BinaryStreamWriter>(), LoadScriptReference(GetScriptFieldAddress(data, state.target)));
}

template<ScriptFieldKind Kind>
void ReadWrapperField(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    // Reader and writer both leave an unavailable kind out without moving the stream, so they
    // agree only if availability is the same on both sides.
    if (!ScriptNativeValue::IsAvailable(Kind))
        return;
    // Transferred before the address is checked, so that the bytes are consumed even when there is
    // no field to fill.
    ScriptNativeValue value(Kind);
    value.Transfer(state.Backend<BinaryStreamReader>());
    void* address = GetScriptFieldAddress(data, state.target);
    if (address == nullptr)
        return;
    // The wrapper is held in a Ref while it is filled. CopyToWrapper can put a new wrapper there
    // when the field was null, so the field is stored afterwards in either case.
    managed::Ref<managed::Object> wrapper(LoadScriptReference(address));
    value.CopyToWrapper(data.valueClass, wrapper);
    StoreScriptObject(address, wrapper.Get());
}

template<ScriptFieldKind Kind>
void WriteWrapperField(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    if (!ScriptNativeValue::IsAvailable(Kind))
        return;
    // A null field is written as a new wrapper's values; the field stays null.
    ScriptNativeValue value(Kind);
    value.CopyFromWrapper(LoadScriptReference(GetScriptFieldAddress(data, state.target)));
    value.Transfer(state.Backend<BinaryStreamWriter>());
}

// --- Array elements ----------------------------------------------------------------------------

// Address of element 0 when the array holds elements of the kind's size; else
// the mismatch is reported and null answered.
void* GetValueArrayData(const ScriptArrayView& view, size_t elementBytes)
{
    // Callers copy raw bytes over the elements, so a wrong element size would run past the array
    // or shift its values. A null array is an ordinary case and is answered without a report.
    managed::ArrayBase* array = GetScriptArray(view);
    if (array == nullptr || array->GetElementSize() == elementBytes)
        return array != nullptr ? array->GetData() : nullptr;
    ErrorString(FormatString("Script array of element size %zu cannot hold elements of %zu bytes",
                             array->GetElementSize(), elementBytes).c_str());
    return nullptr;
}

// Reads the count, resizes the array and then fills it in one block; only matrices go one by one,
// because their stream order differs from memory order.
template<ScriptFieldKind Kind>
void ReadValueArray(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    BinaryStreamReader& reader = state.Backend<BinaryStreamReader>();
    CachedReader& cache = reader.GetCachedReader();
    constexpr size_t bytes = ValueBytes(Kind);
    int count = 0;
    ReadScriptArrayCount(reader, bytes, count);
    ScriptArrayView& view = *state.arrayView;
    ResizeScriptArrayForRead(view, data.valueClass, count);
    // Taken only after the resize, which may leave the view with a different array.
    UInt8* elements = static_cast<UInt8*>(GetValueArrayData(view, bytes));
    // With nowhere to put the elements their bytes are still passed over: 10 vectors of 12 bytes
    // skip 120.
    if (elements == nullptr)
        cache.Skip((size_t)count * bytes);
    else if constexpr (Kind == ScriptFieldKind::kMatrix4x4)
        for (int i = 0; i < count; ++i)
            ReadMatrix(reader, elements + (size_t)i * bytes);
    else if (count > 0)
    {
        // The block read brings in boolean bytes unchecked, so they are reduced to 0 or 1 in place
        // afterwards, as ReadValue does for a single field.
        reader.ReadDirect(elements, (size_t)count * bytes);
        if constexpr (Kind == ScriptFieldKind::kBoolean)
            for (int i = 0; i < count; ++i)
                elements[i] = elements[i] != 0 ? 1 : 0;
    }
    // Once for the whole array, since its one-byte elements are packed without padding between
    // them.
    if constexpr (IsByteKind(Kind))
        reader.Align();
}

template<ScriptFieldKind Kind>
void WriteValueArray(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    BinaryStreamWriter& writer = state.Backend<BinaryStreamWriter>();
    constexpr size_t bytes = ValueBytes(Kind);
    const ScriptArrayView& view = *state.arrayView;
    const UInt8* elements = static_cast<const UInt8*>(GetValueArrayData(view, bytes));
    // A second view that only carries the count to write. An array that is missing or has the
    // wrong element size gets count 0 and no elements, so the header always agrees with the data
    // after it, and the caller's view is untouched.
    ScriptArrayView written;
    written.count = elements != nullptr ? view.count : 0;
    WriteScriptArrayCount(writer, written);
    if constexpr (Kind == ScriptFieldKind::kMatrix4x4)
        for (int i = 0; i < written.count; ++i)
            WriteMatrix(writer, elements + (size_t)i * bytes);
    else if (written.count > 0)
        writer.WriteDirect(elements, (size_t)written.count * bytes);
    // Also runs for an empty array, as in ReadValueArray, so both sides end at the same position.
    if constexpr (IsByteKind(Kind))
        writer.Align();
}

void ReadStringArray(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    BinaryStreamReader& reader = state.Backend<BinaryStreamReader>();
    int count = 0;
    // 4 is the least a string takes in the stream: an empty one still has its length.
    ReadScriptArrayCount(reader, 4, count);
    ScriptArrayView& view = *state.arrayView;
    ResizeScriptArrayForRead(view, data.valueClass, count);
    // The view can offer fewer slots than the stream has strings; the loop still runs to count so
    // that the surplus strings are consumed.
    const int slots = GetScriptReferenceSlotCount(view);
    for (int i = 0; i < count; ++i)
        ReadScriptString(reader, i < slots ? GetScriptArraySlot(view, i) : nullptr);
}

void WriteStringArray(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    BinaryStreamWriter& writer = state.Backend<BinaryStreamWriter>();
    const ScriptArrayView& view = *state.arrayView;
    ScriptArrayView written;
    // The slot count, not view.count, goes into the header because exactly that many strings
    // follow.
    written.count = GetScriptReferenceSlotCount(view);
    WriteScriptArrayCount(writer, written);
    for (int i = 0; i < written.count; ++i)
        WriteScriptString(writer, LoadScriptReference(GetScriptArraySlot(view, i)));
}

// Least stream bytes of one wrapper value (a style starts with its name's length).
constexpr size_t WrapperMinimumBytes(ScriptFieldKind kind)
{
    switch (kind)
    {
        case ScriptFieldKind::kAnimationCurve: return TransferMinimumStreamSize<AnimationCurve>::Get();
        case ScriptFieldKind::kGradient: return TransferMinimumStreamSize<Gradient>::Get();
        // Four offsets of 4 bytes each.
        case ScriptFieldKind::kRectOffset: return 16;
        default: return 4;
    }
}

template<ScriptFieldKind Kind>
void ReadWrapperArray(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    if (!ScriptNativeValue::IsAvailable(Kind))
        return;
    BinaryStreamReader& reader = state.Backend<BinaryStreamReader>();
    int count = 0;
    // The smallest size of an element is passed here, since wrapper values such as curves and
    // styles vary in length.
    ReadScriptArrayCount(reader, WrapperMinimumBytes(Kind), count);
    ScriptArrayView& view = *state.arrayView;
    ResizeScriptArrayForRead(view, data.valueClass, count);
    const int slots = GetScriptReferenceSlotCount(view);
    for (int i = 0; i < count; ++i)
    {
        // A fresh native value for each element, so nothing carries over from the one before.
        ScriptNativeValue value(Kind);
        value.Transfer(reader);
        // Tested only after the transfer: an element without a slot is dropped, but its bytes are
        // consumed.
        if (i >= slots)
            continue;
        void* slot = GetScriptArraySlot(view, i);
        managed::Ref<managed::Object> wrapper(LoadScriptReference(slot));
        value.CopyToWrapper(data.valueClass, wrapper);
        StoreScriptObject(slot, wrapper.Get());
    }
}

template<ScriptFieldKind Kind>
void WriteWrapperArray(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    if (!ScriptNativeValue::IsAvailable(Kind))
        return;
    BinaryStreamWriter& writer = state.Backend<BinaryStreamWriter>();
    const ScriptArrayView& view = *state.arrayView;
    ScriptArrayView written;
    written.count = GetScriptReferenceSlotCount(view);
    WriteScriptArrayCount(writer, written);
    for (int i = 0; i < written.count; ++i)
    {
        // Starting from a new value makes a null element come out with a new wrapper's values, as
        // WriteWrapperField does for a null field.
        ScriptNativeValue value(Kind);
        value.CopyFromWrapper(LoadScriptReference(GetScriptArraySlot(view, i)));
        value.Transfer(writer);
    }
}

// --- Array commands ----------------------------------------------------------------------------

void ReadArrayField(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    ScriptingArrayOrListField accessor = OpenScriptArrayField(data, state.target);
    ScriptArrayView view = GetScriptArrayView(accessor, state.target);
    // The element converter gets a copy of the state, so the pointer to the local view never
    // reaches the caller's state.
    ScriptTransferState elementState = state;
    elementState.arrayView = &view;
    data.elementConverter(data, elementState);
    // A count of -1 means there is no array. It remains when the element converter returned before
    // resizing, as for an unavailable wrapper kind, and the field is then left alone.
    if (view.count != -1)
        StoreScriptArrayView(accessor, view);
}

void WriteArrayField(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    // A missing array is written as an empty one; the field is not changed.
    ScriptingArrayOrListField accessor = OpenScriptArrayField(data, state.target);
    ScriptArrayView view = GetScriptArrayView(accessor, state.target);
    // Changes only the local view, so that converters which write view.count directly do not put
    // -1 in the stream.
    if (view.count == -1)
        view.count = 0;
    ScriptTransferState elementState = state;
    elementState.arrayView = &view;
    data.elementConverter(data, elementState);
}

// Shared by reader and writer: selects each element as the target and runs the child commands on
// it. The view must have its final size before the call, because the iterator is built from it.
template<class Backend>
void RunClassArrayElements(Backend& backend, ScriptArrayView& view, ScriptingClassPtr elementClass,
                           const ScriptFieldCommandCursor& children)
{
    ScriptArrayElementIterator elements(view, elementClass, children);
    for (int i = 0; i < elements.GetCount(); ++i)
    {
        const ScriptTransferTarget& element = elements.SelectElement(i);
        ExecuteScriptFieldCommands<Backend>(elements.GetChildren(), backend, element);
    }
}

// These two lists generate the cases of both switches below. A kind added here gets field and
// array converters at once, but also needs its size in ValueBytes.
#define VELMO_SCRIPT_VALUE_KINDS(X) \
    X(kBoolean) X(kByte) X(kInteger) X(kSingle) X(kDouble) X(kVector3) X(kVector2) X(kVector4) X(kRect) \
    X(kQuaternion) X(kMatrix4x4) X(kBounds) X(kColor) X(kColor32) X(kLayerMask)
// A kind added here takes the 4-byte default of WrapperMinimumBytes unless it is given a case
// there.
#define VELMO_SCRIPT_WRAPPER_KINDS(X) X(kAnimationCurve) X(kGradient) X(kRectOffset) X(kGUIStyle)

// The reader's or writer's member of each pair.
template<class B>
constexpr bool kReading = std::is_same_v<B, BinaryStreamReader>;
// Both sides of the choice are compiled for either backend, which works because they share one
// signature; the one not chosen is never called. A backend other than the reader means the writer.
template<class B, ScriptFieldKind Kind>
void ValueFieldOf(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    kReading<B> ? ReadValueField<Kind>(data, state) : WriteValueField<Kind>(data, state);
}
template<class B, ScriptFieldKind Kind>
void WrapperFieldOf(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    kReading<B> ? ReadWrapperField<Kind>(data, state) : WriteWrapperField<Kind>(data, state);
}
template<class B, ScriptFieldKind Kind>
void ValueArrayOf(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    kReading<B> ? ReadValueArray<Kind>(data, state) : WriteValueArray<Kind>(data, state);
}
template<class B, ScriptFieldKind Kind>
void WrapperArrayOf(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    kReading<B> ? ReadWrapperArray<Kind>(data, state) : WriteWrapperArray<Kind>(data, state);
}

// Maps a kind to the converter of a single field, or null for a kind with no case.
template<class B>
ScriptFieldConverter StreamFieldConverter(ScriptFieldKind kind)
{
    switch (kind)
    {
#define X(K) case ScriptFieldKind::K: return &ValueFieldOf<B, ScriptFieldKind::K>;
        VELMO_SCRIPT_VALUE_KINDS(X)
#undef X
#define X(K) case ScriptFieldKind::K: return &WrapperFieldOf<B, ScriptFieldKind::K>;
        VELMO_SCRIPT_WRAPPER_KINDS(X)
#undef X
        case ScriptFieldKind::kString: return kReading<B> ? &ReadStringField : &WriteStringField;
        case ScriptFieldKind::kReference: return kReading<B> ? &ReadScriptReferenceField : &WriteScriptReferenceField;
        // Nested classes are templated on the backend itself, so no choice between reader and
        // writer is needed here.
        case ScriptFieldKind::kClass: return GetScriptNestedClassConverter<B>();
    }
    return nullptr;
}

// The same mapping for arrays. A converter returned here handles the whole array in
// state.arrayView, count included, and is not called per element.
template<class B>
ScriptFieldConverter StreamArrayElementConverter(ScriptFieldKind kind)
{
    switch (kind)
    {
#define X(K) case ScriptFieldKind::K: return &ValueArrayOf<B, ScriptFieldKind::K>;
        VELMO_SCRIPT_VALUE_KINDS(X)
#undef X
#define X(K) case ScriptFieldKind::K: return &WrapperArrayOf<B, ScriptFieldKind::K>;
        VELMO_SCRIPT_WRAPPER_KINDS(X)
#undef X
        case ScriptFieldKind::kString: return kReading<B> ? &ReadStringArray : &WriteStringArray;
        case ScriptFieldKind::kReference: return kReading<B> ? &ReadScriptReferenceArray : &WriteScriptReferenceArray;
        case ScriptFieldKind::kClass: return GetScriptClassArrayConverter<B>();
    }
    return nullptr;
}
} // namespace

template<>
void TransferScriptClassArray<BinaryStreamReader>(BinaryStreamReader& reader, ScriptArrayView& view,
                                                  ScriptingClassPtr elementClass,
                                                  const ScriptFieldCommandCursor& children, UInt32 metaFlags)
{
    CachedReader& cache = reader.GetCachedReader();
    // Must come before the count is read, because the stream holds an image header at this point
    // and not an array.
    if (cache.HasActiveResourceImage())
    {
        // A resource image holds no class elements: its header is consumed and the array left as it is.
        UInt32 header[2] = {};
        cache.Read(header, sizeof(header));
        // Ends the image state; otherwise the next class array on this reader would be taken for
        // an image too.
        cache.ClearActiveResourceImage();
        return;
    }
    int count = 0;
    // An element whose child commands hold no data takes no stream bytes, so its least size is 0
    // and not 1.
    ReadScriptArrayCount(reader, ScriptChildCommandsHoldData(children) ? 1 : 0, count);
    ResizeScriptArrayForRead(view, elementClass, count);
    RunClassArrayElements(reader, view, elementClass, children);
}

template<>
void TransferScriptClassArray<BinaryStreamWriter>(BinaryStreamWriter& writer, ScriptArrayView& view,
                                                  ScriptingClassPtr elementClass,
                                                  const ScriptFieldCommandCursor& children, UInt32 metaFlags)
{
    // Writes view.count as it stands; WriteArrayField has by then turned the -1 of a missing array
    // into 0.
    WriteScriptArrayCount(writer, view);
    RunClassArrayElements(writer, view, elementClass, children);
}

// The reader's set: Field and ArrayElement choose by kind, while ArrayField is one converter for
// all arrays, which opens the field and hands its view to the command's elementConverter.
template<>
ScriptFieldConverter ScriptFieldConverters<BinaryStreamReader>::Field(ScriptFieldKind kind)
{
    return StreamFieldConverter<BinaryStreamReader>(kind);
}

template<>
ScriptFieldConverter ScriptFieldConverters<BinaryStreamReader>::ArrayElement(ScriptFieldKind kind)
{
    return StreamArrayElementConverter<BinaryStreamReader>(kind);
}

template<>
ScriptFieldConverter ScriptFieldConverters<BinaryStreamReader>::ArrayField()
{
    return &ReadArrayField;
}

// The writer's set has to mirror the reader's kind by kind, since each reads back what the other
// wrote.
template<>
ScriptFieldConverter ScriptFieldConverters<BinaryStreamWriter>::Field(ScriptFieldKind kind)
{
    return StreamFieldConverter<BinaryStreamWriter>(kind);
}

template<>
ScriptFieldConverter ScriptFieldConverters<BinaryStreamWriter>::ArrayElement(ScriptFieldKind kind)
{
    return StreamArrayElementConverter<BinaryStreamWriter>(kind);
}

template<>
ScriptFieldConverter ScriptFieldConverters<BinaryStreamWriter>::ArrayField()
{
    return &WriteArrayField;
}
