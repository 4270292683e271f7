// The entry points that complete a table and launch it (to be built).

#include "Tween/Tweener.h"

namespace Tween {

using Target = Tweener::Target;
using Args = Tweener::Args;
using V3 = Tweener::V3;

void Tweener::ValueTo(Target /*target*/, Args /*table*/) {}
void Tweener::ColorTo(Target /*target*/, Args /*table*/) {}
void Tweener::ColorTo(Target /*target*/, VelmoEngine::Color /*color*/, float /*time*/) {}
void Tweener::ColorFrom(Target /*target*/, Args /*table*/) {}
void Tweener::ColorFrom(Target /*target*/, VelmoEngine::Color /*color*/, float /*time*/) {}
void Tweener::FadeTo(Target /*target*/, Args /*table*/) {}
void Tweener::FadeTo(Target /*target*/, float /*alpha*/, float /*time*/) {}
void Tweener::FadeFrom(Target /*target*/, Args /*table*/) {}
void Tweener::FadeFrom(Target /*target*/, float /*alpha*/, float /*time*/) {}
void Tweener::ScreenFadeTo(Args /*table*/) {}
void Tweener::ScreenFadeTo(float /*amount*/, float /*time*/) {}
void Tweener::ScreenFadeFrom(Args /*table*/) {}
void Tweener::ScreenFadeFrom(float /*amount*/, float /*time*/) {}
void Tweener::SoundTo(Target /*target*/, Args /*table*/) {}
void Tweener::SoundTo(Target /*target*/, float /*volume*/, float /*pitch*/, float /*time*/) {}
void Tweener::SoundFrom(Target /*target*/, Args /*table*/) {}
void Tweener::SoundFrom(Target /*target*/, float /*volume*/, float /*pitch*/, float /*time*/) {}
void Tweener::PlayClip(Target /*target*/, Args /*table*/) {}
void Tweener::PlayClip(Target /*target*/, managed::Ref<AudioClip> /*clip*/, float /*delay*/) {}
void Tweener::MoveAdd(Target /*target*/, Args /*table*/) {}
void Tweener::MoveAdd(Target /*target*/, V3 /*amount*/, float /*time*/) {}
void Tweener::MoveBy(Target /*target*/, Args /*table*/) {}
void Tweener::MoveBy(Target /*target*/, V3 /*amount*/, float /*time*/) {}
void Tweener::ScaleAdd(Target /*target*/, Args /*table*/) {}
void Tweener::ScaleAdd(Target /*target*/, V3 /*amount*/, float /*time*/) {}
void Tweener::ScaleBy(Target /*target*/, Args /*table*/) {}
void Tweener::ScaleBy(Target /*target*/, V3 /*amount*/, float /*time*/) {}
void Tweener::RotateAdd(Target /*target*/, Args /*table*/) {}
void Tweener::RotateAdd(Target /*target*/, V3 /*amount*/, float /*time*/) {}
void Tweener::RotateBy(Target /*target*/, Args /*table*/) {}
void Tweener::RotateBy(Target /*target*/, V3 /*amount*/, float /*time*/) {}
void Tweener::ShakePosition(Target /*target*/, Args /*table*/) {}
void Tweener::ShakePosition(Target /*target*/, V3 /*amount*/, float /*time*/) {}
void Tweener::ShakeRotation(Target /*target*/, Args /*table*/) {}
void Tweener::ShakeRotation(Target /*target*/, V3 /*amount*/, float /*time*/) {}
void Tweener::ShakeScale(Target /*target*/, Args /*table*/) {}
void Tweener::ShakeScale(Target /*target*/, V3 /*amount*/, float /*time*/) {}
void Tweener::RecoilPosition(Target /*target*/, Args /*table*/) {}
void Tweener::RecoilPosition(Target /*target*/, V3 /*amount*/, float /*time*/) {}
void Tweener::RecoilRotation(Target /*target*/, Args /*table*/) {}
void Tweener::RecoilRotation(Target /*target*/, V3 /*amount*/, float /*time*/) {}
void Tweener::RecoilScale(Target /*target*/, Args /*table*/) {}
void Tweener::RecoilScale(Target /*target*/, V3 /*amount*/, float /*time*/) {}
void Tweener::Warmup(Target /*target*/) {}

void DeclareEntryPoints(managed::ClassBuilder<Tweener>& /*c*/) {}

} // namespace Tween
