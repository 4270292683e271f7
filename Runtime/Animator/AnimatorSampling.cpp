#include "Runtime/Animator/AnimatorSampling.h"

bool SampleAnimatorClip(Animator&, AnimationClip&, float)
{
    return false;
}

bool SampleClipOnAnimator(GameObject&, AnimationClip&, float)
{
    return false;
}

void InstallAnimatorSampling() {}
