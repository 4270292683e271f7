#pragma once

// One visual state of a style (background and text colour); owns its native record or borrows a style's.

#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

class GUIStyleState : public managed::Object
{
    VELMO_MEMBERS(GUIStyleState)
    VELMO_FIELDS(0, m_SourceStyle)
    VELMO_METHOD_AS(Ctor, ".ctor")
    VELMO_SETTERS(background, textColor)

public:
    GUIStyleState() { RegisterForFinalization(); }

    void* m_Ptr = nullptr;  // the native record; the first member
    // The style the record belongs to (null when owned): keeps it alive while this wrapper lives.
    managed::Ref<managed::Object> m_SourceStyle;
    // Set by Borrow: the record is the style's. Kept apart from m_SourceStyle, which a collection of the
    // style's cycle empties before the finalizers run.
    bool m_Borrowed = false;

    // The managed parameterless constructor: a new record (no background, black text).
    void Ctor();
    // `new GUIStyleState()` for managed code.
    static managed::Ref<GUIStyleState> Create();
    // A wrapper borrowing the record of a style.
    static managed::Ref<GUIStyleState> Borrow(managed::Ref<managed::Object> sourceStyle, void* record);

    void set_background(managed::Ref<Texture2D> value);
    void set_textColor(Color value);

protected:
    void Finalize() override;
};

} // namespace VelmoEngine
