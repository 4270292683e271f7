/*
 * Wraps a native record of four side offsets: the getters, setters and rectangle operations hand
 * this object to an engine call and keep no copy of the numbers. The constructors have the engine
 * set up a record, while Borrow points the wrapper at one a style owns. Finalize releases only a
 * record that was not borrowed.
 */
#include "ScriptApi/GUI/RectOffset.h"

#include "ScriptApi/Core/SmallClasses.h"
#include "ScriptApi/GUI/RectOffsetCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/Value.h"

namespace VelmoEngine {

namespace ec = EngineCall;

void RectOffset::Ctor()
{
    ec::RectOffset_Init(this);
}

void RectOffset::Ctor(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    // The record has to exist before the setters write to it.
    Ctor();
    set_left(left);
    set_right(right);
    set_top(top);
    set_bottom(bottom);
}

managed::Ref<RectOffset> RectOffset::Create()
{
    managed::Ref<RectOffset> offset = managed::New<RectOffset>();
    offset->Ctor();
    return offset;
}

managed::Ref<RectOffset> RectOffset::Create(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    managed::Ref<RectOffset> offset = managed::New<RectOffset>();
    offset->Ctor(left, right, top, bottom);
    return offset;
}

managed::Ref<RectOffset> RectOffset::Borrow(managed::Ref<managed::Object> sourceStyle, void* record)
{
    // Ctor is left out on purpose: it would set up a second record, and the assignment to m_Ptr
    // below would lose it. The reference to the style ties the record's owner to the wrapper.
    managed::Ref<RectOffset> offset = managed::New<RectOffset>();
    offset->m_SourceStyle = std::move(sourceStyle);
    offset->m_Ptr = record;
    offset->m_Borrowed = true;
    return offset;
}

// A borrowed record is the style's.
void RectOffset::Finalize()
{
    // Cleaning up a borrowed record would take it away from a style that may still use it.
    if (!m_Borrowed)
        detail::FinalizeNativeHandle(this, m_Ptr, ec::RectOffset_Cleanup, "RectOffset");
}

// Sides are read and written in the record itself, so a setter on a borrowed wrapper changes the
// style's own offsets.
int32_t RectOffset::get_left() { return ec::RectOffset_get_left(this); }
void RectOffset::set_left(int32_t value) { ec::RectOffset_set_left(this, value); }
int32_t RectOffset::get_right() { return ec::RectOffset_get_right(this); }
void RectOffset::set_right(int32_t value) { ec::RectOffset_set_right(this, value); }
int32_t RectOffset::get_top() { return ec::RectOffset_get_top(this); }
void RectOffset::set_top(int32_t value) { ec::RectOffset_set_top(this, value); }
int32_t RectOffset::get_bottom() { return ec::RectOffset_get_bottom(this); }
void RectOffset::set_bottom(int32_t value) { ec::RectOffset_set_bottom(this, value); }
int32_t RectOffset::get_horizontal() { return ec::RectOffset_get_horizontal(this); }
int32_t RectOffset::get_vertical() { return ec::RectOffset_get_vertical(this); }

Rect RectOffset::Add(Rect rect)
{
    Rect value;
    // The engine writes its result into the local value. With left 2, right 3, top 4 and bottom 5,
    // the rectangle (10, 10, 100, 50) becomes (8, 6, 105, 59).
    ec::RectOffset_INTERNAL_CALL_Add(this, &rect, &value);
    return value;
}

Rect RectOffset::Remove(Rect rect)
{
    Rect value;
    // The same offsets turn (10, 10, 4, 50) into (12, 14, -1, 41): the width is not stopped at
    // zero.
    ec::RectOffset_INTERNAL_CALL_Remove(this, &rect, &value);
    return value;
}

managed::Ref<managed::String> RectOffset::ToString()
{
    using managed::Value;
    return VelmoString::Format("RectOffset (l:{0} r:{1} t:{2} b:{3})", {Value::Int32(get_left()), Value::Int32(get_right()),
                                                                        Value::Int32(get_top()), Value::Int32(get_bottom())});
}

} // namespace VelmoEngine
