// The GUI module's script side: the rows it registers, the managed styles'
// and offsets' native records, and the bridge's access to them.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <algorithm>
#include <functional>
#include <cstring>
#include "Platform/Managed/GC.h"
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Core/Transfer/ReferenceRemapper.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/IMGUI/Bindings/IMGUIScriptBindings.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/ScriptFieldNativeObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUIStyleCalls.h"
#include "ScriptApi/GUI/GUIUtilityCalls.h"
#include "ScriptApi/GUI/RectOffsetCalls.h"

namespace EC = VelmoEngine::EngineCall;
using managed::Ref;

namespace
{
// Each test starts with the real bindings registered. A test may replace a cleanup call with a
// spy, so TearDown has to restore the real ones for whatever runs next.
class IMGUIScriptBindingsTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        monotest::MonoTest::SetUp();
        RegisterIMGUIScriptBindings();
    }
    void TearDown() override
    {
        // Runs first, so objects left by the test are finalized while the calls the test installed
        // are still bound.
        managed::RunPendingFinalizers();
        RegisterIMGUIScriptBindings(); // the real cleanups back after a spy
        // Comes after the registration, so the native-object access ends up reset; SetUp registers
        // the bindings again before the next test.
        SetScriptFieldNativeObjects(nullptr);
    }
    // Static because the spies are plain function pointers and cannot capture a fixture member.
    static inline std::vector<void*> s_Cleaned;
};

TEST_F(IMGUIScriptBindingsTest, RegistersTheGUIRowsWithTheirSignatures)
{
    for (std::span<const EC::CallRow> table : {std::span<const EC::CallRow>(EC::kGUIStyleCalls),
                                               std::span<const EC::CallRow>(EC::kRectOffsetCalls),
                                               std::span<const EC::CallRow>(EC::kGUIUtilityCalls)})
        for (const EC::CallRow& row : table)
        {
            SCOPED_TRACE(row.name);
            EXPECT_TRUE(row.boundLater); // the bridge alone leaves them missing
            const std::type_info* signature = managed::GetInternalCallSignature(row.name);
            ASSERT_NE(signature, nullptr);
            EXPECT_TRUE(*signature == *row.signature);
        }
    // Registering the bindings must also make both kinds of native record available, which the
    // record tests below depend on.
    EXPECT_TRUE(GetScriptFieldNativeObjects().IsAvailable(ScriptNativeKind::kGUIStyle));
    EXPECT_TRUE(GetScriptFieldNativeObjects().IsAvailable(ScriptNativeKind::kRectOffset));
}

TEST_F(IMGUIScriptBindingsTest, ConstructorsMakeDefaultRecordsAndCleanupFreesThem)
{
    // Construction has to leave a native record in m_Ptr. Its defaults are not all zero: rich text
    // and width stretching are on, and the text colour is opaque black.
    Ref<VelmoEngine::GUIStyle> style = monotest::ConstructScriptObject<VelmoEngine::GUIStyle>();
    ASSERT_TRUE(style);
    ASSERT_NE(style->m_Ptr, nullptr);
    const GUIStyle& native = *static_cast<GUIStyle*>(style->m_Ptr);
    EXPECT_TRUE(native.m_RichText);
    EXPECT_TRUE(native.m_StretchWidth);
    EXPECT_EQ(native.m_Normal.m_TextColor, ColorRGBAf(0, 0, 0, 1));

    Ref<VelmoEngine::RectOffset> offset = monotest::ConstructScriptObject<VelmoEngine::RectOffset>();
    ASSERT_NE(offset->m_Ptr, nullptr);
    EXPECT_EQ(*static_cast<RectOffset*>(offset->m_Ptr), RectOffset());

    // The first call frees the record and nulls m_Ptr. The second finds no record and the third no
    // object; both must do nothing, so cleaning up twice cannot free twice.
    EC::GUIStyle_Cleanup(style.Get());
    EXPECT_EQ(style->m_Ptr, nullptr);
    EC::GUIStyle_Cleanup(style.Get());
    EC::GUIStyle_Cleanup(nullptr);

    offset->m_SourceStyle = style; // an offset of a style is the style's record
    void* record = offset->m_Ptr;
    // While m_SourceStyle is set the offset does not own its record, so cleanup must leave m_Ptr
    // alone. Once it is null, the same call frees the record. The style's own record is already
    // gone here, so it is the link alone that decides.
    EC::RectOffset_Cleanup(offset.Get());
    EXPECT_EQ(offset->m_Ptr, record);
    offset->m_SourceStyle = nullptr;
    EC::RectOffset_Cleanup(offset.Get());
    EXPECT_EQ(offset->m_Ptr, nullptr);
}

