#pragma once

// Offsets of a rectangle's four sides; owns or borrows a native record.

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
    VELMO_METHOD_AS(Ctor, ".ctor")
    VELMO_PROPERTIES(left, right, top, bottom)
    VELMO_GETTERS(horizontal, vertical)

public:
    RectOffset() { RegisterForFinalization(); }

    void* m_Ptr = nullptr;  // the native record; the first member
    managed::Ref<managed::Object> m_SourceStyle;

    // The managed parameterless constructor: a new zero offset.
    void Ctor();
    // `new RectOffset()` for managed code: the object with its constructor run (a bare New has no record).
    static managed::Ref<RectOffset> Create();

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

protected:
    void Finalize() override;
};

} // namespace VelmoEngine
