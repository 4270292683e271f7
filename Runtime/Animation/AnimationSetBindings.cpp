#include "Runtime/Animation/AnimationSetBindings.h"

UInt32 GetGravityWeightID() { return 0; }

int GetBindingCurveCount(const GenericBinding& binding)
{
    if (binding.classID != 4)
        return 1;
    return binding.attribute == 2 ? 4 : (binding.attribute == 1 || binding.attribute == 3) ? 3 : 1;
}

AnimationSetBindings* CreateAnimationSetBindings(const AnimatorControllerConstant*, const std::vector<PPtr<AnimationClip>>&,
                                                 tavrin::memory::Allocator&)
{
    return nullptr;
}

void DestroyAnimationSetBindings(AnimationSetBindings*, tavrin::memory::Allocator&) {}
