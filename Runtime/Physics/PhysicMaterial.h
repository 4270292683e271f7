#pragma once
// PhysicMaterial (class 134): the surface of colliders: frictions,
// bounciness, the combine modes (0 average, 1 minimum, 2 product, 3 maximum;
// of two, the larger wins) and an optional anisotropic second friction. Each
// owns one kit material of the physics scene; colliders put its index into
// their shapes. The physics manager's default material is also copied into
// kit material 0. Main thread.
#include "Platform/Physics3D/Physics3D.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Math/Vector3f.h"

class PhysicMaterial : public NamedObject
{
    DECLARE_OBJECT_CLASS(PhysicMaterial, NamedObject, kPhysicMaterialClassID)
public:
    static constexpr UInt32 kLocalValueFlags = 2048;
    // The kit material flag of anisotropic friction.
    static constexpr UInt32 kAnisotropicFlag = 1;
    static constexpr float kMinAnisotropyLength = 0.1f;

    // The renamed field "bouncyness".
    static void InitializeClass();
    static void CleanupClass() {}

    PhysicMaterial(MemLabelId label, int mode);
    ~PhysicMaterial() override;

    // Frictions 0.4, bounciness 0, combine modes 0, no second friction.
    void Reset() override;
    // The fields into the kit material (made on first call); the default
    // material also into kit material 0. Without SDK nothing.
    void PostLoad(int mode) override;

    // The description PostLoad gives the kit (bounciness clamped to 0..1).
    physics3d::MaterialDesc MakeKitDesc() const;
    // Kit material index into kit material 0 of the physics scene.
    void CopyToDefaultMaterial();
    // Releases the kit material; true.
    bool ReleaseKitMaterial();

    // Setters store, then update the kit material.
    void SetDynamicFriction(float value);
    void SetStaticFriction(float value);
    void SetBounciness(float value);
    void SetDynamicFriction2(float value);
    void SetStaticFriction2(float value);
    void SetFrictionCombine(int mode);
    void SetBounceCombine(int mode);
    void SetFrictionDirection2(const Vector3f& direction);
    float GetDynamicFriction() const { return m_DynamicFriction; }
    float GetStaticFriction() const { return m_StaticFriction; }
    float GetBounciness() const { return m_Bounciness; }
    float GetDynamicFriction2() const { return m_DynamicFriction2; }
    float GetStaticFriction2() const { return m_StaticFriction2; }
    int GetFrictionCombine() const { return m_FrictionCombine; }
    int GetBounceCombine() const { return m_BounceCombine; }
    Vector3f GetFrictionDirection2() const { return m_FrictionDirection2; }

    // -1 until a kit material exists (0 after a failed re-creation).
    int GetMaterialIndex() const { return m_MaterialIndex; }
    bool HasKitMaterial() const { return m_HasKitMaterial; }
    // The manager's rebuild replaces both directly.
    void SetKitMaterial(int index, bool exists)
    {
        m_MaterialIndex = index;
        m_HasKitMaterial = exists;
    }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    void UpdateAnisotropy();
    // The field first, then the kit material.
    template<class T>
    void StoreAndApply(T& field, const T& value)
    {
        field = value;
        PostLoad(0);
    }

    Vector3f m_FrictionDirection2;
    int m_FrictionCombine;
    int m_BounceCombine;
    float m_DynamicFriction;
    float m_StaticFriction;
    float m_Bounciness;
    float m_DynamicFriction2;
    float m_StaticFriction2;
    int m_MaterialIndex = -1;
    bool m_HasKitMaterial = false;
};

template<class TransferFunction>
void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DynamicFriction, "dynamicFriction", kLocalValueFlags);
    transfer.Transfer(m_StaticFriction, "staticFriction", kLocalValueFlags);
    transfer.Transfer(m_Bounciness, "bounciness", kLocalValueFlags);
    transfer.Transfer(m_FrictionCombine, "frictionCombine");
    transfer.Transfer(m_BounceCombine, "bounceCombine");
    transfer.Transfer(m_FrictionDirection2, "frictionDirection2");
    transfer.Transfer(m_DynamicFriction2, "dynamicFriction2");
    transfer.Transfer(m_StaticFriction2, "staticFriction2");
}
