/*
 * Gives managed GUIStyle and RectOffset objects their native records and binds the calls by which
 * scripts use them. An Init row allocates a default record and stores it in the object's handle,
 * the offset accessors work directly on that record, and Cleanup frees it. The same create, delete
 * and transfer helpers, chosen by ScriptNativeKind, also stand behind s_NativeObjects, which
 * serves script fields of these two types. The copy buffer rows share one string. Registration
 * binds these rows, runs the other binding groups and publishes s_NativeObjects at the end.
 */
#include "Runtime/IMGUI/Bindings/IMGUIScriptBindings.h"

#include "Runtime/IMGUI/Bindings/IMGUIBindingGroups.h"
#include "Runtime/IMGUI/Bindings/TextGeneratorBindings.h"

#include "Platform/Managed/Liveness.h"
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Core/Transfer/ReferenceRemapper.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/ScriptFieldNativeObjects.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUIStyleCalls.h"
#include "ScriptApi/GUI/GUIUtilityCalls.h"
#include "ScriptApi/GUI/RectOffsetCalls.h"

namespace
{
// The native records of managed styles and offsets, made and freed here alone.
void* NewNative(ScriptNativeKind kind)
{
    // Every kind other than kGUIStyle is taken to be a RectOffset, here and in the helpers below.
    // A third kind would need its own branch in each of them, or its records would be handled as
    // offsets.
    if (kind == ScriptNativeKind::kGUIStyle)
        return VELMO_NEW(GUIStyle, kMemDefault)();
    return VELMO_NEW(RectOffset, kMemDefault)();
}

// A void pointer carries no type, so kind must be the one the record was created with; otherwise
// the wrong destructor runs. The memory label must also match the one in NewNative.
void DeleteNative(ScriptNativeKind kind, void* value)
{
    if (kind == ScriptNativeKind::kGUIStyle)
        VELMO_DELETE(static_cast<GUIStyle*>(value), kMemDefault);
    else
        VELMO_DELETE(static_cast<RectOffset*>(value), kMemDefault);
}

// A template because the reader, the writer and the type tree builder are unrelated parameter
// types here. Virtual functions cannot be templates, so the class below has one Transfer overload
// for each and sends all three to this function.
template<class Backend>
void TransferNative(ScriptNativeKind kind, void* value, Backend& backend)
{
    if (kind == ScriptNativeKind::kGUIStyle)
        static_cast<GUIStyle*>(value)->Transfer(backend);
    else
        static_cast<RectOffset*>(value)->Transfer(backend);
}

// An adapter without data members: each call gets the kind and the record it works on, so one
// instance serves all script fields.
class IMGUIScriptFieldNativeObjects final : public ScriptFieldNativeObjects
{
public:
    bool IsAvailable(ScriptNativeKind) override { return true; }
    void* CreateNative(ScriptNativeKind kind) override { return NewNative(kind); }
    void DestroyNative(ScriptNativeKind kind, void* value) override { DeleteNative(kind, value); }
    // Assigns into a record that already exists, so destination and source must both be live
    // records of the given kind. No ownership moves, and each record is still freed separately.
    void CopyNative(ScriptNativeKind kind, void* destination, const void* source) override
    {
        if (kind == ScriptNativeKind::kGUIStyle)
            *static_cast<GUIStyle*>(destination) = *static_cast<const GUIStyle*>(source);
        else
            *static_cast<RectOffset*>(destination) = *static_cast<const RectOffset*>(source);
    }
    void Transfer(ScriptNativeKind kind, void* value, BinaryStreamReader& reader) override { TransferNative(kind, value, reader); }
    void Transfer(ScriptNativeKind kind, void* value, BinaryStreamWriter& writer) override { TransferNative(kind, value, writer); }
    void Transfer(ScriptNativeKind kind, void* value, TypeTreeBuilder& builder) override { TransferNative(kind, value, builder); }
    // Only styles are passed to the remapper. An offset is left as it is, since its sides are
    // plain integers with no object reference to translate.
    void RemapReferences(ScriptNativeKind kind, void* value, ReferenceRemapper& remapper) override
    {
        if (kind == ScriptNativeKind::kGUIStyle)
            static_cast<GUIStyle*>(value)->RemapReferences(remapper);
    }
};

// Registration hands out the address of this object, so it has static storage and stays valid
// after RegisterIMGUIScriptBindings returns.
IMGUIScriptFieldNativeObjects s_NativeObjects;

// Init: a new default record in the handle (a previous one is freed).
// Cleanup: frees it; nothing for a null object or pointer.
template<class Handle>
void InitHandle(managed::Object* self, ScriptNativeKind kind)
{
    // Handle and kind must name the same type, as the compiler cannot check the pair. The lambda
    // carries kind along so that the generic handle code can free a previous record with the right
    // destructor.
    SetNativeHandleRecord<Handle>(self, NewNative(kind), [kind](void* value) { DeleteNative(kind, value); });
}

template<class Handle>
void CleanupHandle(managed::Object* self, ScriptNativeKind kind)
{
    ReleaseNativeHandleRecord<Handle>(self, [kind](void* value) { DeleteNative(kind, value); });
}

void GUIStyle_Init(managed::Object* self)
{
    InitHandle<VelmoEngine::GUIStyle>(self, ScriptNativeKind::kGUIStyle);
}

void GUIStyle_Cleanup(managed::Object* self)
{
    CleanupHandle<VelmoEngine::GUIStyle>(self, ScriptNativeKind::kGUIStyle);
}

// The object's managed class reports its instances (tagged) to the
// unused-asset collection, which then marks the styles' backgrounds and fonts.
void GUIStyle_RegisterObjectForAssetGarbageCollection(managed::Object* self)
{
    // The mark is set on the class, not on this object, so one call covers the other instances
    // too. A null object or one without a class is ignored.
    if (self != nullptr && self->GetClass() != nullptr)
        managed::SetReportToAssetCollection(self->GetClass());
}

void RectOffset_Init(managed::Object* self)
{
    InitHandle<VelmoEngine::RectOffset>(self, ScriptNativeKind::kRectOffset);
}

// An offset taken from a style (m_SourceStyle set) is the style's record.
void RectOffset_Cleanup(managed::Object* self)
{
    auto* handle = dynamic_cast<VelmoEngine::RectOffset*>(self);
    // Returning here leaves m_Ptr in place and frees nothing. Freeing it would release memory that
    // the style still owns and uses. A null object or another class goes on to CleanupHandle.
    if (handle != nullptr && handle->m_SourceStyle)
        return;
    CleanupHandle<VelmoEngine::RectOffset>(self, ScriptNativeKind::kRectOffset);
}
// The offset's record; a null object, another class or a null record raises NullReferenceException "GetRef".
RectOffset& OffsetOf(managed::Object* self)
{
    // A failed cast and a missing record both become a null pointer, so one check covers them and
    // the accessors below need none. The reference must not be kept past the call, because Cleanup
    // frees the record.
    auto* handle = dynamic_cast<VelmoEngine::RectOffset*>(self);
    return GetNativeHandleChecked(handle != nullptr ? static_cast<RectOffset*>(handle->m_Ptr) : nullptr);
}

// The accessors read and write the record directly, with no clamping, so negative sides are kept.
// For an offset taken from a style, a setter therefore changes the style itself.
int32_t RectOffset_get_left(managed::Object* self) { return OffsetOf(self).m_Left; }
void RectOffset_set_left(managed::Object* self, int32_t value) { OffsetOf(self).m_Left = value; }
int32_t RectOffset_get_right(managed::Object* self) { return OffsetOf(self).m_Right; }
void RectOffset_set_right(managed::Object* self, int32_t value) { OffsetOf(self).m_Right = value; }
int32_t RectOffset_get_top(managed::Object* self) { return OffsetOf(self).m_Top; }
void RectOffset_set_top(managed::Object* self, int32_t value) { OffsetOf(self).m_Top = value; }
int32_t RectOffset_get_bottom(managed::Object* self) { return OffsetOf(self).m_Bottom; }
void RectOffset_set_bottom(managed::Object* self, int32_t value) { OffsetOf(self).m_Bottom = value; }

// Sums wrap as 32-bit integers do in managed code.
int32_t WrappingSum(int32_t a, int32_t b)
{
    // Signed overflow is undefined in C++, while unsigned addition wraps modulo 2^32, hence the
    // casts. For example, 2147483647 + 1 gives 2147483648 unsigned, which converts back to
    // -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t RectOffset_get_horizontal(managed::Object* self)
{
    // The record is fetched and checked once for both sides. A left of 3 and a right of 4 give 7.
    const RectOffset& offset = OffsetOf(self);
    return WrappingSum(offset.m_Left, offset.m_Right);
}

int32_t RectOffset_get_vertical(managed::Object* self)
{
    const RectOffset& offset = OffsetOf(self);
    return WrappingSum(offset.m_Top, offset.m_Bottom);
}

// The copy buffer is the engine's own text, shared by the whole process; no platform clipboard is touched.
EngineString& CopyBuffer()
{
    // A function-local static is built on first use, so it does not depend on the order of static
    // initialisation. It is empty until a script sets it, and the reference lets the getter and
    // the setter share it.
    static EngineString s_Buffer;
    return s_Buffer;
}

managed::Ref<managed::String> GUIUtility_get_systemCopyBuffer()
{
    return ScriptingStringNew(CopyBuffer());
}

void GUIUtility_set_systemCopyBuffer(const managed::String* value)
{
    CopyBuffer() = BindingStringArgument(value);
}
} // namespace

void RegisterIMGUIScriptBindings()
{
    VELMO_BIND(GUIStyle, Init, &GUIStyle_Init);
    VELMO_BIND(GUIStyle, Cleanup, &GUIStyle_Cleanup);
    VELMO_BIND(GUIStyle, RegisterObjectForAssetGarbageCollection, &GUIStyle_RegisterObjectForAssetGarbageCollection);
    VELMO_BIND(RectOffset, Init, &RectOffset_Init);
    VELMO_BIND(RectOffset, Cleanup, &RectOffset_Cleanup);
    VELMO_BIND(RectOffset, get_left, &RectOffset_get_left);
    VELMO_BIND(RectOffset, set_left, &RectOffset_set_left);
    VELMO_BIND(RectOffset, get_right, &RectOffset_get_right);
    VELMO_BIND(RectOffset, set_right, &RectOffset_set_right);
    VELMO_BIND(RectOffset, get_top, &RectOffset_get_top);
    VELMO_BIND(RectOffset, set_top, &RectOffset_set_top);
    VELMO_BIND(RectOffset, get_bottom, &RectOffset_get_bottom);
    VELMO_BIND(RectOffset, set_bottom, &RectOffset_set_bottom);
    VELMO_BIND(RectOffset, get_horizontal, &RectOffset_get_horizontal);
    VELMO_BIND(RectOffset, get_vertical, &RectOffset_get_vertical);
    VELMO_BIND(GUIUtility, get_systemCopyBuffer, &GUIUtility_get_systemCopyBuffer);
    VELMO_BIND(GUIUtility, set_systemCopyBuffer, &GUIUtility_set_systemCopyBuffer);
    // The text generator and the six groups register their own rows, each called once from here.
    RegisterTextGeneratorBindings();
    RegisterGUIStateBindings();
    RegisterGUIClipBindings();
    RegisterGUIStyleBindings();
    RegisterGUISkinBindings();
    RegisterGUIWindowBindings();
    RegisterGUIElementBindings();
    // Script fields can get native records through the bridge from this point on, which is why the
    // whole function has to run before script components are loaded.
    SetScriptFieldNativeObjects(&s_NativeObjects);
}
