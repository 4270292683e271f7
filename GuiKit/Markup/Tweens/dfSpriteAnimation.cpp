#include "GuiKit/Markup/Tweens/dfSpriteAnimation.h"

#include <algorithm>

#include "Platform/Managed/Routine.h"

namespace GuiKit {

dfSpriteAnimation::dfSpriteAnimation() : animationName(managed::String::FromUtf8("")) {}

void dfSpriteAnimation::Play() {}
void dfSpriteAnimation::Stop() {}
void dfSpriteAnimation::Reset() {}
void dfSpriteAnimation::PlayForward() {}
void dfSpriteAnimation::PlayReverse() {}
void dfSpriteAnimation::Pause() {}
void dfSpriteAnimation::Resume() {}
void dfSpriteAnimation::SetFrame(int32_t) {}
void dfSpriteAnimation::Start() {}
void dfSpriteAnimation::set_Length(float value) { length = std::max(value, 0.03f); }
managed::Ref<managed::IEnumerator> dfSpriteAnimation::Run() { co_return; }
managed::Ref<dfFrameClip::FrameList> dfSpriteAnimation::Frames()
{
    return clip ? clip->get_Frames() : managed::Ref<dfFrameClip::FrameList>();
}

} // namespace GuiKit
