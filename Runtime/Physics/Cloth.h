#pragma once
// Cloth (class 183, abstract): the common base of the cloth components. It
// owns one layer cloth, the vertex, normal and index buffers the layer
// writes after every step, the shared simulation settings with their
// validation, the random wind-like acceleration of every fixed step, and
// pausing (the cloth rests while the component is disabled or its renderer
// is invisible). Main thread, except the skinned write-back.
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Math/Vector4f.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/BehaviourManager.h"

namespace physics3d
{
class Cloth;
class ClothMesh;
class Scene;
struct ClothDesc;
}  // namespace physics3d
class Mesh;

// Exported for the physics classes' registration.
void RegisterClothClass();

// The wake counter of a resumed or changed cloth (bit pattern 0x3ECCCCCC).
constexpr float kClothWakeCounter = 0.39999998f;

// The cloth random generator: one xorshift-128 state shared by all cloths.
namespace ClothRandom
{
// (1, 0x6C078966, 0x714ACB3F, 0xDBFFE6DC): at start and after each level load.
void Reset();
// One step; the low 23 bits of w times 2^-23, in [0, 1).
float Next();
// Registers Reset with the after-level-load callbacks (once).
void InstallLevelLoadReset();
}  // namespace ClothRandom

// The validated setters' clamps: each logs its message (no context object)
// and answers the clamped value.
float ClothRequirePositive(float value);     // <= 0: "value must be greater than 0", 0
float ClothRequireNonNegative(float value);  // < 0: "value must be greater than or equal to 0", 0
float ClothRequireAtMostOne(float value);    // > 1: "value must be smaller than or equal to 1", 1
// The Mesh an object is, or null.
Mesh* ClothMeshOf(Object* object);

namespace Velmo
{
class Cloth : public Behaviour
{
    DECLARE_OBJECT_CLASS(Cloth, Behaviour, kClothClassID)
public:
    Cloth(MemLabelId label, int mode);
    ~Cloth() override;  // releases the cloth

    // The random generator's start words, and its reset after level loads.
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void PostLoad(int mode) override;
    void Deactivate(int deactivationMode) override;  // Cleanup
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Slots in this order.
    virtual void UpdateTornMesh();
    virtual void Suspend();
    virtual void Resume();
    virtual void Create() = 0;
    virtual void Cleanup();

    // Validated setters: clamp with a logged error, store, raise the
    // settings-changed flag when the value differs, forward to a live cloth.
    void SetThickness(float value);
    void SetBendingStiffness(float value);
    void SetStretchingStiffness(float value);
    void SetDamping(float value);
    void SetUseGravity(bool value);
    void SetSelfCollision(bool value);
    void SetExternalAcceleration(const Vector3f& value);
    void SetRandomAcceleration(const Vector3f& value);
    float GetThickness() const { return m_Thickness; }
    float GetBendingStiffness() const { return m_BendingStiffness; }
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    float GetDamping() const { return m_Damping; }
    bool GetUseGravity() const { return m_UseGravity; }
    bool GetSelfCollision() const { return m_SelfCollision; }
    Vector3f GetExternalAcceleration() const { return m_ExternalAcceleration; }
    Vector3f GetRandomAcceleration() const { return m_RandomAcceleration; }

    // +1 / -1 on the suspend count; with a cloth: non-zero suspends, zero resumes.
    void ChangeSuspendCount(bool add);
    void SetPaused(bool paused) { ChangeSuspendCount(paused); }
    int GetSuspendCount() const { return m_SuspendCount; }
    bool IsSuspended() const { return m_RestedBySuspension; }

    physics3d::Cloth* GetCloth() const { return m_Cloth; }
    physics3d::Scene* GetClothScene() const { return m_ClothScene; }

    // Buffers and counters the renderer and the skinned cloth read.
    UInt32 GetNumVertices() const { return m_NumVertices; }       // known
    UInt32 GetNumCurrentVertices() const { return m_NumCurrentVertices; }
    UInt32 GetNumVerticesFromTearing() const { return m_NumVerticesFromTearing; }
    UInt32 GetNumIndices() const { return m_NumIndices; }
    UInt32 GetNumRenderIndices() const;
    UInt32 GetNumRenderVertices() const;
    bool HasRenderMap() const { return !m_RenderToSimMap.empty(); }
    // The vertices the last step wrote (the layer's counter); the renderer
    // zeroes it once it has taken them, so 0 means nothing new.
    UInt32 GetNewVertexCount() const { return m_NumCurrentVertices; }
    void ClearNewVertexCount() { m_NumCurrentVertices = 0; }

