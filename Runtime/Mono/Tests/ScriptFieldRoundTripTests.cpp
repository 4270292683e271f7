// Script fields through the binary streams and the remapper: every field kind
// against a byte-exact fixture, nulls and array reuse, object references,
// remapping with and without write-back, and damaged counts.
#include "Runtime/Mono/Tests/TwinsTestSupport.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/String.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Core/Transfer/ReferenceRemapper.h"
#include "Runtime/Mono/ScriptFieldNativeObjects.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Scene/CloneObject.h"
#include "Runtime/Scene/ComponentRules.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Math/MathTypes.h"

namespace
{
using managed::Array;
using managed::kFieldPublic;
using managed::List;
using managed::Ref;
using managed::String;
using VelmoEngine::Bounds;
using VelmoEngine::Color;
using VelmoEngine::Color32;
using VelmoEngine::GUIStyle;
using VelmoEngine::LayerMask;
using VelmoEngine::Matrix4x4;
using VelmoEngine::Quaternion;
using VelmoEngine::Rect;
using VelmoEngine::RectOffset;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
using VelmoEngine::Vector4;

// --- Fake natives of the GUI module: an offset and a small style ----------------------------------
struct FakeOffset
{
    // Member order matters to the tests' brace lists: {1, 2, 3, 4} sets left, right, top, bottom,
    // so the later check for bottom == 4 reads the last number of the stream's four.
    SInt32 left = 0, right = 0, top = 0, bottom = 0;
};
struct FakeStyle
{
    std::string name;
    // Eight background references and one font make nine per style. The remap test counts on that:
    // nine calls for one style, 27 for an array of three.
    SInt32 backgrounds[8] = {};
    SInt32 font = 0;
    SInt32 fontSize = 0;
};

// Stands in for the GUI module behind the field code. It owns each native it creates and remembers
// it by address, so a wrapper holds only a borrowed pointer in m_Ptr. What DestroyNative has not
// already freed goes with this object, which therefore has to outlive any use of those pointers.
class FakeNativeObjects : public ScriptFieldNativeObjects
{
public:
    ~FakeNativeObjects()
    {
        // The sets store void*, so the cast back to the real type is needed before delete;
        // FakeStyle holds a std::string whose destructor has to run.
        for (void* value : m_Styles)
            delete static_cast<FakeStyle*>(value);
        for (void* value : m_Offsets)
            delete static_cast<FakeOffset*>(value);
    }
    bool IsAvailable(ScriptNativeKind) override { return true; }
    void* CreateNative(ScriptNativeKind kind) override
    {
        // insert returns an iterator and a flag; the iterator leads to the stored pointer, which
        // is returned. A kind other than kGUIStyle gets an offset.
        if (kind == ScriptNativeKind::kGUIStyle)
            return *m_Styles.insert(new FakeStyle()).first;
        return *m_Offsets.insert(new FakeOffset()).first;
    }
    void DestroyNative(ScriptNativeKind kind, void* value) override
    {
        // erase returns 1 only for a pointer still in the set, and the delete depends on it. A
        // second call with the same pointer, or one this object did not make, finds nothing and
        // deletes nothing.
        if (kind == ScriptNativeKind::kGUIStyle && m_Styles.erase(value))
            delete static_cast<FakeStyle*>(value);
        else if (kind == ScriptNativeKind::kRectOffset && m_Offsets.erase(value))
            delete static_cast<FakeOffset*>(value);
    }
    // Plain struct assignment copies the values, the style's name included, so the two natives
    // share nothing afterwards. Both pointers must already point at natives of the given kind.
    void CopyNative(ScriptNativeKind kind, void* destination, const void* source) override
    {
        if (kind == ScriptNativeKind::kGUIStyle)
            *static_cast<FakeStyle*>(destination) = *static_cast<const FakeStyle*>(source);
        else
            *static_cast<FakeOffset*>(destination) = *static_cast<const FakeOffset*>(source);
    }
    // Reader and writer go through the same template, so the order in which values are read cannot
    // drift from the order in which they are written.
    void Transfer(ScriptNativeKind kind, void* value, BinaryStreamReader& reader) override { TransferAny(kind, value, reader); }
    void Transfer(ScriptNativeKind kind, void* value, BinaryStreamWriter& writer) override { TransferAny(kind, value, writer); }
    // Only references are shown to the remapper, in stream order: backgrounds first, then the
    // font. The kind is not looked at, so value must be a FakeStyle; an offset has no references
    // to remap.
    void RemapReferences(ScriptNativeKind kind, void* value, ReferenceRemapper& remapper) override
    {
        FakeStyle& style = *static_cast<FakeStyle*>(value);
        for (SInt32& background : style.backgrounds)
            remapper.TransferPPtrData(background);
        remapper.TransferPPtrData(style.font);
    }

private:
    // The order of the calls is the stream layout the fixtures spell out. An offset is four ints,
    // 16 bytes. A style named "box" takes 8 bytes for its padded name, 9 x 8 for its references
    // and 4 for the size, 84 in all.
    template<class B>
    static void TransferAny(ScriptNativeKind kind, void* value, B& backend)
    {
        if (kind == ScriptNativeKind::kRectOffset)
        {
            FakeOffset& offset = *static_cast<FakeOffset*>(value);
            backend.Transfer(offset.left, "m_Left");
            backend.Transfer(offset.right, "m_Right");
            backend.Transfer(offset.top, "m_Top");
            backend.Transfer(offset.bottom, "m_Bottom");
            return;
        }
        FakeStyle& style = *static_cast<FakeStyle*>(value);
        backend.Transfer(style.name, "m_Name");
        for (SInt32& background : style.backgrounds)
            backend.TransferPPtrData(background);
        backend.TransferPPtrData(style.font);
        backend.Transfer(style.fontSize, "m_FontSize");
    }

