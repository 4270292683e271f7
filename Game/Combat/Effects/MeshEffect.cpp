#include "Game/Combat/Effects/MeshEffect.h"

#include "Game/Combat/Effects/EffectController.h"

namespace Game {

void MeshEffect::Awake() {}
void MeshEffect::Start() {}
void MeshEffect::Update() {}
void MeshEffect::OnDestroy() {}
void MeshEffect::Reset() {}
void MeshEffect::Play() { playing = true; }
void MeshEffect::SetStaticFrame(int32_t frame) { staticFrame = frame; }
void MeshEffect::ShowStaticFrame() {}
void MeshEffect::StopAt(VelmoEngine::Vector2 offset) { (void)offset; running = playing = false; }
void MeshEffect::SetMirror(bool mirrored, managed::Ref<Vector2Array> coordinates)
{
    (void)mirrored;
    (void)coordinates;
}
void MeshEffect::ShowCurrentFrame() {}
void MeshEffect::Advance(float seconds, float time)
{
    (void)seconds;
    (void)time;
}

} // namespace Game
