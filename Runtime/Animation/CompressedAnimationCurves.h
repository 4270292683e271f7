#pragma once
// The clip side of compressed rotation curves: a clip's rotation curves to
// their stored compressed form and back. The per-curve conversion is the
// core's (Runtime/Core/Geometry/CompressedRotationCurve.h).
#include <vector>
#include "Runtime/Core/Geometry/CompressedRotationCurve.h"

class AnimationClip;

// One compressed curve per rotation curve, in order. Keys before time 0 are
// reported once per call (with the clip as context); they are shifted.
void CompressRotationCurves(const AnimationClip& clip, std::vector<CompressedAnimationCurve>& output);
// The clip's rotation curves rebuilt from compressed (one record each). A
// malformed stored curve (counts that disagree, data too short) is reported
// with the clip's name and the curve's path and keeps no keys.
void DecompressRotationCurves(AnimationClip& clip, const std::vector<CompressedAnimationCurve>& compressed);
