#include "Runtime/Animation/AnimationSampling.h"

#include "Runtime/Animation/Animation.h"

void SampleAnimationStates(Animation&) {}
void RebindAnimationCurves(Animation&) {}
void SortAnimationStates(std::vector<AnimationState*>&) {}
bool AnimationStateSortsBefore(const AnimationState&, const AnimationState&) { return false; }
void CalculateLayerBlendWeights(const int*, const float*, const bool*, int count, float* outWeights)
{
    for (int i = 0; i < count; ++i)
        outWeights[i] = 0.0f;
}
bool SampleAnimation(GameObject&, AnimationClip&, float) { return false; }
