#include "Runtime/Animation/CompressedAnimationCurves.h"
#include "Runtime/Animation/AnimationClip.h"

void CompressRotationCurves(const AnimationClip&, std::vector<CompressedAnimationCurve>& output) { output.clear(); }
void DecompressRotationCurves(AnimationClip& clip, const std::vector<CompressedAnimationCurve>&) {}
