#pragma once

// Offsets of a rectangle's four sides; owns or borrows a native record.

#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace VelmoEngine {

class RectOffset : public managed::Object
{
    VELMO_MEMBERS(RectOffset)
    VELMO_FIELDS(0, m_SourceStyle)
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void())
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void(int32_t, int32_t, int32_t, int32_t))
    VELMO_PROPERTIES(left, right, top, bottom)
    VELMO_GETTERS(horizontal, vertical)
    VELMO_METHODS(Add, Remove, ToString)

public:
    RectOffset() { RegisterForFinalization(); }

    void* m_Ptr = nullptr;  // the native record; the first member
    managed::Ref<managed::Object> m_SourceStyle;
    // Set by Borrow: the record is the style's. Kept apart from m_SourceStyle, which a collection of the
    // style's cycle empties before the finalizers run.
    bool m_Borrowed = false;

    // The managed parameterless constructor: a new zero offset.
    void Ctor();
    // new RectOffset(left, right, top, bottom): a new record, then the four setters in that order.
    void Ctor(int32_t left, int32_t right, int32_t top, int32_t bottom);
    // `new RectOffset()` for managed code: the object with its constructor run (a bare New has no record).
    static managed::Ref<RectOffset> Create();
    static managed::Ref<RectOffset> Create(int32_t left, int32_t right, int32_t top, int32_t bottom);
    // A wrapper borrowing the record of a style.
    static managed::Ref<RectOffset> Borrow(managed::Ref<managed::Object> sourceStyle, void* record);

    // The native record's sides, read and written as they are (no range check); horizontal is left + right,
    // vertical top + bottom.
    int32_t get_left();
    void set_left(int32_t value);
    int32_t get_right();
    void set_right(int32_t value);
    int32_t get_top();
    void set_top(int32_t value);
    int32_t get_bottom();
    void set_bottom(int32_t value);
    int32_t get_horizontal();
    int32_t get_vertical();

    // rect grown by the offsets (x - left, y - top, width + left + right, height + top + bottom).
    Rect Add(Rect rect);
    // rect shrunk by the offsets (sizes may become negative).
    Rect Remove(Rect rect);
    managed::Ref<managed::String> ToString();

protected:
    void Finalize() override;
};

} // namespace VelmoEngine
