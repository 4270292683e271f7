#include "Runtime/Animation/AnimationCurveUtility.h"
#include "Runtime/Animation/AnimationClip.h"

int AddKeyAndSmooth(AnimationCurve& curve, float time, float value) { return curve.AddKey(Keyframe(time, value)); }
int MoveKey(AnimationCurve&, int, const Keyframe&) { return -1; }
void SmoothTangents(AnimationCurve&, int, float) {}
void SmoothTangents(AnimationCurveQuat&, int, float) {}
template<class T> int FindClosestKeyIndex(const AnimationCurveTpl<T>&, float) { return 0; }
template<class T> KeyframeTpl<T> InterpolateKeyframe(const KeyframeTpl<T>& a, const KeyframeTpl<T>&, float) { return a; }
template<class T> bool CopyCurveRange(const AnimationCurveTpl<T>&, AnimationCurveTpl<T>&, float, float) { return false; }
template<class T> void AddLoopKey(AnimationCurveTpl<T>&, float) {}
template<class T> void SmoothLoopTangents(AnimationCurveTpl<T>&, int, float) {}
void EnsureQuaternionContinuity(AnimationCurveQuat&) {}
void EnsureQuaternionContinuityLastKey(AnimationCurveQuat&) {}
void MergeComponentCurve(const AnimationCurve&, int, AnimationCurveVec3&) {}
void MergeComponentCurve(const AnimationCurve&, int, AnimationCurveQuat&) {}
void CopyClipCurvesInRange(const AnimationClip&, AnimationClip&, float, float, float, bool) {}

#define CURVEUTILITY_INSTANTIATE(T)                                                                        \
    template int FindClosestKeyIndex(const AnimationCurveTpl<T>&, float);                                  \
    template KeyframeTpl<T> InterpolateKeyframe(const KeyframeTpl<T>&, const KeyframeTpl<T>&, float);     \
    template bool CopyCurveRange(const AnimationCurveTpl<T>&, AnimationCurveTpl<T>&, float, float);        \
    template void AddLoopKey(AnimationCurveTpl<T>&, float);                                                \
    template void SmoothLoopTangents(AnimationCurveTpl<T>&, int, float);
CURVEUTILITY_INSTANTIATE(float)
CURVEUTILITY_INSTANTIATE(Vector3f)
CURVEUTILITY_INSTANTIATE(Quaternionf)
#undef CURVEUTILITY_INSTANTIATE
