#pragma once
// dfFrameClip: a list of frame values for the frame-list tween to step a member through, with the object they
// come from (an atlas, say). Frames are texts: scene data stores them, and a member handle converts a text on
// writing (a sprite name as it is, a number parsed).

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfFrameClip : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", dfFrameClip, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldSerializeField, source, frames)
    VELMO_PROPERTIES(Source, Frames)

public:
    using FrameList = managed::List<managed::Ref<managed::String>>;

    dfFrameClip() : frames(managed::New<FrameList>()) {}

    managed::Ref<VelmoEngine::Object> get_Source() { return source; }
    void set_Source(managed::Ref<VelmoEngine::Object> value) { source = std::move(value); }
    managed::Ref<FrameList> get_Frames() { return frames; }
    void set_Frames(managed::Ref<FrameList> value) { frames = std::move(value); }

    managed::Ref<VelmoEngine::Object> source;
    managed::Ref<FrameList> frames;
};

} // namespace GuiKit
