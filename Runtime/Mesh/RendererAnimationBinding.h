#pragma once
// The two custom animation bindings of every renderer (class 25): material
// references per slot (custom type 21, "m_Materials.Array.data[N]") and
// material property values as this one renderer sees them (custom type 22,
// "material.NAME" for a float, "material.NAME.c" for one colour or vector
// component). Animated properties go into the renderer's custom property
// block, never into the shared material. Both objects are stateless; the
// renderer class makes them at initialisation and frees them at clean-up.
// Main thread only.
#include "Runtime/Scene/AnimationBinding.h"

enum
{
    kRendererMaterialReferenceBinding = 21,
    kRendererMaterialPropertyBinding = 22,
};

// Attribute word of a material property binding: bits 0-27 the name hash
// (after binding the interned index, all ones when none), 28-29 the
// component, 30-31 the kind.
enum RendererMaterialPropertyKind : UInt32
{
    kRendererPropertyVector = 0,
    kRendererPropertyColor = 1,
    kRendererPropertyFloat = 2,
};
constexpr UInt32 kRendererPropertyNameMask = 0x0FFFFFFFu;
inline UInt32 MakeRendererPropertyAttribute(UInt32 nameBits, UInt32 component, UInt32 kind)
{
    return (nameBits & kRendererPropertyNameMask) | ((component & 3u) << 28) | ((kind & 3u) << 30);
}

class RendererAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundProperty&) const override { return 0.0f; }
    void SetFloatValue(const BoundProperty&, float) const override {}
    // Slot below the material count: that slot's material; else nothing.
    void SetPPtrValue(const BoundProperty& bind, SInt32 instanceID) const override;
    SInt32 GetPPtrValue(const BoundProperty& bind) const override;
    // Reference curves on "m_Materials.Array.data[N]" (N not -1).
    bool GenerateBinding(const EngineString& attribute, bool pptrCurve, GenericBinding& outputBinding) const override;
    // The material's class ID; the slot stays the bound value.
    int GetValueTypeID(Object& target, const GenericBinding& binding, BoundProperty& bound) const override;
};

class RendererMaterialAnimationBinding final : public IAnimationBinding
{
public:
    // The property block's value, else the first material having the property, else 0.
    float GetFloatValue(const BoundProperty& bind) const override;
    // Into the property block (made when missing), then rehashed.
    void SetFloatValue(const BoundProperty& bind, float value) const override;
    void SetPPtrValue(const BoundProperty&, SInt32) const override {}
    SInt32 GetPPtrValue(const BoundProperty&) const override { return 0; }
    // Float curves on "material.NAME" or "material.NAME.c" (c one of rgba or xyzw).
    bool GenerateBinding(const EngineString& attribute, bool pptrCurve, GenericBinding& outputBinding) const override;
    // The name hash replaced by the interned index; a float.
    int GetValueTypeID(Object& target, const GenericBinding& binding, BoundProperty& bound) const override;
};

// The renderer class's initialisation / clean-up: make and register both
// bindings for class 25 / unregister and free them.
void InitializeRendererAnimationBindings();
void CleanupRendererAnimationBindings();
RendererAnimationBinding* GetRendererAnimationBinding();
RendererMaterialAnimationBinding* GetRendererMaterialAnimationBinding();