    // One set per kind, since a void* no longer tells which type to cast to when the destructor
    // frees what is left.
    std::set<void*> m_Styles, m_Offsets;
};

// The casts are unchecked: the reference must not be null, and its m_Ptr must come from
// FakeNativeObjects for the matching kind.
FakeStyle* StyleOf(const Ref<GUIStyle>& style) { return static_cast<FakeStyle*>(style->m_Ptr); }
FakeOffset* OffsetOf(const Ref<RectOffset>& offset) { return static_cast<FakeOffset*>(offset->m_Ptr); }

// --- Script classes ------------------------------------------------------------------------------------
enum class FieldEnum : int32_t
{
    kA = 0,
    // 7 differs from the member's position in the list, so the fixture's I32(7) shows that the
    // value is written and not an index.
    kB = 7,
};

// Embedded by value, so it cannot be null and has no header in the stream: {3, 0.5f} is just the
// int and the float, 8 bytes.
struct FieldPoint
{
    int32_t x = 0;
    float y = 0.0f;
};

// The class kind is held by reference, so a field or element of it can be null. An empty one still
// takes 16 bytes in the stream: the count, a zero string length and a reference of two words.
// m_Target lets the remap test reach a reference nested inside a list element.
class FieldItem : public managed::Object
{
public:
    int32_t m_Count = 0;
    Ref<String> m_Label;
    Ref<VelmoEngine::Object> m_Target;
};

class AllKindsScript : public VelmoEngine::MonoBehaviour
{
    // The expected streams list their values in this field order, so a field that is added or
    // moved needs the same change in the fixture. The four wrapper fields stay last because the
    // null test compares only the tail of the stream.
    VELMO_SCRIPT("", AllKindsScript, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(kFieldPublic, m_Bool, m_Byte, m_Int, m_Float, m_Double, m_String, m_Enum, m_Vector3, m_Vector2,
        m_Vector4, m_Rotation, m_Rect, m_Bounds, m_Mask, m_Color, m_Color32, m_Matrix, m_Point, m_Item, m_Bytes,
        m_Names, m_Path, m_Matrices, m_Items, m_Points, m_Scores, m_Target, m_Targets, m_Curve, m_Gradient, m_Padding,
        m_Style)

public:
    bool m_Bool = false;
    uint8_t m_Byte = 0;
    int32_t m_Int = 0;
    float m_Float = 0.0f;
    double m_Double = 0.0;
    Ref<String> m_String;
    FieldEnum m_Enum = FieldEnum::kA;
    Vector3 m_Vector3;
    Vector2 m_Vector2;
    Vector4 m_Vector4;
    Quaternion m_Rotation;
    Rect m_Rect;
    Bounds m_Bounds;
    LayerMask m_Mask;
    Color m_Color;
    Color32 m_Color32;
    Matrix4x4 m_Matrix;
    FieldPoint m_Point;
    Ref<FieldItem> m_Item;
    Ref<Array<uint8_t>> m_Bytes;
    Ref<Array<Ref<String>>> m_Names;
    Ref<Array<Vector3>> m_Path;
    Ref<Array<Matrix4x4>> m_Matrices;
    Ref<Array<Ref<FieldItem>>> m_Items;
    Ref<Array<FieldPoint>> m_Points;
    Ref<List<int32_t>> m_Scores;
    Ref<VelmoEngine::Object> m_Target;
    Ref<Array<Ref<VelmoEngine::Object>>> m_Targets;
    // From here on each field is a managed wrapper whose data sits in a native behind m_Ptr. The
    // null test shows how they differ from a class field: writing a null one emits default values
    // but leaves the field null.
    Ref<VelmoEngine::AnimationCurve> m_Curve;
    Ref<VelmoEngine::Gradient> m_Gradient;
    Ref<VelmoEngine::RectOffset> m_Padding;
    Ref<VelmoEngine::GUIStyle> m_Style;
};

// References of declared engine classes, and arrays for the count checks.
class ReferenceScript : public VelmoEngine::MonoBehaviour
{
    // Field order also fixes the order of the remapper's calls: three plain references at indexes
    // 0 to 2, the list element at 3, the single style at 4 to 12, then the style array.
    VELMO_SCRIPT("", ReferenceScript, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(kFieldPublic, m_Component, m_Transform, m_Behaviour, m_Targets, m_Items, m_Style, m_Styles)

public:
    Ref<VelmoEngine::Component> m_Component;
    Ref<VelmoEngine::Transform> m_Transform;
    Ref<VelmoEngine::Object> m_Behaviour;
    Ref<Array<Ref<VelmoEngine::Object>>> m_Targets;
    Ref<List<Ref<FieldItem>>> m_Items;
    Ref<VelmoEngine::GUIStyle> m_Style;
    Ref<Array<Ref<VelmoEngine::GUIStyle>>> m_Styles;
};

// Five arrays with different element kinds, so a damaged count can be placed in front of each kind
// in turn. The tests refer to them by position, 0 for m_Ints up to 4 for m_Offsets.
class CountsScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", CountsScript, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(kFieldPublic, m_Ints, m_Names, m_Targets, m_Items, m_Offsets, m_After)

public:
    Ref<Array<int32_t>> m_Ints;
    Ref<Array<Ref<String>>> m_Names;
    Ref<Array<Ref<VelmoEngine::Object>>> m_Targets;
    Ref<Array<Ref<FieldItem>>> m_Items;
    Ref<Array<Ref<VelmoEngine::RectOffset>>> m_Offsets;
    // Comes after the arrays to show what a plain field receives once an earlier count has been
    // rejected.
    int32_t m_After = 0;
};

// The enum and the two plain types have no VELMO_FIELDS list, so their fields are named by hand
// here. Both field lists follow the order the fixtures expect, such as count, label, target for
// FieldItem.
monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::ClassBuilder<FieldEnum>(image, "", "FieldEnum");
    managed::ClassBuilder<FieldPoint>(image, "", "FieldPoint", managed::kClassSerializable)
        .Field<&FieldPoint::x>("x", kFieldPublic)
        .Field<&FieldPoint::y>("y", kFieldPublic);
    managed::ClassBuilder<FieldItem>(image, "", "FieldItem", managed::kClassSerializable)
        .Field<&FieldItem::m_Count>("m_Count", kFieldPublic)
        .Field<&FieldItem::m_Label>("m_Label", kFieldPublic)
        .Field<&FieldItem::m_Target>("m_Target", kFieldPublic);
    managed::DeclareScriptClasses<AllKindsScript, ReferenceScript, CountsScript>(image);
});

