#pragma once
// What script fields need of the GUI module's native GUIStyle and RectOffset.
// The bridge depends on no module, so it reaches them through this interface,
// which Runtime/IMGUI/Bindings installs. The defaults are a process without
// the GUI module: IsAvailable answers false, and fields (and array elements)
// of these two kinds are then not serialized.
// A native value is the object a managed GUIStyle or RectOffset wrapper keeps
// in its first member (m_Ptr). Any thread that transfers script objects may
// call these.
#include "Runtime/Core/Misc/BaseTypes.h"

class BinaryStreamReader;
class BinaryStreamWriter;
class TypeTreeBuilder;
class ReferenceRemapper;

enum class ScriptNativeKind : UInt8
{
    kGUIStyle,
    kRectOffset,
};

class ScriptFieldNativeObjects
{
public:
    virtual bool IsAvailable(ScriptNativeKind kind) { return false; }
    // A new default value (the default style; zero offsets), owned by the
    // caller until DestroyNative.
    virtual void* CreateNative(ScriptNativeKind kind) { return nullptr; }
    virtual void DestroyNative(ScriptNativeKind kind, void* value) {}
    // *destination = *source, member-wise.
    virtual void CopyNative(ScriptNativeKind kind, void* destination, const void* source) {}
    // The native class's own transfer of value.
    virtual void Transfer(ScriptNativeKind kind, void* value, BinaryStreamReader& reader) {}
    virtual void Transfer(ScriptNativeKind kind, void* value, BinaryStreamWriter& writer) {}
    virtual void Transfer(ScriptNativeKind kind, void* value, TypeTreeBuilder& builder) {}
    // The style's nine references (eight state backgrounds, then the font)
    // through the remapper's functor with its current field flags; stored
    // back only when it writes back. Offsets hold no references.
    virtual void RemapReferences(ScriptNativeKind kind, void* value, ReferenceRemapper& remapper) {}

protected:
    ScriptFieldNativeObjects() = default;
    ~ScriptFieldNativeObjects() = default;
};

// Null puts the defaults back; the caller keeps the object alive.
void SetScriptFieldNativeObjects(ScriptFieldNativeObjects* objects);
ScriptFieldNativeObjects& GetScriptFieldNativeObjects();
