#include "Runtime/IMGUI/Bindings/IMGUIScriptBindings.h"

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
#include "ScriptApi/GUI/RectOffsetCalls.h"

namespace
{
// The native records of managed styles and offsets, made and freed here alone.
void* NewNative(ScriptNativeKind kind)
{
    if (kind == ScriptNativeKind::kGUIStyle)
        return VELMO_NEW(GUIStyle, kMemDefault)();
    return VELMO_NEW(RectOffset, kMemDefault)();
}

void DeleteNative(ScriptNativeKind kind, void* value)
{
    if (kind == ScriptNativeKind::kGUIStyle)
        VELMO_DELETE(static_cast<GUIStyle*>(value), kMemDefault);
    else
        VELMO_DELETE(static_cast<RectOffset*>(value), kMemDefault);
}

template<class Backend>
void TransferNative(ScriptNativeKind kind, void* value, Backend& backend)
{
    if (kind == ScriptNativeKind::kGUIStyle)
        static_cast<GUIStyle*>(value)->Transfer(backend);
    else
        static_cast<RectOffset*>(value)->Transfer(backend);
}

class IMGUIScriptFieldNativeObjects final : public ScriptFieldNativeObjects
{
public:
    bool IsAvailable(ScriptNativeKind) override { return true; }
    void* CreateNative(ScriptNativeKind kind) override { return NewNative(kind); }
    void DestroyNative(ScriptNativeKind kind, void* value) override { DeleteNative(kind, value); }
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
    void RemapReferences(ScriptNativeKind kind, void* value, ReferenceRemapper& remapper) override
    {
        if (kind == ScriptNativeKind::kGUIStyle)
            static_cast<GUIStyle*>(value)->RemapReferences(remapper);
    }
};

IMGUIScriptFieldNativeObjects s_NativeObjects;

// Init: a new default record in the handle (a previous one is freed).
// Cleanup: frees it; nothing for a null object or pointer.
template<class Handle>
void InitHandle(managed::Object* self, ScriptNativeKind kind)
{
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
    if (handle != nullptr && handle->m_SourceStyle)
        return;
    CleanupHandle<VelmoEngine::RectOffset>(self, ScriptNativeKind::kRectOffset);
}
} // namespace

void RegisterIMGUIScriptBindings()
{
    VELMO_BIND(GUIStyle, Init, &GUIStyle_Init);
    VELMO_BIND(GUIStyle, Cleanup, &GUIStyle_Cleanup);
    VELMO_BIND(GUIStyle, RegisterObjectForAssetGarbageCollection, &GUIStyle_RegisterObjectForAssetGarbageCollection);
    VELMO_BIND(RectOffset, Init, &RectOffset_Init);
    VELMO_BIND(RectOffset, Cleanup, &RectOffset_Cleanup);
    RegisterTextGeneratorBindings();
    SetScriptFieldNativeObjects(&s_NativeObjects);
}
