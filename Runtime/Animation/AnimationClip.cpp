#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

namespace animationclip
{
static DidModifyClipCallback s_DidModifyClip = nullptr;
} // namespace animationclip

template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(m_AnimationType, "m_AnimationType");
    transfer.Transfer(m_Compressed, "m_Compressed", 16);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", 16);
    transfer.Align();
}

IMPLEMENT_OBJECT_CLASS(AnimationClip)

void DeclareAnimationClipClass()
{
    if (FindClassInfo(AnimationClip::kClassID) == nullptr)
        DeclareClass<AnimationClip>();
}

AnimationClip::AnimationClip(MemLabelId label, int mode) : Motion(label, mode)
{
    m_Bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

AnimationClip::~AnimationClip() = default;

void AnimationClip::PostLoad(int mode) { ClipWasModified(false); }
void AnimationClip::CheckConsistency() {}
void AnimationClip::Reset() {}
bool AnimationClip::IsAnimatorMotion() const { return m_AnimationType == kGeneric || m_AnimationType == kHumanoid; }
void AnimationClip::SetCurve(const EngineString&, int, SInt32, const EngineString&, const AnimationCurve*) {}
void AnimationClip::ClearCurves() {}
void AnimationClip::EnsureQuaternionContinuity() {}
void AnimationClip::AddEvent(const AnimationEvent& event) { m_Events.push_back(event); }
void AnimationClip::EndEventFiring() { --m_EventFiringDepth; }
std::pair<float, float> AnimationClip::GetRange() { return {0.0f, 1.0f}; }
float AnimationClip::GetLength() { return GetRange().second; }
void AnimationClip::FireAnimationEvents(float, float, Component&) {}
void AnimationClip::SetEvents(const AnimationEvent* events, size_t count) { m_Events.assign(events, events + count); }
void AnimationClip::AddRotationCurve(const AnimationCurveQuat&, const EngineString&) {}
void AnimationClip::AddPositionCurve(const AnimationCurveVec3&, const EngineString&) {}
void AnimationClip::AddScaleCurve(const AnimationCurveVec3&, const EngineString&) {}
void AnimationClip::AddFloatCurve(const AnimationCurve&, const EngineString&, int, const EngineString&, SInt32) {}
const ClipMuscleConstant* AnimationClip::GetRuntimeAsset() const { return nullptr; }
void AnimationClip::ClipWasModified(bool) {}
void AnimationClip::SetDidModifyClipCallback(DidModifyClipCallback callback) { animationclip::s_DidModifyClip = callback; }
DidModifyClipCallback AnimationClip::GetDidModifyClipCallback() { return animationclip::s_DidModifyClip; }
