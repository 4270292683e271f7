#pragma once
// The animation binding of script components: the one animatable property
// of a MonoBehaviour is its enabled flag ("m_Enabled"). The animation module
// is not built yet, so its custom-binding interface and bound-curve record
// are declared here in their smallest form; the module takes them over.
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;

// A curve bound to an object (the animation module's record; only the target is read here).
struct BoundCurve
{
    Object* targetObject = nullptr;
};

// A custom curve binding of the generic animation binding cache, in slot order.
class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() {}
    virtual float GetFloatValue(const BoundCurve& bind) const = 0;
    virtual void SetFloatValue(const BoundCurve& bind, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bind, SInt32 instanceID) const = 0;
    virtual SInt32 GetPPtrValue(const BoundCurve& bind) const = 0;
    // True when the attribute can be bound; the record is filled by bindings that need it.
    virtual bool GenerateBinding(const EngineString& attribute, bool pptrCurve, void* outputBinding) const = 0;
    // The class ID (or pseudo class ID) of the bound value's type.
    virtual int GetValueTypeID() const = 0;
    // Path and attribute name conversions; empty by default.
    virtual EngineString SerializedPropertyPathToCurveAttribute(Object& target, const char* propertyPath) const
    {
        return EngineString();
    }
    virtual EngineString CurveAttributeToSerializedPath(const void* binding) const { return EngineString(); }
};

// Script components: "m_Enabled" as 1.0 / 0.0.
class MonoBehaviourPropertyBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bind) const override;
    // Enabled when |value| > 0.001.
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    void SetPPtrValue(const BoundCurve&, SInt32) const override {}
    SInt32 GetPPtrValue(const BoundCurve&) const override { return 0; }
    // Only "m_Enabled" on a float curve.
    bool GenerateBinding(const EngineString& attribute, bool pptrCurve, void* outputBinding) const override;
    // The pseudo class ID of bool.
    int GetValueTypeID() const override { return 100001; }
};

// The animation module's registration of custom bindings by (class ID,
// binding type); null while there is no animation module.
typedef void (*RegisterAnimationBindingFunction)(int classID, int customBindingType, IAnimationBinding* binding);
void SetRegisterAnimationBindingFunction(RegisterAnimationBindingFunction function);

// MonoBehaviour's class initialisation / clean-up: make and register the
// binding for class 114 under type 24 / unregister and free it.
void InitializeMonoBehaviourAnimationBinding();
void CleanupMonoBehaviourAnimationBinding();
// The registered binding (null outside the two calls above).
MonoBehaviourPropertyBinding* GetMonoBehaviourAnimationBinding();
