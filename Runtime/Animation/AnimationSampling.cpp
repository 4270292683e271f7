#include "Runtime/Animation/AnimationSampling.h"

#include <algorithm>
#include "Runtime/Animation/Animation.h"

void SampleAnimationStates(Animation&) {}
void RebindAnimationCurves(Animation&) {}
void SortAnimationStates(std::vector<AnimationState*>&) {}
bool AnimationStateSortsBefore(const AnimationState&, const AnimationState&) { return false; }
void CalculateLayerBlendWeights(const int* layers, const float* weights, const bool* inMask, int count,
                                float* outWeights)
{
    if (count <= 0)
        return;
    // Pass 1: each state's group and each group's sum; pass 2 scales groups
    // from the top, each leaving its remainder to the next.
    float remaining = 1.0f;
    float groupSum = 0.0f;
    int groupStart = 0;
    float total = 0.0f;
    for (int i = 0; i <= count; ++i)
    {
        const bool groupEnds = i == count || (i > 0 && layers[i] != layers[i - 1]);
        if (groupEnds && i > 0)
        {
            const float scale = remaining * (1.0f / std::max(groupSum, 1.0f));
            for (int k = groupStart; k < i; ++k)
            {
                outWeights[k] = inMask[k] ? weights[k] * scale : 0.0f;
                total += outWeights[k];
            }
            remaining = std::max(remaining - remaining * groupSum, 0.0f);
            groupSum = 0.0f;
            groupStart = i;
        }
        if (i < count && inMask[i])
            groupSum += weights[i];
    }
    if (total > 0.0001f)
    {
        const float inverse = 1.0f / total;
        for (int i = 0; i < count; ++i)
            outWeights[i] *= inverse;
    }
    else
    {
        for (int i = 0; i < count; ++i)
            outWeights[i] = 0.0f;
    }
}

bool SampleAnimation(GameObject&, AnimationClip&, float) { return false; }
