#pragma once
// MeshFilter (class 33, base Component): names the mesh a game object shows.
// It holds one reference to a Mesh and never a resolved pointer; it hands the
// reference to the MeshRenderer (class 23) of its game object when the
// reference changes, when it is loaded and whenever a component is added to
// the game object. It does not draw and does not listen to the mesh (the
// renderer does). Main thread only.
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/BaseClasses/PPtr.h"

class Mesh;

class MeshFilter : public Component
{
    DECLARE_OBJECT_CLASS(MeshFilter, Component, kMeshFilterClassID)
public:
    MeshFilter(MemLabelId label, int mode);
    ~MeshFilter() override;

    // "OnDidAddComponent", the old files' "m_LodMesh" / "PPtr<LodMesh>" names
    // and the unused-asset shortcut (its game object and mesh).
    static void InitializeClass();
    static void CleanupClass();
    // Component's, then AssignMeshToRenderer.
    void PostLoad(int mode) override;

    // "m_Mesh" (PPtr<Mesh>, flags 0x800) after the Component fields.
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // The reference as stored (0 = none).
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stores it, then hands it to the game object's MeshRenderer (exact class 23).
    void SetSharedMesh(PPtr<Mesh> mesh);
    // The same with the mesh's instance ID (0 for null).
    void SetSharedMesh(Mesh* mesh);
    // The mesh scripts may change: Mesh::InstanceForOwner of the stored mesh
    // with this filter as owner; a different result becomes the shared mesh.
    Mesh* GetInstantiatedMesh();
    // Hands the reference to the game object's MeshRenderer when that holds another.
    void AssignMeshToRenderer();

private:
    PPtr<Mesh> m_Mesh;
};
