#pragma once

// How a control looks; owns a native style record.

#include "ScriptApi/GUI/RectOffset.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace VelmoEngine {

class GUIStyle : public managed::Object
{
    VELMO_MEMBERS(GUIStyle)
    VELMO_STATIC_FIELD_AS(0, s_None, "s_None")
    VELMO_METHOD_AS(Ctor, ".ctor")
    VELMO_GETTERS(none)

public:
    GUIStyle() { RegisterForFinalization(); }

    void* m_Ptr = nullptr;  // the native style; the first member

    // The managed parameterless constructor: a new default native style.
    void Ctor();
    // The empty style, made (with its native style) on first use.
    static managed::Ref<GUIStyle> get_none();

    static managed::Ref<GUIStyle> s_None;

protected:
    void Finalize() override;
};

} // namespace VelmoEngine