    const dynamic_array<Vector3f>& GetRenderPositions() const;
    const dynamic_array<Vector3f>& GetRenderNormals() const;
    const dynamic_array<UInt16>& GetRenderIndices() const;
    dynamic_array<Vector3f>& GetSimPositions() { return m_Positions; }
    dynamic_array<Vector3f>& GetSimNormals() { return m_Normals; }
    const dynamic_array<UInt16>& GetSimIndices() const { return m_Indices; }
    const dynamic_array<UInt16>& GetParentIndices() const { return m_ParentIndices; }
    const dynamic_array<UInt16>& GetRenderToSimMap() const { return m_RenderToSimMap; }
    dynamic_array<Vector2f>& GetUV0() { return m_UV0; }
    dynamic_array<Vector2f>& GetUV1() { return m_UV1; }
    dynamic_array<ColorRGBA32>& GetColors() { return m_Colors; }
    dynamic_array<Vector4f>& GetTangents() { return m_Tangents; }

    // Serialized, in stream order.
    float m_BendingStiffness;
    float m_StretchingStiffness;
    float m_Damping;
    float m_Thickness;
    bool m_UseGravity;
    bool m_SelfCollision;
    Vector3f m_ExternalAcceleration;
    Vector3f m_RandomAcceleration;

protected:
    // Fills the buffers from the source mesh (see Cloth.cpp); false on a
    // failed extraction.
    bool SetupMeshData(bool worldSpace, bool singleBuffer, int tearMultiplier);
    void FillMeshDataDesc(physics3d::ClothDesc& desc);
    // Null and "Failed cooking cloth" on failure.
    physics3d::ClothMesh* CookClothMesh(bool tearable);
    // False when cooking failed (the descriptor is then unusable).
    bool FillClothDesc(physics3d::ClothDesc& desc, bool tearable);
    // Wakes after a settings change unless rested by suspension.
    void ApplyExternalAcceleration(const Vector3f& acceleration);
    Vector3f DrawAcceleration() const;

    NamedPPtr<"PPtr<Mesh>"> m_SourceMesh;
    NamedPPtr<"PPtr<Mesh>"> m_MeshInUse;
    // The source mesh, or null when it does not resolve to a Mesh.
    Mesh* GetSourceMesh() const;
    // Called when the enable switch's suspension is taken (false) or released (true).
    virtual void EnabledChanged(bool /*enabled*/) {}
    physics3d::Cloth* m_Cloth = nullptr;
    // The cooked mesh of m_Cloth: a scene released under the cloth leaves it to us.
    physics3d::ClothMesh* m_ClothMesh = nullptr;
    physics3d::Scene* m_ClothScene = nullptr;
    int m_SuspendCount = 0;
    bool m_RestedBySuspension = false;
    bool m_SettingsChanged = false;

    UInt32 m_NumVertices = 0;             // known simulation vertices
    UInt32 m_NumCurrentVertices = 0;      // written by the layer
    UInt32 m_NumVerticesFromTearing = 0;
    UInt32 m_NumIndices = 0;              // known
    UInt32 m_NumCurrentIndices = 0;       // written by the layer
    UInt32 m_NumRenderIndices = 0;
    UInt32 m_NumCurrentParentIndices = 0; // written by the layer
    UInt32 m_NumRenderVertices = 0;

    dynamic_array<Vector3f> m_Positions;
    dynamic_array<Vector3f> m_Normals;
    dynamic_array<UInt16> m_Indices;
    dynamic_array<Vector3f> m_RenderPositions;
    dynamic_array<Vector3f> m_RenderNormals;
    dynamic_array<UInt16> m_RenderIndices;
    dynamic_array<Vector4f> m_Tangents;
    dynamic_array<Vector2f> m_UV0;
    dynamic_array<Vector2f> m_UV1;
    dynamic_array<ColorRGBA32> m_Colors;
    dynamic_array<UInt16> m_ParentIndices;
    dynamic_array<UInt16> m_RenderToSimMap;

    BehaviourListNode m_FixedUpdateNode;

    // Behaviour's SetEnabled is final: the lists' joins and leaves tell a
    // switch change, and this holds the one suspension a disabled switch
    // adds. Returns +1 when it was just released (enabled), -1 when just
    // taken (disabled), else 0.
    int SyncEnabledSuspension();
    bool m_DisabledSuspension = false;
};
}  // namespace Velmo

template<class TransferFunction>
void Velmo::Cloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BendingStiffness, "m_BendingStiffness");
    transfer.Transfer(m_StretchingStiffness, "m_StretchingStiffness");
    transfer.Transfer(m_Damping, "m_Damping");
    transfer.Transfer(m_Thickness, "m_Thickness");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_SelfCollision, "m_SelfCollision");
    transfer.Align();
    transfer.Transfer(m_ExternalAcceleration, "m_ExternalAcceleration");
    transfer.Transfer(m_RandomAcceleration, "m_RandomAcceleration");
}
