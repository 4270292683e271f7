#include "ScriptApi/GUI/RectOffset.h"

#include "ScriptApi/GUI/RectOffsetCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

namespace VelmoEngine {

namespace ec = EngineCall;

void RectOffset::Ctor()
{
    ec::RectOffset_Init(this);
}

managed::Ref<RectOffset> RectOffset::Create()
{
    managed::Ref<RectOffset> offset = managed::New<RectOffset>();
    offset->Ctor();
    return offset;
}

void RectOffset::Finalize()
{
    detail::FinalizeNativeHandle(this, m_Ptr, ec::RectOffset_Cleanup, "RectOffset");
}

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

} // namespace VelmoEngine
