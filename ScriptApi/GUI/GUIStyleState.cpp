/*
 * Gives a style state its native record, either a new one through Ctor or a style's own through
 * Borrow, and releases at finalization only what it owns.
 */
#include "ScriptApi/GUI/GUIStyleState.h"

#include "ScriptApi/GUI/GUIStyleStateCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

namespace VelmoEngine {

namespace ec = EngineCall;

void GUIStyleState::Ctor()
{
    ec::GUIStyleState_Init(this);
}

managed::Ref<GUIStyleState> GUIStyleState::Create()
{
    managed::Ref<GUIStyleState> state = managed::New<GUIStyleState>();
    state->Ctor();
    return state;
}

// Ctor is left out on purpose, as its Init call would set up a separate record. The record given
// must belong to sourceStyle, the object whose lifetime this wrapper extends.
managed::Ref<GUIStyleState> GUIStyleState::Borrow(managed::Ref<managed::Object> sourceStyle, void* record)
{
    managed::Ref<GUIStyleState> state = managed::New<GUIStyleState>();
    state->m_SourceStyle = std::move(sourceStyle);
    state->m_Ptr = record;
    state->m_Borrowed = true;
    return state;
}

void GUIStyleState::set_background(managed::Ref<Texture2D> value)
{
    ec::GUIStyleState_SetBackgroundInternal(this, value.Get());
}

void GUIStyleState::set_textColor(Color value)
{
    ec::GUIStyleState_INTERNAL_set_textColor(this, &value);
}

// A borrowed record is the style's.
void GUIStyleState::Finalize()
{
    if (!m_Borrowed)
        detail::FinalizeNativeHandle(this, m_Ptr, ec::GUIStyleState_Cleanup, "GUIStyleState");
}

} // namespace VelmoEngine
