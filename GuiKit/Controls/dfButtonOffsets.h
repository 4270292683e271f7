#pragma once
// Side reads of a padding offset for the button, dropdown and tabs: a missing offset reads as all zero.

#include "ScriptApi/GUI/GUI.h"

#include "Platform/Managed/Object.h"

#include <cstdint>

namespace GuiKit::offsets {

using OffsetRef = managed::Ref<VelmoEngine::RectOffset>;

inline int32_t Left(const OffsetRef& o) { return o ? o->get_left() : 0; }
inline int32_t Right(const OffsetRef& o) { return o ? o->get_right() : 0; }
inline int32_t Top(const OffsetRef& o) { return o ? o->get_top() : 0; }
inline int32_t Bottom(const OffsetRef& o) { return o ? o->get_bottom() : 0; }
inline int32_t Horizontal(const OffsetRef& o) { return o ? o->get_horizontal() : 0; }
inline int32_t Vertical(const OffsetRef& o) { return o ? o->get_vertical() : 0; }

// A new offset with the four sides given.
inline OffsetRef Make(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    OffsetRef offset = managed::New<VelmoEngine::RectOffset>();
    offset->Ctor();
    offset->set_left(left);
    offset->set_right(right);
    offset->set_top(top);
    offset->set_bottom(bottom);
    return offset;
}

} // namespace GuiKit::offsets