TEST_F(IMGUIScriptBindingsTest, FinalizersCallCleanupWithTheirRecord)
{
    // Finalizes leftovers of earlier work through the real cleanups, before the spies are bound,
    // so they do not end up in s_Cleaned.
    managed::RunPendingFinalizers();
    // The unary plus turns the lambda into a function pointer. The spy stands in for the real
    // cleanup, so after noting the record's address it must also destroy the record, or it would
    // leak.
    EC::RegisterEngineCall(EC::GUIStyle_Cleanup, +[](managed::Object* self) {
        auto* handle = dynamic_cast<VelmoEngine::GUIStyle*>(self);
        s_Cleaned.push_back(handle->m_Ptr);
        GetScriptFieldNativeObjects().DestroyNative(ScriptNativeKind::kGUIStyle, handle->m_Ptr);
    });
    EC::RegisterEngineCall(EC::RectOffset_Cleanup, +[](managed::Object* self) {
        auto* handle = dynamic_cast<VelmoEngine::RectOffset*>(self);
        s_Cleaned.push_back(handle->m_Ptr);
        GetScriptFieldNativeObjects().DestroyNative(ScriptNativeKind::kRectOffset, handle->m_Ptr);
    });
    s_Cleaned.clear();
    std::vector<void*> records;
    {
        Ref<VelmoEngine::GUIStyle> style = monotest::ConstructScriptObject<VelmoEngine::GUIStyle>();
        Ref<VelmoEngine::RectOffset> offset = monotest::ConstructScriptObject<VelmoEngine::RectOffset>();
        // Only the addresses are kept. The inner scope then drops the references to both objects,
        // which leaves them to their finalizers.
        records = {style->m_Ptr, offset->m_Ptr};
    }
    managed::RunPendingFinalizers();
    // Both lists are sorted because the order in which the two finalizers run is not part of the
    // check. The records are freed by now, so the pointers are compared but not followed.
    std::sort(records.begin(), records.end());
    std::sort(s_Cleaned.begin(), s_Cleaned.end());
    EXPECT_EQ(s_Cleaned, records);
}

TEST_F(IMGUIScriptBindingsTest, RegisteringForAssetCollectionMarksTheObjectsClass)
{
    Ref<VelmoEngine::GUIStyle> style = monotest::ConstructScriptObject<VelmoEngine::GUIStyle>();
    // A null object is accepted without raising. The mark made by the next call is on the class,
    // so it holds for every object of that class and not just this one.
    EC::GUIStyle_RegisterObjectForAssetGarbageCollection(nullptr);
    EC::GUIStyle_RegisterObjectForAssetGarbageCollection(style.Get());
    EXPECT_TRUE(style->GetClass()->ReportsToAssetCollection());
}

// The sides are the record's fields, unchecked; the sums wrap; without a record every accessor raises.
TEST_F(IMGUIScriptBindingsTest, OffsetSidesAreTheRecordsAndSumsAddThem)
{
    Ref<VelmoEngine::RectOffset> offset = VelmoEngine::RectOffset::Create(); // as managed code makes one
    ASSERT_NE(offset->m_Ptr, nullptr);
    offset->set_left(3);
    offset->set_right(-8);
    // The largest int with a bottom of 1 makes the vertical sum overflow: 2147483647 + 1 wraps to
    // -2147483648. The horizontal sum is the plain case, 3 + -8 = -5.
    offset->set_top(2147483647);
    offset->set_bottom(1);
    const RectOffset& native = *static_cast<RectOffset*>(offset->m_Ptr);
    EXPECT_EQ(native.m_Left, 3);
    EXPECT_EQ(native.m_Right, -8);
    EXPECT_EQ(native.m_Top, 2147483647);
    EXPECT_EQ(native.m_Bottom, 1);
    const struct
    {
        const char* what;
        int32_t got, expected;
    } reads[] = {
        {"left", offset->get_left(), 3},
        {"right", offset->get_right(), -8},
        {"top", offset->get_top(), 2147483647},
        {"bottom", offset->get_bottom(), 1},
        {"horizontal", offset->get_horizontal(), -5},
        {"vertical", offset->get_vertical(), -2147483647 - 1},
    };
    for (const auto& r : reads)
        EXPECT_EQ(r.got, r.expected) << r.what;

    // The expected error is a pair, the exception type and the name GetRef, so all ten accessors
    // must fail at the same place.
    const monotest::Raised getRef{"NullReferenceException", "GetRef"};
    Ref<VelmoEngine::RectOffset> empty = managed::New<VelmoEngine::RectOffset>(); // no Init: no record
    // An object without a record and a null object must fail alike, so each accessor is tried on
    // both.
    for (VelmoEngine::RectOffset* receiver : {empty.Get(), static_cast<VelmoEngine::RectOffset*>(nullptr)})
    {
        const std::function<void()> calls[] = {
            [&] { EC::RectOffset_get_left(receiver); },       [&] { EC::RectOffset_set_left(receiver, 1); },
            [&] { EC::RectOffset_get_right(receiver); },      [&] { EC::RectOffset_set_right(receiver, 1); },
            [&] { EC::RectOffset_get_top(receiver); },        [&] { EC::RectOffset_set_top(receiver, 1); },
            [&] { EC::RectOffset_get_bottom(receiver); },     [&] { EC::RectOffset_set_bottom(receiver, 1); },
            [&] { EC::RectOffset_get_horizontal(receiver); }, [&] { EC::RectOffset_get_vertical(receiver); },
        };
        for (const auto& call : calls)
            EXPECT_EQ(monotest::RaisedBy(call), getRef);
    }
}