// Stops after instantiation and does not invoke the managed default constructor, unlike
// NewWrapper. If the instance were not a T, the dynamic_cast would give null and the returned
// reference would be empty.
template<class T>
Ref<T> NewScript()
{
    Ref<managed::Object> object = ScriptingInstantiateObject(ToScriptingClass(managed::ClassOf<T>()));
    return Ref<T>(dynamic_cast<T*>(object.Get()));
}

// The added constructor call is what gives curve and gradient wrappers their native, and Wrap
// writes through m_Ptr straight afterwards.
template<class T>
Ref<T> NewWrapper()
{
    Ref<managed::Object> object = ScriptingInstantiateObject(ToScriptingClass(managed::ClassOf<T>()));
    ScriptingObjectInvokeDefaultConstructor(object.Get());
    return Ref<T>(dynamic_cast<T*>(object.Get()));
}

Ref<String> Text(const char* text) { return ScriptingStringNew(text); }
std::string Utf8(const Ref<String>& text) { return ScriptingStringToStdString(text.Get()); }

// Runs the field transfer over an instance and returns the raw bytes. It is not a pure read of the
// instance: a null element in an array of a serializable class is replaced by a new object on the
// way. With flags 0, references are written as instance IDs.
std::vector<UInt8> Write(managed::Object* instance, UInt32 flags = 0)
{
    dynamic_array<UInt8> bytes;
    MemoryCacheWriter sink(bytes);
    BinaryStreamWriter writer(flags, sink);
    TransferScriptFields<BinaryStreamWriter>(writer, instance, ToScriptingClass(instance->GetClass()), nullptr);
    // The writer has to be finished before the bytes are copied out, or the copy could miss values
    // it still holds.
    writer.Finish();
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

// end is where the reader stopped, so comparing it with the stream's size shows whether the fields
// consumed all of it. pastEnd tells that a read asked for more than there was.
struct ReadResult
{
    size_t end = 0;
    bool pastEnd = false;
};
// Reads into an existing instance, so what its fields hold beforehand matters: arrays of equal
// length and wrappers are reused. The reader is limited to the size of bytes, the bound that the
// damaged counts run into.
ReadResult Read(const std::vector<UInt8>& bytes, managed::Object* instance, UInt32 flags = 0)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryStreamReader reader(flags, source, 0, bytes.size());
    TransferScriptFields<BinaryStreamReader>(reader, instance, ToScriptingClass(instance->GetClass()), nullptr);
    ReadResult result;
    result.pastEnd = reader.GetCachedReader().IsPastEnd();
    result.end = reader.End();
    return result;
}

// The expected stream, value by value.
struct Stream
{
    // Padding is worked out from the length of this vector, so a stream has to be built from its
    // start. Methods return the stream itself to let calls be chained in field order.
    std::vector<UInt8> bytes;
    Stream& Raw(const void* data, size_t size)
    {
        const UInt8* first = static_cast<const UInt8*>(data);
        bytes.insert(bytes.end(), first, first + size);
        return *this;
    }
    // Adds no padding of its own. The caller writes Align where the format pads, as after a lone
    // bool; the four bytes of a Color32 fill a word and need none.
    Stream& U8(UInt8 value) { return Raw(&value, 1); }
    Stream& I32(SInt32 value) { return Raw(&value, 4); }
    Stream& F32(float value) { return Raw(&value, 4); }
    Stream& F64(double value) { return Raw(&value, 8); }
    // Pads with zeros to the next multiple of four: 5 bytes become 8, while 8 stay 8.
    Stream& Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    // Length in bytes, the characters without a terminator, then padding. "hello" takes 4 + 5 + 3
    // = 12 bytes and "" only the four bytes of its zero length.
    Stream& Str(const char* text) { return I32((SInt32)std::strlen(text)).Raw(text, std::strlen(text)).Align(); }
    // A reference is two words, the ID and a zero, and null is {0, 0}. Inside this struct the
    // method's name hides the managed Ref type.
    Stream& Ref(SInt32 instanceID) { return I32(instanceID).I32(0); }
    Stream& Floats(std::initializer_list<float> values)
    {
        for (float value : values)
            F32(value);
        return *this;
    }
    // A native value as its own transfer writes it.
    template<class T>
    Stream& Native(T& value)
    {
        // The bytes come from the value's own Transfer, with the same flags 0 that Write uses by
        // default. The fixtures therefore check that a field writes exactly its native's data, and
        // leave the inner layout of a curve or gradient to that type.
        dynamic_array<UInt8> out;
        MemoryCacheWriter sink(out);
        BinaryStreamWriter writer(0, sink);
        value.Transfer(writer);
        writer.Finish();
        return Raw(out.data(), out.size());
    }
};

// Records the functor's calls and maps IDs.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    // The call is recorded before the lookup, so null references (ID 0) and IDs without a mapping
    // are counted too. An unmapped ID comes back unchanged.
    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32 fieldFlags) override
    {
        calls.push_back({instanceID, fieldFlags});
        auto it = map.find(instanceID);
        return it != map.end() ? it->second : instanceID;
    }
    std::map<SInt32, SInt32> map;
    // Kept in call order; the remap test checks both the total and particular positions.
    std::vector<std::pair<SInt32, UInt32>> calls;
};

class ScriptFieldRoundTripTest : public twinstest::TwinsTest
{
protected:
    void SetUp() override
    {
        twinstest::TwinsTest::SetUp();
        SetScriptFieldNativeObjects(&m_Natives);
    }
    void TearDown() override
    {
        twinstest::TwinsTest::TearDown();
        // The base class tears down first, while the fake is still installed for whatever natives
        // that releases. Clearing the pointer afterwards leaves nobody holding the address of a
        // member that is about to be destroyed.
        SetScriptFieldNativeObjects(nullptr);
    }

    // A curve or gradient wrapper (its constructor makes the native) holding value.
    template<class W, class N>
    Ref<W> Wrap(const N& value)
    {
        // W is named by the caller and N is deduced from the argument. The cast from m_Ptr is
        // unchecked, so N must be the native type behind W. The value is copied, which makes a
        // temporary argument fine.
        Ref<W> wrapper = NewWrapper<W>();
        *static_cast<N*>(wrapper->m_Ptr) = value;
        return wrapper;
    }
    // The GUI wrappers' constructors make natives only with the GUI module's
    // bindings, which this test does not have: the fake makes them.
    Ref<GUIStyle> Style(const char* name, SInt32 background, SInt32 font, SInt32 fontSize)
    {
        // The native belongs to m_Natives and the wrapper only points at it. All eight slots get
        // the same ID, so a test can look at any one of them, such as slot 7 after a round trip.
        Ref<GUIStyle> style = NewWrapper<GUIStyle>();
        style->m_Ptr = m_Natives.CreateNative(ScriptNativeKind::kGUIStyle);
        FakeStyle& native = *StyleOf(style);
        native.name = name;
        for (SInt32& slot : native.backgrounds)
            slot = background;
        native.font = font;
        native.fontSize = fontSize;
        return style;
    }

