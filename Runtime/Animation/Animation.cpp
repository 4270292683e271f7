#include "Runtime/Animation/Animation.h"

#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Serialize/TypeNameRegistry.h"
#if __has_include("Runtime/Animation/CurveBinder.h")
#include "Runtime/Animation/CurveBinder.h"
#else
struct BoundCurve
{
};
#endif

Animation::Animation(MemLabelId label, int mode) : Behaviour(label, mode), m_AnimationManagerNode(this) {}

Animation::~Animation() {}

template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically");
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType");
}

IMPLEMENT_OBJECT_CLASS(Animation)

void Animation::RegisterFieldRenames()
{
    RegisterRenamedField("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterRenamedField("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void Animation::PostLoad(int mode) { Super::PostLoad(mode); }
void Animation::Deactivate(int) {}
void Animation::AddToManager() {}
void Animation::RemoveFromManager() {}
void Animation::BuildAnimationStates() {}
AnimationState* Animation::GetState(const char*) { return nullptr; }
AnimationState* Animation::GetStateAtIndex(int) { return nullptr; }
int Animation::GetStateCount() { return static_cast<int>(m_States.size()); }
bool Animation::Play(const char*, int) { return true; }
bool Animation::PlayDefaultAnimation(int) { return false; }
void Animation::CrossFade(const char*, float, int) {}
void Animation::CrossFade(AnimationState&, float, int, bool) {}
void Animation::Blend(const char*, float, float) {}
void Animation::Blend(AnimationState&, float, float) {}
AnimationState* Animation::CrossFadeQueued(const char*, float, int, int) { return nullptr; }
AnimationState* Animation::CrossFadeQueued(AnimationState&, float, int, int) { return nullptr; }
void Animation::Stop() {}
void Animation::Stop(const char*) {}
void Animation::Stop(AnimationState&) {}
void Animation::Rewind() {}
void Animation::Rewind(const char*) {}
bool Animation::IsPlaying(const char*) { return false; }
bool Animation::IsPlaying() { return false; }
void Animation::SyncLayer(int layer) { m_SyncedLayers.insert(layer); }
void Animation::Sample() {}
void Animation::AddClip(AnimationClip&) {}
void Animation::AddClip(AnimationClip&, const char*, int, int, bool) {}
void Animation::RemoveClip(AnimationClip&) {}
void Animation::RemoveClip(const char*) {}
AnimationClip* Animation::GetClip() const { return nullptr; }
void Animation::SetClip(AnimationClip*) {}
void Animation::SetClips(const Animations& clips) { m_Animations = clips; }
AnimationClip* Animation::GetClipWithName(const char*) const { return nullptr; }
void Animation::SetWrapMode(int mode) { m_WrapMode = mode; }
void Animation::SetAnimatePhysics(bool value) { m_AnimatePhysics = value; }
void Animation::SetCullingType(int type) { m_CullingType = (type == 2 || type == 3) ? 1 : type; }
void Animation::SetVisible(bool visible) { m_Visible = visible; }
void Animation::UpdateAnimation(double) {}
void Animation::ClearBoundCurves()
{
    m_BoundCurves.clear();
    m_DirtyFlags |= kRebindDirtyMask;
}
