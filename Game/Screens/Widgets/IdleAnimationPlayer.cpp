#include "Game/Screens/Widgets/IdleAnimationPlayer.h"

#include "Platform/Managed/Routine.h"

namespace Game {

void IdleAnimationPlayer::Resume() {}
void IdleAnimationPlayer::Pause() {}
void IdleAnimationPlayer::StartIdlePhase() {}
void IdleAnimationPlayer::StartRandomPhase() {}
void IdleAnimationPlayer::OnDisable() {}
void IdleAnimationPlayer::OnEnable() {}
void IdleAnimationPlayer::Start() {}
void IdleAnimationPlayer::Awake() {}
void IdleAnimationPlayer::RunAfterRandomDelay(float, float, managed::Ref<Action>) {}
managed::Ref<managed::String> IdleAnimationPlayer::PickRandomClip() { return nullptr; }
managed::Ref<managed::IEnumerator> IdleAnimationPlayer::PlayRandomClips() { co_return; }

} // namespace Game
