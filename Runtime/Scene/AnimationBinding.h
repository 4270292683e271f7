#pragma once
// Custom curve bindings of the generic animation binding cache: the
// interface a module implements to let curves animate something that is not
// a plain float or bool field (blend-shape weights, renderer materials,
// sprites, script enable flags), its two records and the cache's
// registration hook. The animation module owns the cache; until it is
// built nothing registers (the hook is null) and the modules keep their
// bindings alive on their own. Main thread only.
#include <cstdint>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;
class IAnimationBinding;

// One curve as clips and controllers list it. For a custom binding,
// attribute is the word its ParseAttribute (GenerateBinding) produced.
struct GenericBinding
{
    UInt32 path = 0;       // CRC-32 of the target transform's path
    UInt32 attribute = 0;  // field hash, or the custom binding's word
    SInt32 script = 0;     // MonoScript instance ID for class 114, else 0
    UInt16 classID = 0;
    UInt8 customType = 0;  // 0 plain field; 20-24 a custom binding slot
    UInt8 isPPtrCurve = 0; // 1 for object-reference curves
};

// What a curve resolved to. target is a pointer into targetObject for
// field kinds, or, for custom kinds, the binding's own word (a blend-shape
// channel index, a material slot, a packed shader property); targetObject
// owns the animated value (the game object for kBoundGameObjectActive).
struct BoundProperty
{
    uintptr_t target = 0;
    SInt32 kind = 0;                       // BoundPropertyKind, or 20-24 the custom slot
    const IAnimationBinding* binding = nullptr; // custom kinds only
    Object* targetObject = nullptr;
};

enum BoundPropertyKind
{
    kBoundUnbound = 0,
    kBoundFloat = 5,            // a float field
    kBoundBool = 6,             // a bool, or a UInt8 flagged as boolean
    kBoundGameObjectActive = 7, // the game object's active flag
    kBoundFirstCustom = 20,
    kBoundLastCustom = 24,
};

// PostLoad mode telling an object that animation wrote its fields.
constexpr int kAnimationWriteLoadMode = 16;

// Value kinds answered by GetValueTypeID besides a class ID.
enum
{
    kAnimationBindingUnbound = -1,
    kAnimationValueBool = 100001,
    kAnimationValueFloat = 100002,
};

// A custom curve binding, in slot order. Implementations are stateless; one
// object per kind, made and freed by its module.
class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() {}
    virtual float GetFloatValue(const BoundProperty& bind) const = 0;
    virtual void SetFloatValue(const BoundProperty& bind, float value) const = 0;
    virtual void SetPPtrValue(const BoundProperty& bind, SInt32 instanceID) const = 0;
    virtual SInt32 GetPPtrValue(const BoundProperty& bind) const = 0;
    // True when the attribute text is this binding's; fills the record's attribute word.
    virtual bool GenerateBinding(const EngineString& attribute, bool pptrCurve, GenericBinding& outputBinding) const = 0;
    // Resolves the record on target: the value kind (kAnimationValueFloat,
    // kAnimationValueBool or the expected object's class ID), or
    // kAnimationBindingUnbound; may set bound.value.
    virtual int GetValueTypeID(Object& target, const GenericBinding& binding, BoundProperty& bound) const = 0;
    // Serialized property path of target -> curve attribute; empty when not this binding's.
    virtual EngineString SerializedPropertyPathToCurveAttribute(Object& target, const char* propertyPath) const
    {
        return EngineString();
    }
    // Curve attribute of a bound curve -> serialized property path; empty by default.
    virtual EngineString CurveAttributeToSerializedPath(const BoundProperty& bound) const { return EngineString(); }
};

// The cache's registration of custom bindings by (class ID, custom type);
// null binding unregisters. Installed by the animation module.
typedef void (*RegisterAnimationBindingFunction)(int classID, int customBindingType, IAnimationBinding* binding);
void SetRegisterAnimationBindingFunction(RegisterAnimationBindingFunction function);
RegisterAnimationBindingFunction GetRegisterAnimationBindingFunction();
// Calls the installed function; nothing without one.
void RegisterAnimationBinding(int classID, int customBindingType, IAnimationBinding* binding);
