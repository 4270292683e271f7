#pragma once
// The animation binding of script components: the one animatable property
// of a MonoBehaviour is its enabled flag ("m_Enabled"). The interface and
// its records are the scene's (AnimationBinding.h).
#include "Runtime/Scene/AnimationBinding.h"

// Script components: "m_Enabled" as 1.0 / 0.0.
class MonoBehaviourPropertyBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundProperty& bind) const override;
    // Enabled when |value| > 0.001.
    void SetFloatValue(const BoundProperty& bind, float value) const override;
    void SetPPtrValue(const BoundProperty&, SInt32) const override {}
    SInt32 GetPPtrValue(const BoundProperty&) const override { return 0; }
    // Only "m_Enabled" on a float curve.
    bool GenerateBinding(const EngineString& attribute, bool pptrCurve, GenericBinding& outputBinding) const override;
    // The pseudo class ID of bool, for any target.
    int GetValueTypeID(Object&, const GenericBinding&, BoundProperty&) const override { return kAnimationValueBool; }
};

// MonoBehaviour's class initialisation / clean-up: make and register the
// binding for class 114 under type 24 / unregister and free it.
void InitializeMonoBehaviourAnimationBinding();
void CleanupMonoBehaviourAnimationBinding();
// The registered binding (null outside the two calls above).
MonoBehaviourPropertyBinding* GetMonoBehaviourAnimationBinding();
