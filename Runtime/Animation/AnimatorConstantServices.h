#pragma once
// What only the Animator knows of a controller constant: its layers, their
// skeleton masks, its parameters and their defaults. The binding code asks
// through this seam; the Animator installs its implementation. The default
// answers as a controller with no layers and no parameters. Main thread.
#include "Runtime/Core/Misc/BaseTypes.h"

struct AnimatorControllerConstant;
namespace tavrin::animation { struct ValueArrayConstant; }
struct ValueArray;
struct AnimationSet;

// One entry of a layer's skeleton mask.
struct SkeletonMaskElement
{
    UInt32 pathHash = 0;
    float weight = 0.0f;
};

class AnimatorConstantServices
{
public:
    virtual ~AnimatorConstantServices() {}
    virtual UInt32 GetLayerCount(const AnimatorControllerConstant& controller) const { return 0; }
    // The skeleton mask of a layer; an empty mask lets every value in.
    virtual UInt32 GetSkeletonMaskCount(const AnimatorControllerConstant& controller, UInt32 layer) const { return 0; }
    virtual SkeletonMaskElement GetSkeletonMaskElement(const AnimatorControllerConstant& controller, UInt32 layer,
                                                       UInt32 index) const
    {
        return SkeletonMaskElement();
    }
    // The parameters' layout (their IDs and types); null when none.
    virtual const tavrin::animation::ValueArrayConstant* GetParameterLayout(const AnimatorControllerConstant& controller) const
    {
        return nullptr;
    }
    // Leaves one blend output must hold (twice the most any blend tree of
    // the controller weights at once); the set keeps at least 2.
    virtual UInt32 GetLeafCapacity(const AnimatorControllerConstant& controller) const { return 2; }
    // Writes the parameters' default values into values, through the set's parameter map.
    virtual void ApplyParameterDefaults(const AnimatorControllerConstant& controller, const AnimationSet& set,
                                        ValueArray& values) const
    {
    }
};

// The installed services, or the default ones; never null.
AnimatorConstantServices& GetAnimatorConstantServices();
// Null restores the default.
void SetAnimatorConstantServices(AnimatorConstantServices* services);
