/*
 * Keeps a controller's constant data together with its clips and the animation set bindings
 * derived from them. The bindings are a cache: the first request builds them, and a clip change or
 * a new constant destroys them and then notifies the users, so the next request builds afresh.
 * Loading ends in a validation step that drops the whole constant if it fails. A separate service
 * object lets the animation module read layers, masks and parameters of a constant, once the
 * install function has registered it.
 */
#include "Runtime/Animator/AnimatorController.h"
#include <string>
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorConstantServices.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

IMPLEMENT_OBJECT_CLASS(AnimatorController)

namespace ctrlasset
{
// The downcast holds because the handler is registered under this class's id alone.
void InvalidateMessage(Object& receiver, int, MessageData&)
{
    static_cast<AnimatorController&>(receiver).OnInvalidateBindings();
}

using namespace tavrin::animation;

// The controller constant as the animation module's binding code reads it.
class ControllerServices final : public AnimatorConstantServices
{
public:
    UInt32 GetLayerCount(const AnimatorControllerConstant& controller) const override { return controller.m_LayerCount; }
    UInt32 GetSkeletonMaskCount(const AnimatorControllerConstant& controller, UInt32 layer) const override
    {
        const SkeletonMask* mask = Mask(controller, layer);
        return mask != nullptr ? mask->m_Count : 0;
    }
    ::SkeletonMaskElement GetSkeletonMaskElement(const AnimatorControllerConstant& controller, UInt32 layer,
                                                 UInt32 index) const override
    {
        ::SkeletonMaskElement element;
        // A missing mask or an index past its end leaves the element default-constructed.
        const SkeletonMask* mask = Mask(controller, layer);
        if (mask != nullptr && index < mask->m_Count)
        {
            element.pathHash = mask->m_Data[index].m_PathHash;
            element.weight = mask->m_Data[index].m_Weight;
        }
        return element;
    }
    const ValueArrayConstant* GetParameterLayout(const AnimatorControllerConstant& controller) const override
    {
        return controller.m_Values.Get();
    }
    // Parameter curves drive floats: only float parameters have a default to give.
    void ApplyParameterDefaults(const AnimatorControllerConstant& controller, const AnimationSet& set,
                                ValueArray& values) const override
    {
        const ValueArrayConstant* layout = controller.m_Values.Get();
        const ValueArray* defaults = controller.m_DefaultValues.Get();
        if (layout == nullptr || defaults == nullptr)
            return;
        for (UInt32 p = 0; p < set.parameterCount && p < layout->m_Count; ++p)
        {
            const ValueConstant& parameter = layout->m_ValueArray[p];
            // Two index spaces meet here: the curve index addresses the output floats, m_Index the
            // defaults. With curve index 5 and m_Index 0, values.floatValues[5] receives
            // defaults->floatValues[0]. A negative curve index is skipped, and is tested before
            // the unsigned cast would turn it into a huge number.
            const SInt32 index = set.parameterCurveIndices[p];
            if (parameter.m_Type == kAnimatorValueFloat && index >= 0 && UInt32(index) < values.floatCount &&
                parameter.m_Index < defaults->floatCount)
                values.floatValues[index] = defaults->floatValues[parameter.m_Index];
        }
    }
    UInt32 GetLeafCapacity(const AnimatorControllerConstant& controller) const override
    {
        return tavrin::animation::ComputeLeafCapacity(controller);
    }

private:
    static const SkeletonMask* Mask(const AnimatorControllerConstant& controller, UInt32 layer)
    {
        // Null both for a layer out of range and for a layer without a mask, so callers test a
        // single result.
        return layer < controller.m_LayerCount ? controller.m_LayerArray[layer]->m_SkeletonMask.Get() : nullptr;
    }
};

// Holds no fields of its own; its address is what the uninstall function compares.
ControllerServices gServices;
} // namespace ctrlasset

AnimatorController::AnimatorController(MemLabelId label, int mode)
    : RuntimeAnimatorController(label, mode), m_AnimationClips(kMemDynamicArray),
      m_Allocator(tavrin::memory::ChainedAllocator::kClipBlockSize), m_BindingAllocator(label)
{
}

AnimatorController::~AnimatorController()
{
    // Users are told first, while the constant and bindings still exist.
    NotifyUsersOfDestruction();
    DropControllerConstant();
    m_AnimationClips.clear();
    m_AnimationClips.shrink_to_fit();
    ClearDependencies();
}

