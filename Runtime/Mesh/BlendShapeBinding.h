#pragma once
// The curve binding of blend-shape weights: curves named "blendShape."
// followed by a channel name animate that channel's weight on a
// SkinnedMeshRenderer (class 137, custom binding type 20). The attribute
// word is the CRC-32 of the channel name; the bound value is the channel
// index in the renderer's mesh. Stateless; one instance lives from the
// renderer class's initialisation to its clean-up. Main thread only.
#include "Runtime/Scene/AnimationBinding.h"

class BlendshapePropertyBinding final : public IAnimationBinding
{
public:
    // The renderer's weight of the bound channel (0 when it is out of range).
    float GetFloatValue(const BoundProperty& bind) const override;
    // Out of range: the renderer's out-of-bounds error, nothing changes.
    void SetFloatValue(const BoundProperty& bind, float value) const override;
    void SetPPtrValue(const BoundProperty&, SInt32) const override {}
    SInt32 GetPPtrValue(const BoundProperty&) const override { return 0; }
    // Float curves whose attribute begins with "blendShape." (case-sensitive).
    bool GenerateBinding(const EngineString& attribute, bool pptrCurve, GenericBinding& outputBinding) const override;
    // The channel whose name hash is the attribute word: kAnimationValueFloat
    // with bound.value its index; unbound without mesh or channel.
    int GetValueTypeID(Object& target, const GenericBinding& binding, BoundProperty& bound) const override;
    // "m_BlendShapeWeights.Array.data[i]" -> "blendShape." + channel i's name; else empty.
    EngineString SerializedPropertyPathToCurveAttribute(Object& target, const char* propertyPath) const override;
    // -> "m_BlendShapeWeights.Array.data[" index "]".
    EngineString CurveAttributeToSerializedPath(const BoundProperty& bound) const override;
};

// The SkinnedMeshRenderer class's initialisation / clean-up: make and
// register the binding / unregister and free it.
void InitializeBlendShapeAnimationBinding();
void CleanupBlendShapeAnimationBinding();
// The live binding (null outside the two calls above).
BlendshapePropertyBinding* GetBlendShapeAnimationBinding();
