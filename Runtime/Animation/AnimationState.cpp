#include "Runtime/Animation/AnimationState.h"

AnimationState::AnimationState() : m_ClipUserNode(this) {}
AnimationState::~AnimationState() { SetCurves(nullptr, false); }

void AnimationState::Init(const EngineString& name, AnimationClip* clip, double time, int wrapMode, bool isClone)
{
    m_Name = name;
    m_Clip = clip;
    m_LastUpdateTime = time;
    m_WrapMode = wrapMode;
    SetFlag(kIsClone, isClone);
    m_DirtyFlags = 3;
}
void AnimationState::SetTime(double time) { m_Time = time; }
void AnimationState::SetSpeed(float speed) { m_Speed = m_SyncedSpeed = speed; }
void AnimationState::SetWrapMode(int mode) { m_WrapMode = mode; }
void AnimationState::SetEnabled(bool enabled) { SetFlag(kEnabled, enabled); }
void AnimationState::Stop() { SetFlag(kEnabled, false); }
void AnimationState::SetupFade(float targetWeight, float, bool) { m_FadeTargetWeight = targetWeight; }
void AnimationState::SetWeightImmediate(float weight) { m_Weight = weight; }
bool AnimationState::UpdateTime(double now, Animation&) { m_LastUpdateTime = now; return false; }
float AnimationState::WrapTime(double time) const { return float(time); }
void AnimationState::ClipChangedCallback(AnimationClip*, ClipUserList&) {}
bool AnimationState::FireEvents(float, bool, Animation&) { return true; }
void AnimationState::SetCurves(Curves curves, bool own)
{
    if (OwnsCurves())
        delete[] m_Curves;
    m_Curves = curves;
    SetFlag(kOwnsCurves, own && curves != nullptr);
}
void AnimationState::ReadClipRange() {}
void AnimationState::UpdateStopTime() {}
bool AnimationState::FadeStep(float, bool) { return false; }
bool AnimationState::UpdateFading(float) { return false; }