    // A member of the fixture, so it is destroyed after TearDown has run and frees the natives
    // that are still left.
    FakeNativeObjects m_Natives;
};

// Two keys set this curve apart from a default one, which reads back with none.
AnimationCurve TwoKeyCurve()
{
    AnimationCurve curve;
    curve.AddKey(AnimationCurve::Keyframe(0.0f, 1.0f));
    curve.AddKey(AnimationCurve::Keyframe(2.0f, 3.0f));
    return curve;
}

// Works in three steps: the written bytes must equal a stream built by hand, those bytes are read
// into a fresh script, and that script must write the same bytes again. The second write covers
// all fields at once; the single checks after it pin down values that a matching mistake in reader
// and writer could hide.
TEST_F(ScriptFieldRoundTripTest, EveryKindRoundTripsToTheFixture)
{
    GameObject& target = Make("Target");
    // The reference fields hold this managed twin, while the stream holds only the ID. Reading the
    // ID back has to lead to the very same twin.
    ScriptingObjectPtr targetTwin = GetOrCreateScriptingObject(&target);
    const SInt32 targetID = target.GetInstanceID();

    Ref<AllKindsScript> script = NewScript<AllKindsScript>();
    AllKindsScript& s = *script;
    s.m_Bool = true;
    s.m_Byte = 0xAB;
    s.m_Int = -5;
    s.m_Float = 1.5f;
    s.m_Double = 2.25;
    s.m_String = Text("hello");
    s.m_Enum = FieldEnum::kB;
    s.m_Vector3 = {1, 2, 3};
    s.m_Vector2 = {4, 5};
    s.m_Vector4 = {6, 7, 8, 9};
    s.m_Rotation = {0, 0, 0, 1};
    s.m_Rect = {1, 2, 3, 4};
    s.m_Bounds.center = {1, 2, 3};
    s.m_Bounds.extents = {4, 5, 6};
    s.m_Mask.m_Mask = 0x30;
    s.m_Color = {0.25f, 0.5f, 0.75f, 1.0f};
    s.m_Color32 = {1, 2, 3, 4};
    // Fills the matrix in memory order, which runs down the columns: element 1 is m10, and row r,
    // column c holds r + 4c. The stream runs along the rows instead, so its first four floats are
    // 0, 4, 8, 12.
    float* matrix = &s.m_Matrix.m00;
    for (int i = 0; i < 16; ++i)
        matrix[i] = (float)i;
    s.m_Point = {3, 0.5f};
    // m_Target is left null, which is why the expected bytes for this item end in Ref(0).
    s.m_Item = managed::New<FieldItem>();
    s.m_Item->m_Count = 9;
    s.m_Item->m_Label = Text("item");
    s.m_Bytes = Array<uint8_t>::Create({1, 2, 3, 4, 5});
    s.m_Names = Array<Ref<String>>::Create({Text("a"), Ref<String>(), Text("ccc")});
    s.m_Path = Array<Vector3>::Create({Vector3{1, 1, 1}});
    s.m_Matrices = Array<Matrix4x4>::Create(1);
    (*s.m_Matrices)[0].m01 = 5.0f;  // row 0, column 1: the second float in the stream
    Ref<FieldItem> first = managed::New<FieldItem>();
    first->m_Count = 1;
    first->m_Label = Text("x");
    // The null second element is deliberate: it is expected as an empty item of 16 bytes, not as a
    // marker for null.
    s.m_Items = Array<Ref<FieldItem>>::Create({first, Ref<FieldItem>()});
    s.m_Points = Array<FieldPoint>::Create({FieldPoint{1, 2.0f}});
    s.m_Scores = managed::New<List<int32_t>>();
    for (int32_t score : {10, 20, 30})
        s.m_Scores->Add(score);
    s.m_Target = Ref<VelmoEngine::Object>(AsEngineObjectHandle(targetTwin));
    s.m_Targets = Array<Ref<VelmoEngine::Object>>::Create({s.m_Target, Ref<VelmoEngine::Object>()});
    AnimationCurve curve = TwoKeyCurve();
    s.m_Curve = Wrap<VelmoEngine::AnimationCurve>(curve);
    Gradient gradient;
    s.m_Gradient = Wrap<VelmoEngine::Gradient>(gradient);
    s.m_Padding = NewWrapper<VelmoEngine::RectOffset>();
    s.m_Padding->m_Ptr = m_Natives.CreateNative(ScriptNativeKind::kRectOffset);
    *OffsetOf(s.m_Padding) = {1, 2, 3, 4};
    s.m_Style = Style("box", targetID, 0, 12);

    Stream expected;
    // The bool and the byte are each padded to a word of their own. The offsets after each value
    // are 4, 8, 12, 16, 24 for the double, 36 for the padded string and 40 for the enum.
    expected.U8(1).Align().U8(0xAB).Align().I32(-5).F32(1.5f).F64(2.25).Str("hello").I32(7);
    expected.Floats({1, 2, 3}).Floats({4, 5}).Floats({6, 7, 8, 9}).Floats({0, 0, 0, 1}).Floats({1, 2, 3, 4});
    expected.Floats({1, 2, 3, 4, 5, 6}).I32(0x30).Floats({0.25f, 0.5f, 0.75f, 1.0f}).U8(1).U8(2).U8(3).U8(4);
    expected.Floats({0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15});
    expected.I32(3).F32(0.5f);                                  // nested struct: its fields only
    expected.I32(9).Str("item").Ref(0);                         // nested class
    expected.I32(5).U8(1).U8(2).U8(3).U8(4).U8(5).Align();      // byte array, aligned after the vector
    expected.I32(3).Str("a").Str("").Str("ccc");                // string array, aligned per element
    expected.I32(1).Floats({1, 1, 1});
    expected.I32(1).Floats({0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    expected.I32(2).I32(1).Str("x").Ref(0).I32(0).Str("").Ref(0);  // null class element: a new one
    expected.I32(1).I32(1).F32(2.0f);
    expected.I32(3).I32(10).I32(20).I32(30);                    // list: its count, not its capacity
    expected.Ref(targetID);
    expected.I32(2).Ref(targetID).Ref(0);
    expected.Native(curve).Native(gradient);
    expected.I32(1).I32(2).I32(3).I32(4);
    expected.Str("box");
    // The eight backgrounds were all set to the target's ID; the font after them is 0 and the font
    // size 12.
    for (int i = 0; i < 8; ++i)
        expected.Ref(targetID);
    expected.Ref(0).I32(12);

    const std::vector<UInt8> bytes = Write(script.Get());
    ASSERT_EQ(bytes, expected.bytes);
    EXPECT_NE(s.m_Items->GetObjectAt(1).Get(), nullptr);  // the writer replaced the null element

    Ref<AllKindsScript> copy = NewScript<AllKindsScript>();
    const ReadResult read = Read(bytes, copy.Get());
    EXPECT_FALSE(read.pastEnd);
    EXPECT_EQ(read.end, bytes.size());
    // A field that was read wrongly or skipped would change these bytes, so this one comparison
    // covers the fields not checked singly below.
    EXPECT_EQ(Write(copy.Get()), bytes);
    EXPECT_TRUE(copy->m_Bool);
    EXPECT_EQ(Utf8(copy->m_String), "hello");
    EXPECT_EQ(copy->m_Enum, FieldEnum::kB);
    // m10 is element 1 in memory but the fifth float in the stream (0, 4, 8, 12, 1), so finding 1
    // here shows that the reader undoes the writer's reordering.
    EXPECT_EQ(copy->m_Matrix.m10, 1.0f);
    EXPECT_EQ(copy->m_Item->m_Count, 9);
    EXPECT_EQ(Utf8((*copy->m_Names)[2]), "ccc");
    ASSERT_NE((*copy->m_Names)[1].Get(), nullptr);  // a null element reads back as ""
    EXPECT_EQ(copy->m_Scores->GetCount(), 3);
    EXPECT_EQ(copy->m_Target.Get(), targetTwin);
    EXPECT_EQ(static_cast<AnimationCurve*>(copy->m_Curve->m_Ptr)->GetKeyCount(), 2);
    EXPECT_EQ(OffsetOf(copy->m_Padding)->bottom, 4);
    EXPECT_EQ(StyleOf(copy->m_Style)->name, "box");
    EXPECT_EQ(StyleOf(copy->m_Style)->backgrounds[7], targetID);
}

// A script with untouched fields is written and read into another one. Null does not survive the
// trip: strings, class objects, arrays, lists and wrappers all come back as objects with empty or
// default contents.
TEST_F(ScriptFieldRoundTripTest, NullsAreWrittenAsEmptyValuesAndReadBackAsNewObjects)
{
    Ref<AllKindsScript> script = NewScript<AllKindsScript>();
    const std::vector<UInt8> bytes = Write(script.Get());
    // Every array and list null, written as count 0, and left null; the
    // wrapper kinds written as new wrappers' values and left null.
    EXPECT_EQ(script->m_Bytes.Get(), nullptr);
    EXPECT_EQ(script->m_Scores.Get(), nullptr);
    EXPECT_EQ(script->m_Curve.Get(), nullptr);
    EXPECT_EQ(script->m_Gradient.Get(), nullptr);
    EXPECT_EQ(script->m_Padding.Get(), nullptr);
    EXPECT_EQ(script->m_Style.Get(), nullptr);
    AnimationCurve defaultCurve;
    Gradient defaultGradient;
    // Expected values for the last four fields: a default curve, a default gradient, an offset of
    // four zeros, then a style with an empty name, nine null references and font size 0.
    Stream wrappers;
    wrappers.Native(defaultCurve).Native(defaultGradient).I32(0).I32(0).I32(0).I32(0).Str("");
    for (int i = 0; i < 9; ++i)
        wrappers.Ref(0);
    wrappers.I32(0);
    // Has to hold before the next line, which steps back from the end of bytes by the length of
    // wrappers.
    ASSERT_GE(bytes.size(), wrappers.bytes.size());
    EXPECT_TRUE(std::equal(wrappers.bytes.begin(), wrappers.bytes.end(), bytes.end() - wrappers.bytes.size()));

    Ref<AllKindsScript> copy = NewScript<AllKindsScript>();
    // Starts with two keys so that the later count of 0 proves the existing native was overwritten
    // by the default curve that was read.
    copy->m_Curve = Wrap<VelmoEngine::AnimationCurve>(TwoKeyCurve());
    Read(bytes, copy.Get());
    ASSERT_NE(copy->m_String.Get(), nullptr);
    EXPECT_EQ(Utf8(copy->m_String), "");
    ASSERT_NE(copy->m_Item.Get(), nullptr);
    // The arrays have different element types, so the list's type is spelled out to treat them
    // through their common base.
    for (managed::ArrayBase* array : std::initializer_list<managed::ArrayBase*>{
             copy->m_Bytes.Get(), copy->m_Names.Get(), copy->m_Path.Get(), copy->m_Items.Get(), copy->m_Targets.Get()})
    {
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->GetLength(), 0);
    }
    ASSERT_NE(copy->m_Scores.Get(), nullptr);  // the list the accessor made
    EXPECT_EQ(copy->m_Scores->GetCount(), 0);
    ASSERT_NE(copy->m_Style.Get(), nullptr);  // a null GUI style field gets a new style
    EXPECT_EQ(StyleOf(copy->m_Style)->fontSize, 0);
    ASSERT_NE(copy->m_Padding.Get(), nullptr);
    ASSERT_NE(copy->m_Gradient.Get(), nullptr);  // a new gradient holding what was read
    EXPECT_EQ(static_cast<Gradient*>(copy->m_Gradient->m_Ptr)->GetColorKeyCount(), 2);
    EXPECT_EQ(static_cast<AnimationCurve*>(copy->m_Curve->m_Ptr)->GetKeyCount(), 0);  // the wrapper kept, overwritten
}

// Reuse keeps the identity of arrays and elements that other managed code may hold. The test
// compares addresses before and after a read: the same count must leave them alone, another count
// must bring a new array.
TEST_F(ScriptFieldRoundTripTest, EqualCountsReuseArraysAndOtherCountsReplaceThem)
{
    Ref<AllKindsScript> source = NewScript<AllKindsScript>();
    Ref<AllKindsScript> target = NewScript<AllKindsScript>();

    // A list of 3 in an item array of 4 is written as 3 and read back into the same item array.
    source->m_Scores = managed::New<List<int32_t>>();
    for (int32_t score : {1, 2, 3})
        source->m_Scores->Add(score);
    source->m_Items = Array<Ref<FieldItem>>::Create({managed::New<FieldItem>(), managed::New<FieldItem>()});
    (*source->m_Items)[1]->m_Count = 42;
    target->m_Scores = managed::New<List<int32_t>>();
    for (int32_t score : {7, 8, 9})
        target->m_Scores->Add(score);
    // Adding a fourth score and removing it again leaves a count of 3 in an item array of 4.
    // Reading three values must then compare with the count, not with the array's length, to keep
    // that array.
    target->m_Scores->Add(10);
    target->m_Scores->RemoveAt(3);
    ASSERT_EQ(target->m_Scores->GetCapacity(), 4);
    const Array<int32_t>* items = target->m_Scores->GetItems().Get();
    // The second item starts at count 0 and the source holds 42 there, so the checks can see both
    // that the objects are kept and that their fields are overwritten.
    Ref<FieldItem> kept = managed::New<FieldItem>();
    target->m_Items = Array<Ref<FieldItem>>::Create({kept, managed::New<FieldItem>()});
    const managed::ArrayBase* itemArray = target->m_Items.Get();
    // The source leaves m_Bytes and m_Names null, which is written as count 0, so these two arrays
    // of length 2 meet a different count.
    target->m_Bytes = Array<uint8_t>::Create(2);
    target->m_Names = Array<Ref<String>>::Create(2);

    Read(Write(source.Get()), target.Get());
    EXPECT_EQ(target->m_Scores->GetItems().Get(), items);  // 3 read into a list of 3: same item array
    EXPECT_EQ(target->m_Scores->GetCount(), 3);
    EXPECT_EQ((*target->m_Scores)[2], 3);
    EXPECT_EQ(target->m_Items.Get(), itemArray);           // equal count: array and elements kept
    EXPECT_EQ((*target->m_Items)[0].Get(), kept.Get());
    EXPECT_EQ((*target->m_Items)[1]->m_Count, 42);
    EXPECT_EQ(target->m_Bytes->GetLength(), 0);             // 0 read into 2: a new empty array
    EXPECT_EQ(target->m_Names->GetLength(), 0);

    // The source now holds five scores against three in the target, so the read has to replace the
    // item array and sizes it to the count, without spare room.
    source->m_Scores->Add(4);
    source->m_Scores->Add(5);
    Read(Write(source.Get()), target.Get());
    EXPECT_NE(target->m_Scores->GetItems().Get(), items);  // 5: an item array of exactly 5
    EXPECT_EQ(target->m_Scores->GetCapacity(), 5);
    EXPECT_EQ(target->m_Scores->GetCount(), 5);
}

// Offsets behave unlike class elements when written: a null one is written as four zeros and stays
// null in the source. When read, an existing wrapper is kept and filled, and a null slot gets a
// new one.
TEST_F(ScriptFieldRoundTripTest, WrapperArraysWriteNullElementsAsDefaultsAndReuseTheirWrappers)
{
    auto offset = [&](SInt32 left) {
        Ref<RectOffset> wrapper = NewWrapper<RectOffset>();
        wrapper->m_Ptr = m_Natives.CreateNative(ScriptNativeKind::kRectOffset);
        *OffsetOf(wrapper) = {left, 2, 3, 4};
        return wrapper;
    };
    Ref<CountsScript> source = NewScript<CountsScript>();
    source->m_Offsets = Array<Ref<RectOffset>>::Create({offset(1), Ref<RectOffset>()});
    Stream expected;
    // Fourteen ints: four zero counts for the arrays before m_Offsets, its count 2, the offset 1,
    // 2, 3, 4, four zeros for the null element, and m_After.
    expected.I32(0).I32(0).I32(0).I32(0).I32(2).I32(1).I32(2).I32(3).I32(4).I32(0).I32(0).I32(0).I32(0).I32(0);
    EXPECT_EQ(Write(source.Get()), expected.bytes);
    EXPECT_EQ((*source->m_Offsets)[1].Get(), nullptr);

    Ref<CountsScript> target = NewScript<CountsScript>();
    // Left starts at 9, so the 1 found after the read shows that this native was written in place.
    Ref<RectOffset> kept = offset(9);
    target->m_Offsets = Array<Ref<RectOffset>>::Create({kept, Ref<RectOffset>()});
    const managed::ArrayBase* array = target->m_Offsets.Get();
    Read(expected.bytes, target.Get());
    EXPECT_EQ(target->m_Offsets.Get(), array);
    EXPECT_EQ((*target->m_Offsets)[0].Get(), kept.Get());
    EXPECT_EQ(OffsetOf(kept)->left, 1);
    ASSERT_NE((*target->m_Offsets)[1].Get(), nullptr);  // a new offset for the null slot
    EXPECT_EQ(OffsetOf((*target->m_Offsets)[1])->bottom, 0);
}

// Writes references as plain IDs and in translated form, then reads plain IDs with and without the
// loading-thread flag. Both reads must resolve to the same twins, and an ID of the wrong engine
// class must give null.
TEST_F(ScriptFieldRoundTripTest, ReferencesInBothFormsOnEitherThread)
{
    GameObject& gameObject = Make("Owner");
    Transform* transform = static_cast<Transform*>(gameObject.GetTransformComponent());
    ScriptingObjectPtr transformTwin = GetOrCreateScriptingObject(transform);
    ScriptingObjectPtr gameObjectTwin = GetOrCreateScriptingObject(&gameObject);
    Object* behaviour = ProduceObject(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    Track(behaviour);

    Ref<ReferenceScript> script = NewScript<ReferenceScript>();
    script->m_Component = Ref<VelmoEngine::Component>(static_cast<VelmoEngine::Component*>(AsEngineObjectHandle(transformTwin)));
    script->m_Targets = Array<Ref<VelmoEngine::Object>>::Create(
        {Ref<VelmoEngine::Object>(AsEngineObjectHandle(gameObjectTwin)), Ref<VelmoEngine::Object>()});
    // After the references: an empty list, a null style (the default style's values) and no styles.
    auto tail = [](Stream& stream) {
        // The first zero is the list's count. Then comes the style: empty name, nine null
        // references, and the first of the last two zeros as its font size. The final zero is the
        // count of m_Styles.
        stream.I32(0).Str("");
        for (int i = 0; i < 9; ++i)
            stream.Ref(0);
        stream.I32(0).I32(0);
    };
    Stream plain;
    // The three single fields first, with only m_Component set, then the array's count 2 and its
    // two elements.
    plain.Ref(transform->GetInstanceID()).Ref(0).Ref(0).I32(2).Ref(gameObject.GetInstanceID()).Ref(0);
    tail(plain);
    EXPECT_EQ(Write(script.Get()), plain.bytes);
    // Translated references: objects of no file are written as {0, 0}.
    Stream translated;
    // Translation changes the references but not the shape: the array is still written with its
    // count of 2.
    translated.Ref(0).Ref(0).Ref(0).I32(2).Ref(0).Ref(0);
    tail(translated);
    EXPECT_EQ(Write(script.Get(), kTransferSerializedFile), translated.bytes);

    struct Case
    {
        const char* what;
        UInt32 flags;
    } cases[] = {{"main thread", 0}, {"loading thread", kTransferLoadingThread}};
    for (const Case& c : cases)
    {
        // The Transform ID in the Transform field, a GameObject ID in it too (another engine class), a
        // script component without a wrapper in the object field.
        Stream stored;
        stored.Ref(transform->GetInstanceID()).Ref(gameObject.GetInstanceID()).Ref(behaviour->GetInstanceID());
        stored.I32(3).Ref(gameObject.GetInstanceID()).Ref(0).Ref(transform->GetInstanceID());
        tail(stored);
        Ref<ReferenceScript> read = NewScript<ReferenceScript>();
        // Filled beforehand so that null after the read means the reader cleared the field, not
        // that it was left untouched.
        read->m_Behaviour = Ref<VelmoEngine::Object>(AsEngineObjectHandle(gameObjectTwin));
        Read(stored.bytes, read.Get(), c.flags);
        EXPECT_EQ(read->m_Component.Get(), transformTwin) << c.what;
        EXPECT_EQ(read->m_Transform.Get(), nullptr) << c.what;  // a GameObject cannot be a Transform
        EXPECT_EQ(read->m_Behaviour.Get(), nullptr) << c.what;
        ASSERT_NE(read->m_Targets.Get(), nullptr) << c.what;
        ASSERT_EQ(read->m_Targets->GetLength(), 3) << c.what;
        EXPECT_EQ((*read->m_Targets)[0].Get(), gameObjectTwin) << c.what;
        EXPECT_EQ((*read->m_Targets)[1].Get(), nullptr) << c.what;
        EXPECT_EQ((*read->m_Targets)[2].Get(), transformTwin) << c.what;
    }
}

// The functor is asked about each reference in both modes; only the write-back flag decides
// whether its answer lands in the fields. The expected number of calls is therefore the same for
// both.
TEST_F(ScriptFieldRoundTripTest, RemapWithAndWithoutWriteBack)
{
    GameObject& original = Make("Original");
    GameObject& replacement = Make("Replacement");
    ScriptingObjectPtr originalTwin = GetOrCreateScriptingObject(&original);
    ScriptingObjectPtr replacementTwin = GetOrCreateScriptingObject(&replacement);
    const SInt32 originalID = original.GetInstanceID();
    // Belongs to no object made here. A style's font is only a number in its native, so the test
    // can map it to 4243 without an object behind it.
    const SInt32 fontID = 4242;

    for (bool writeBack : {false, true})
    {
        // A new script and functor for each mode, so changes made with write-back and recorded
        // calls cannot leak into the other pass.
        Ref<ReferenceScript> script = NewScript<ReferenceScript>();
        script->m_Behaviour = Ref<VelmoEngine::Object>(AsEngineObjectHandle(originalTwin));
        Ref<FieldItem> item = managed::New<FieldItem>();
        item->m_Target = script->m_Behaviour;
        script->m_Items = managed::New<List<Ref<FieldItem>>>();
        script->m_Items->Add(item);
        // IDs 1 and 2 have no mapping, so these three styles add 27 calls whose answers equal what
        // they already hold.
        script->m_Styles = Array<Ref<GUIStyle>>::Create({Style("a", 1, 2, 0), Style("b", 1, 2, 0), Style("c", 1, 2, 0)});

        RecordingFunctor functor;
        functor.map[originalID] = replacement.GetInstanceID();
        functor.map[fontID] = fontID + 1;
        ReferenceRemapper remapper(0, writeBack);
        remapper.SetFunctor(&functor);
        script->m_Style = Style("s", originalID, fontID, 0);
        TransferScriptFields<ReferenceRemapper>(remapper, script.Get(), ToScriptingClass(script->GetClass()), nullptr);

        ScriptingObjectPtr expected = writeBack ? replacementTwin : originalTwin;
        EXPECT_EQ(script->m_Behaviour.Get(), expected) << writeBack;
        EXPECT_EQ(item->m_Target.Get(), expected) << writeBack;  // inside a list element of a class
        // Reference fields: Component, Transform, Behaviour; the class list's element; the style; 27 for the
        // style array; every call with the commands' 0x800.
        ASSERT_EQ(functor.calls.size(), 3u + 1u + 9u + 27u) << writeBack;
        for (const auto& call : functor.calls)
            EXPECT_EQ(call.second, 0x800u);
        // Indexes 0 to 2 are the single references, the first two with ID 0 because they are null.
        // Index 3 is the item's target inside the list.
        EXPECT_EQ(functor.calls[3].first, originalID);
        EXPECT_EQ(functor.calls[4 + 8].first, fontID);  // eight backgrounds, then the font
        EXPECT_EQ(StyleOf(script->m_Style)->font, writeBack ? fontID + 1 : fontID);
        EXPECT_EQ(StyleOf(script->m_Style)->backgrounds[0], writeBack ? replacement.GetInstanceID() : originalID);
        // A null array field: a new empty one only with write-back.
        EXPECT_EQ(script->m_Targets.Get() != nullptr, writeBack);
    }
}

// The contrast is with a null array, which stays null unless write-back is on: a null style field
// ends up holding a new, empty style in both modes.
TEST_F(ScriptFieldRoundTripTest, ANullStyleFieldHoldsANewStyleAfterAnyRemap)
{
    for (bool writeBack : {false, true})
    {
        Ref<ReferenceScript> script = NewScript<ReferenceScript>();
        RecordingFunctor functor;
        ReferenceRemapper remapper(0, writeBack);
        remapper.SetFunctor(&functor);
        TransferScriptFields<ReferenceRemapper>(remapper, script.Get(), ToScriptingClass(script->GetClass()), nullptr);
        ASSERT_NE(script->m_Style.Get(), nullptr) << writeBack;
        EXPECT_EQ(StyleOf(script->m_Style)->name, "") << writeBack;
    }
}

// Goes through the real clone path instead of calling the field transfer directly. One reference
// points inside the cloned object and one outside it, since only the first may be redirected.
TEST_F(ScriptFieldRoundTripTest, CloningAScriptComponentCopiesAndRemapsItsFields)
{
    GameObject& original = Make("Scripted");
    GameObject& outside = Make("Outside");
    EngineString error;
    auto* behaviour = static_cast<MonoBehaviour*>(
        AddComponent(original, MonoBehaviour::kClassID, ToScriptingClass(managed::ClassOf<ReferenceScript>()), &error));
    ASSERT_NE(behaviour, nullptr) << error;
    auto* script = dynamic_cast<ReferenceScript*>(behaviour->GetInstance());
    ASSERT_NE(script, nullptr);
    // The object's own Transform is part of what gets cloned, so the clone has a counterpart for
    // this reference to move to; the object named Outside has none.
    ScriptingObjectPtr ownTransform = GetOrCreateScriptingObject(original.GetTransformComponent());
    ScriptingObjectPtr outsideTwin = GetOrCreateScriptingObject(&outside);
    script->m_Component = Ref<VelmoEngine::Component>(static_cast<VelmoEngine::Component*>(AsEngineObjectHandle(ownTransform)));
    script->m_Behaviour = Ref<VelmoEngine::Object>(AsEngineObjectHandle(outsideTwin));

    auto* clone = CastToGameObject(CloneObject(original));
    ASSERT_NE(clone, nullptr);
    Track(clone);
    auto* cloned = static_cast<MonoBehaviour*>(clone->QueryComponentExactClassID(MonoBehaviour::kClassID));
    ASSERT_NE(cloned, nullptr);
    auto* clonedScript = dynamic_cast<ReferenceScript*>(cloned->GetInstance());
    ASSERT_NE(clonedScript, nullptr);
    // The clone must have an instance of its own, or the checks below would only look at the
    // original's fields again.
    ASSERT_NE(clonedScript, script);
    // A reference inside the cloned hierarchy now names the clone's object; one outside stays.
    EXPECT_EQ(clonedScript->m_Component.Get(), GetOrCreateScriptingObject(clone->GetTransformComponent()));
    EXPECT_EQ(clonedScript->m_Behaviour.Get(), outsideTwin);
}

// One damaged count must not let the reader build a huge array or take the following words for
// other fields. It is logged once, and this field and the ones after it read as empty or zero.
TEST_F(ScriptFieldRoundTripTest, DamagedCountsReadAsEmptyArrays)
{
    // Fields in order: int[], string[], Object[], FieldItem[], RectOffset[], int. The damaged count stands in
    // for one array; the arrays before it are empty, what follows reads as zeros.
    struct Case
    {
        const char* what;
        int field;
        SInt32 count;
    } cases[] = {
        {"negative int count", 0, -1},           {"int count beyond the data", 0, 100},
        {"string count beyond the data", 1, 50}, {"reference count beyond the data", 2, 20},
        {"class count negative", 3, -7},         {"class count beyond the data", 3, 1000},
        {"offset count beyond the data", 4, 10},
    };
    for (const Case& c : cases)
    {
        Stream stream;
        // Zero counts for the arrays in front of the damaged one; for field 3 that is three zeros,
        // which puts the bad count at byte 12.
        for (int field = 0; field < c.field; ++field)
            stream.I32(0);
        stream.I32(c.count);
        // The positive counts ask for more than these 48 bytes can hold: 20 references of 8 bytes
        // or 10 offsets of 16 would each need 160.
        stream.I32(1).I32(2).I32(3).I32(4).I32(5).I32(6).I32(7).I32(8).I32(9).I32(10).I32(11).I32(12);  // 48 bytes
        Ref<CountsScript> script = NewScript<CountsScript>();
        // A value other than 0, so the final check shows that the field was read as zero and not
        // merely left alone.
        script->m_After = 77;
        LogCapture log;
        const ReadResult read = Read(stream.bytes, script.Get());
        // Holds although words still follow the bad count: none of them may turn up in a later
        // array or in m_After.
        EXPECT_TRUE(read.pastEnd) << c.what;
        EXPECT_LE(read.end, stream.bytes.size()) << c.what;
        std::vector<LogCapture::Entry> entries = log.Entries();
        // Exactly one entry, even though the fields after the damaged count are also read with no
        // data left for them.
        ASSERT_EQ(entries.size(), 1u) << c.what;
        EXPECT_NE(entries[0].message.find("is corrupted"), std::string::npos) << c.what;
        managed::ArrayBase* arrays[] = {script->m_Ints.Get(), script->m_Names.Get(), script->m_Targets.Get(),
                                        script->m_Items.Get(), script->m_Offsets.Get()};
        for (int field = 0; field < 5; ++field)
        {
            // Arrays after the damaged one must exist as well: failed counts give an empty array,
            // never a null field.
            ASSERT_NE(arrays[field], nullptr) << c.what << " field " << field;
            EXPECT_EQ(arrays[field]->GetLength(), 0) << c.what << " field " << field;
        }
        EXPECT_EQ(script->m_After, 0) << c.what;
    }
}
} // namespace