void AnimatorController::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnDidModifyMotion, &ctrlasset::InvalidateMessage, kMessageParameterNone);
    tavrin::animation::RegisterControllerConstantRenames();
}

void AnimatorController::PostLoad(int mode)
{
    // The users hear of the load (the base) once the bindings stand.
    if (m_AnimationSetBindings == nullptr && m_Controller != nullptr)
        GetAnimationSetBindings();
    Super::PostLoad(mode);
}

AnimationSetBindings* AnimatorController::GetAnimationSetBindings()
{
    // Refusing during destruction keeps a late request from rebuilding what teardown releases, so
    // callers must handle null.
    if (IsBeingDestroyed() || m_Controller == nullptr)
        return nullptr;
    if (m_AnimationSetBindings == nullptr)
    {
        RebuildDependencies();
        m_AnimationSetBindings = BuildAnimationSetBindings(m_Controller, GetAnimationClips(), m_BindingAllocator);
    }
    return m_AnimationSetBindings;
}

AnimationClipVector AnimatorController::GetAnimationClips() const
{
    return AnimationClipVector(m_AnimationClips.begin(), m_AnimationClips.end());
}

EngineString AnimatorController::StringFromID(UInt32 id) const
{
    TOSMap::const_iterator found = m_TOS.find(id);
    return found != m_TOS.end() ? found->second : EngineString();
}

// Stores the pointer without copying the constant, but copies the name table. The old bindings are
// already destroyed when users get the notice, so a handler must not read through a pointer it
// kept to them.
void AnimatorController::SetControllerConstant(AnimatorControllerConstant* constant, const TOSMap& tos,
                                               UInt32 controllerSize)
{
    ClearBindings();
    ClearDependencies();
    m_Controller = constant;
    m_TOS = tos;
    m_ControllerSize = controllerSize;
    NotifyUsers(kOnDidModifyAnimatorController);
}

void AnimatorController::OnInvalidateBindings()
{
    ClearBindings();
    // In teardown the destructor sends its own notice instead.
    if (!IsBeingDestroyed())
        NotifyUsers(kOnDidModifyAnimatorController);
}

// An existing constant is returned as is and reserve is ignored. A failed reservation leaves
// m_Controller null, so a later call can try again.
AnimatorControllerConstant* AnimatorController::EnsureControllerConstant(size_t reserve)
{
    if (m_Controller != nullptr)
        return m_Controller;
    if (reserve > 0 && !m_Allocator.Reserve(reserve))
        return nullptr;
    m_Controller = tavrin::animation::CreateControllerConstant(m_Allocator);
    return m_Controller;
}

void AnimatorController::ClearBindings()
{
    DestroyAnimationSetBindings(m_AnimationSetBindings, m_BindingAllocator);
    // Null marks the cache as empty, which triggers the next build and prevents a second destroy.
    m_AnimationSetBindings = nullptr;
}

void AnimatorController::DropControllerConstant()
{
    // Bindings were built from the constant, so they go before the allocator reset releases its
    // memory.
    ClearBindings();
    m_Controller = nullptr;
    m_ControllerSize = 0;
    m_TOS.clear();
    m_Allocator.Reset();
}

void AnimatorController::ValidateAfterRead(bool failed, const char* reason)
{
    std::string why = reason != nullptr ? reason : "its stored data is corrupt or larger than the stream";
    // The order matters: after a failed read the constant is not walked at all, and a null one
    // counts as corrupt even if the read succeeded.
    if (!failed && m_Controller != nullptr &&
        tavrin::animation::ValidateControllerConstant(*m_Controller, UInt32(m_AnimationClips.size()), why))
        return;
    ErrorStringObject(FormatString("AnimatorController '%s' is corrupt: %s", GetName(), why.c_str()).c_str(), this);
    DropControllerConstant();
}

void InstallAnimatorControllerServices()
{
    SetAnimatorConstantServices(&ctrlasset::gServices);
}

void UninstallAnimatorControllerServices()
{
    // Leaves the registration alone if another service object has since replaced this one.
    if (&GetAnimatorConstantServices() == &ctrlasset::gServices)
        SetAnimatorConstantServices(nullptr);
}
