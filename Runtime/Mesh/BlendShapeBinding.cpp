/*
 * Links animation curves to the blend-shape weights of a skinned renderer. GenerateBinding reduces
 * a curve's attribute to a hash of the channel name, GetValueTypeID looks that hash up in the
 * target's mesh and stores the channel index, and the float getter and setter then work from that
 * index alone. Two further methods translate between serialized weight paths and curve attributes.
 * One shared binding object is registered at initialisation and has to leave the registry before
 * it is freed.
 */
#include "Runtime/Mesh/BlendShapeBinding.h"
#include <cstdlib>
#include <cstring>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/SkinnedMeshRenderer.h"

namespace blendshapebinding
{
constexpr int kBlendShapeBindingType = 20;
constexpr char kAttributePrefix[] = "blendShape.";
constexpr char kWeightPathPrefix[] = "m_BlendShapeWeights.Array.data[";

BlendshapePropertyBinding* g_Binding = nullptr;

// The class test is what makes the static_cast valid, and it accepts derived classes too. Callers
// turn the null result into a weight of 0, no write, an unbound result or an empty string.
SkinnedMeshRenderer* TargetRenderer(Object* target)
{
    if (target == nullptr || !IsDerivedFromClassID(target->GetClassID(), SkinnedMeshRenderer::kClassID))
        return nullptr;
    return static_cast<SkinnedMeshRenderer*>(target);
}
} // namespace blendshapebinding

float BlendshapePropertyBinding::GetFloatValue(const BoundProperty& bind) const
{
    SkinnedMeshRenderer* renderer = blendshapebinding::TargetRenderer(bind.targetObject);
    return renderer != nullptr ? renderer->GetBlendShapeWeight(int(bind.target)) : 0.0f;
}

void BlendshapePropertyBinding::SetFloatValue(const BoundProperty& bind, float value) const
{
    if (SkinnedMeshRenderer* renderer = blendshapebinding::TargetRenderer(bind.targetObject))
        renderer->SetBlendShapeWeight(int(bind.target), value);
}

bool BlendshapePropertyBinding::GenerateBinding(const EngineString& attribute, bool pptrCurve,
                                                GenericBinding& outputBinding) const
{
    // sizeof counts the terminating zero, hence the minus one: the prefix is 11 characters, and
    // "blendShape.Smile" is hashed as "Smile". An attribute shorter than the prefix compares
    // unequal and is refused.
    const size_t prefixLength = sizeof(blendshapebinding::kAttributePrefix) - 1;
    if (pptrCurve || attribute.compare(0, prefixLength, blendshapebinding::kAttributePrefix) != 0)
        return false;
    const char* name = attribute.c_str() + prefixLength;
    outputBinding.attribute = CRC32Final(ComputeCRC32(CRC32Init, name, attribute.size() - prefixLength));
    return true;
}

int BlendshapePropertyBinding::GetValueTypeID(Object& target, const GenericBinding& binding, BoundProperty& bound) const
{
    SkinnedMeshRenderer* renderer = blendshapebinding::TargetRenderer(&target);
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    if (mesh == nullptr)
        return kAnimationBindingUnbound;
    // Matching is by hash alone, so nameHash must be computed from the name just as
    // GenerateBinding does it. If two channels share a hash, the first one wins; without a match,
    // bound is left untouched.
    const std::vector<MeshBlendShapeChannel>& channels = mesh->GetBlendShapeData().channels;
    for (size_t i = 0; i < channels.size(); ++i)
    {
        if (channels[i].nameHash != binding.attribute)
            continue;
        bound.target = UInt32(i);
        return kAnimationValueFloat;
    }
    return kAnimationBindingUnbound;
}

EngineString BlendshapePropertyBinding::SerializedPropertyPathToCurveAttribute(Object& target,
                                                                             const char* propertyPath) const
{
    const size_t prefixLength = sizeof(blendshapebinding::kWeightPathPrefix) - 1;
    if (propertyPath == nullptr || std::strncmp(propertyPath, blendshapebinding::kWeightPathPrefix, prefixLength) != 0)
        return EngineString();
    // Decimal digits up to the first non-digit; a number too large for an int is no channel.
    const long index = std::strtol(propertyPath + prefixLength, nullptr, 10);
    SkinnedMeshRenderer* renderer = blendshapebinding::TargetRenderer(&target);
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    // The range check comes before the index is used as a subscript. With three channels,
    // "data[2]" gives the last channel's name and "data[3]" an empty string.
    if (mesh == nullptr || index < 0 || index >= long(mesh->GetBlendShapeChannelCount()))
        return EngineString();
    return EngineString(blendshapebinding::kAttributePrefix) + mesh->GetBlendShapeData().channels[size_t(index)].name;
}

EngineString BlendshapePropertyBinding::CurveAttributeToSerializedPath(const BoundProperty& bound) const
{
    // Needs no mesh, only the bound index: 4 becomes "m_BlendShapeWeights.Array.data[4]".
    return EngineString(blendshapebinding::kWeightPathPrefix) + std::to_string(bound.target) + "]";
}

void InitializeBlendShapeAnimationBinding()
{
    // A repeated call keeps the existing object and registers it again, so none is leaked.
    if (blendshapebinding::g_Binding == nullptr)
        blendshapebinding::g_Binding = new BlendshapePropertyBinding();
    RegisterAnimationBinding(SkinnedMeshRenderer::kClassID, blendshapebinding::kBlendShapeBindingType,
                             blendshapebinding::g_Binding);
}

void CleanupBlendShapeAnimationBinding()
{
    // Unregistering comes first, so the registry does not keep a pointer to freed memory.
    // Resetting the pointer afterwards makes a second clean-up harmless and lets initialisation
    // create a new object.
    if (blendshapebinding::g_Binding != nullptr)
        RegisterAnimationBinding(SkinnedMeshRenderer::kClassID, blendshapebinding::kBlendShapeBindingType, nullptr);
    delete blendshapebinding::g_Binding;
    blendshapebinding::g_Binding = nullptr;
}

BlendshapePropertyBinding* GetBlendShapeAnimationBinding()
{
    return blendshapebinding::g_Binding;
}
