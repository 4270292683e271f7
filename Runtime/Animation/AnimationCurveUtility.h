#pragma once
// Curve editing on top of the core's keyframed curve: keys added with
// smoothing, moved, smoothed; closest keys; a key interpolated between two;
// range copies and loop keys; one float curve merged into a component of a
// vector or rotation curve; rotations kept on one hemisphere; and a clip's
// curves copied over a time range. Every change invalidates both caches.
// Main thread; a curve being edited must not be evaluated elsewhere.
#include "Runtime/Core/Math/AnimationCurve.h"

class AnimationClip;

// Adds (time, value) with zero slopes, then smooths it and its neighbours
// (bias 0). The new index, or -1 when a key with that time exists.
int AddKeyAndSmooth(AnimationCurve& curve, float time, float value);
// Moves key index to key.time (kept at its old time when the new one lies
// within 0.00001 of a neighbour); the new index or -1. index must be valid.
int MoveKey(AnimationCurve& curve, int index, const Keyframe& key);
// Both slopes of key index from its neighbours: bias -1 follows the next
// segment, 1 the previous one. Nothing with fewer than 2 keys.
void SmoothTangents(AnimationCurve& curve, int index, float bias);
void SmoothTangents(AnimationCurveQuat& curve, int index, float bias);

// The key nearest time (ties go to the earlier key); n-1 past the end.
// Needs at least one key.
template<class T> int FindClosestKeyIndex(const AnimationCurveTpl<T>& curve, float time);
// The Hermite value and slope between a and b at time, both slopes set;
// outside [a, b] the nearer value with zero slopes.
template<class T> KeyframeTpl<T> InterpolateKeyframe(const KeyframeTpl<T>& a, const KeyframeTpl<T>& b, float time);
// destination = source's keys in [start, end] (clamped to the keys), shifted
// by -start, with interpolated end keys. False (destination untouched) with
// fewer than 2 source keys or a clamped range narrower than 0.001.
template<class T>
bool CopyCurveRange(const AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& destination, float start, float end);
// A key at time repeating the first key, then loop-smooths both ends.
// Nothing with fewer than 2 keys.
template<class T> void AddLoopKey(AnimationCurveTpl<T>& curve, float time);
// SmoothTangents with neighbours across the loop (before key 0: key n-2;
// after the last: key 1).
template<class T> void SmoothLoopTangents(AnimationCurveTpl<T>& curve, int index, float bias);

// Every key on the hemisphere of its predecessor (the first key follows the
// last), then every key smoothed.
void EnsureQuaternionContinuity(AnimationCurveQuat& curve);
// After a loop key: only the last key, against the one before it, then
// loop-smoothed.
void EnsureQuaternionContinuityLastKey(AnimationCurveQuat& curve);

// Component k (0 x, 1 y, 2 z, 3 w) of destination from source: the source's
// key times become destination keys, then every destination key takes the
// source's value and slopes at its time. k 0 also copies the wrap modes.
void MergeComponentCurve(const AnimationCurve& source, int component, AnimationCurveVec3& destination);
void MergeComponentCurve(const AnimationCurve& source, int component, AnimationCurveQuat& destination);

// Every rotation, position, scale and float curve of source over [min(a, b),
// max(a, b)] appended to destination (clamped wrap modes); curves that do not
// copy are dropped. addLoopFrame adds a loop key one frame (1/sampleRate)
// after the range.
void CopyClipCurvesInRange(const AnimationClip& source, AnimationClip& destination, float a, float b, float sampleRate,
                           bool addLoopFrame);

extern template int FindClosestKeyIndex(const AnimationCurveTpl<float>&, float);
extern template int FindClosestKeyIndex(const AnimationCurveTpl<Vector3f>&, float);
extern template int FindClosestKeyIndex(const AnimationCurveTpl<Quaternionf>&, float);
extern template KeyframeTpl<float> InterpolateKeyframe(const KeyframeTpl<float>&, const KeyframeTpl<float>&, float);
extern template KeyframeTpl<Vector3f> InterpolateKeyframe(const KeyframeTpl<Vector3f>&, const KeyframeTpl<Vector3f>&,
                                                          float);
extern template KeyframeTpl<Quaternionf> InterpolateKeyframe(const KeyframeTpl<Quaternionf>&,
                                                             const KeyframeTpl<Quaternionf>&, float);
extern template bool CopyCurveRange(const AnimationCurveTpl<float>&, AnimationCurveTpl<float>&, float, float);
extern template bool CopyCurveRange(const AnimationCurveTpl<Vector3f>&, AnimationCurveTpl<Vector3f>&, float, float);
extern template bool CopyCurveRange(const AnimationCurveTpl<Quaternionf>&, AnimationCurveTpl<Quaternionf>&, float,
                                    float);
extern template void AddLoopKey(AnimationCurveTpl<float>&, float);
extern template void AddLoopKey(AnimationCurveTpl<Vector3f>&, float);
extern template void AddLoopKey(AnimationCurveTpl<Quaternionf>&, float);
extern template void SmoothLoopTangents(AnimationCurveTpl<float>&, int, float);
extern template void SmoothLoopTangents(AnimationCurveTpl<Vector3f>&, int, float);
extern template void SmoothLoopTangents(AnimationCurveTpl<Quaternionf>&, int, float);