TEST_F(IMGUIScriptBindingsTest, CopyBufferIsOneTextForTheProcess)
{
    // The text mixes two-byte characters with one outside the basic plane, so a conversion that
    // loses either would show in the round trip.
    VelmoEngine::GUIUtility::set_systemCopyBuffer(managed::String::FromUtf8("r\xC3\xA9sum\xC3\xA9 \xF0\x9F\x98\x80"));
    EXPECT_EQ(VelmoEngine::GUIUtility::get_systemCopyBuffer()->ToUtf8(), "r\xC3\xA9sum\xC3\xA9 \xF0\x9F\x98\x80");
    RegisterIMGUIScriptBindings(); // registering again keeps the text
    Ref<managed::String> read = VelmoEngine::GUIUtility::get_systemCopyBuffer();
    ASSERT_TRUE(read);
    // Counted in UTF-16 units: six letters, a space and a surrogate pair for the last character
    // make 9, although the UTF-8 form has 13 bytes.
    EXPECT_EQ(read->GetChars().size(), 9u);
    VelmoEngine::GUIUtility::set_systemCopyBuffer(nullptr); // null is the empty text
    read = VelmoEngine::GUIUtility::get_systemCopyBuffer();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->ToUtf8(), "");
}

// Notes the references a remap visits, in order. Returning the ID it was given leaves the record
// unchanged.
struct CountingFunctor : GenerateIDFunctor
{
    SInt32 GenerateInstanceID(SInt32 oldInstanceID, UInt32) override
    {
        seen.push_back(oldInstanceID);
        return oldInstanceID;
    }
    std::vector<SInt32> seen;
};

TEST_F(IMGUIScriptBindingsTest, NativeObjectsCopyTransferAndRemapTheRecords)
{
    ScriptFieldNativeObjects& natives = GetScriptFieldNativeObjects();
    auto* style = static_cast<GUIStyle*>(natives.CreateNative(ScriptNativeKind::kGUIStyle));
    style->m_Name = "label";
    // The font and one background get distinct non-zero IDs, so each can be recognised in the
    // remapped list at the end.
    style->m_Font.SetInstanceID(9);
    style->m_OnHover.m_Background.SetInstanceID(6);
    auto* copy = static_cast<GUIStyle*>(natives.CreateNative(ScriptNativeKind::kGUIStyle));
    // The destination comes before the source.
    natives.CopyNative(ScriptNativeKind::kGUIStyle, copy, style);
    EXPECT_EQ(copy->m_Name, "label");

    dynamic_array<UInt8> bytes;
    {
        MemoryCacheWriter sink(bytes);
        BinaryStreamWriter writer(0, sink);
        natives.Transfer(ScriptNativeKind::kGUIStyle, copy, writer);
        // The writer is finished, and both it and its sink are out of scope, before the size of
        // bytes is read.
        writer.Finish();
    }
    // The name "label" takes 5 bytes and 3 of padding, the 8 in the sum; the other 312 are the
    // rest of the style.
    EXPECT_EQ(bytes.size(), 312u + 8u); // a name of 5 bytes with its padding
    auto* read = static_cast<GUIStyle*>(natives.CreateNative(ScriptNativeKind::kGUIStyle));
    {
        MemoryCacheReader source(bytes);
        BinaryStreamReader reader(0, source, 0, bytes.size());
        natives.Transfer(ScriptNativeKind::kGUIStyle, read, reader);
        // Ending exactly at the size of the data shows that reading consumes what writing
        // produced, with nothing left over.
        EXPECT_EQ(reader.End(), bytes.size());
    }
    EXPECT_EQ(read->m_OnHover.m_Background.GetInstanceID(), 6);

    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    // The style's fields are transferred between the begin and end calls, so they become the 26
    // direct children of the root node.
    builder.BeginTransfer("m_Style", "GUIStyle", read, 0x800);
    natives.Transfer(ScriptNativeKind::kGUIStyle, read, builder);
    builder.EndTransfer();
    EXPECT_EQ(tree.m_Children.size(), 26u);

    CountingFunctor functor;
    ReferenceRemapper remapper(0, false);
    remapper.SetFunctor(&functor);
    natives.RemapReferences(ScriptNativeKind::kGUIStyle, read, remapper);
    // Nine references are visited. The hover background set to 6 comes sixth and the font set to 9
    // comes last; unset references are still visited, as 0.
    EXPECT_EQ(functor.seen, (std::vector<SInt32>{0, 0, 0, 0, 0, 6, 0, 0, 9}));
    void* offset = natives.CreateNative(ScriptNativeKind::kRectOffset);
    natives.RemapReferences(ScriptNativeKind::kRectOffset, offset, remapper);
    // A RectOffset holds no object references, so the count stays at nine.
    EXPECT_EQ(functor.seen.size(), 9u);

    // No managed object owns these records, so no finalizer will free them; each is destroyed by
    // hand with the kind it was created as.
    natives.DestroyNative(ScriptNativeKind::kRectOffset, offset);
    for (GUIStyle* each : {style, copy, read})
        natives.DestroyNative(ScriptNativeKind::kGUIStyle, each);
}
} // namespace
