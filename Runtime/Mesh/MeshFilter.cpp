/*
 * Passes a stored mesh reference on to the renderer that sits on the same game object. Loading and
 * added components go through AssignMeshToRenderer, which skips a renderer that already holds the
 * reference, while SetSharedMesh stores first and then pushes without comparing.
 */
#include "Runtime/Mesh/MeshFilter.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshRenderer.h"
#include "Runtime/Scene/UnloadUnusedAssets.h"
#include "Runtime/Serialize/TypeNameRegistry.h"

namespace
{
// The message carries no parameter, so the filter looks the renderer up again; this covers a
// renderer added after the filter.
void MeshFilterOnDidAddComponent(Object& receiver, int, MessageData&)
{
    static_cast<MeshFilter&>(receiver).AssignMeshToRenderer();
}

// Null without a game object or without a renderer of that exact class, so callers have to check.
MeshRenderer* MeshFilterRendererOf(const MeshFilter& filter)
{
    GameObject* go = filter.GetGameObjectOrNull();
    if (go == nullptr)
        return nullptr;
    return static_cast<MeshRenderer*>(go->QueryComponentExactClassID(kMeshRendererClassID));
}

// Works by instance ID, without resolving the mesh. A reference field added to the class needs a
// line here too.
void MeshFilterMarkDependencies(Object& object, GenericSlowGarbageCollector& collector)
{
    MeshFilter& filter = static_cast<MeshFilter&>(object);
    MarkObjectByID(filter.GetGameObjectInstanceID(), collector);
    MarkObjectByID(filter.GetSharedMesh().GetInstanceID(), collector);
}
} // namespace

MeshFilter::MeshFilter(MemLabelId label, int mode) : Component(label, mode) {}

MeshFilter::~MeshFilter() = default;

void MeshFilter::InitializeClass()
{
    RegisterRenamedField("MeshFilter", "m_LodMesh", "m_Mesh");
    RegisterEquivalentTypeName("PPtr<LodMesh>", "PPtr<Mesh>");
    RegisterMessageHandler(kClassID, kOnDidAddComponent, &MeshFilterOnDidAddComponent, kMessageParameterNone);
    SetUnloadMarkDependenciesFunction(kClassID, &MeshFilterMarkDependencies);
}

void MeshFilter::CleanupClass() { SetUnloadMarkDependenciesFunction(kClassID, nullptr); }

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", 0x800);
}

IMPLEMENT_OBJECT_CLASS(MeshFilter)

void MeshFilter::PostLoad(int mode)
{
    Component::PostLoad(mode);
    AssignMeshToRenderer();
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    if (MeshRenderer* renderer = MeshFilterRendererOf(*this))
        renderer->SetSharedMesh(m_Mesh);
}

void MeshFilter::SetSharedMesh(Mesh* mesh) { SetSharedMesh(PPtr<Mesh>(mesh)); }

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* instance = Mesh::InstanceForOwner(m_Mesh.Dereference(), *this);
    // If InstanceForOwner returns the stored mesh, nothing is assigned and the renderer is left
    // alone.
    if (PPtr<Mesh>(instance) != m_Mesh)
        SetSharedMesh(instance);
    return instance;
}

void MeshFilter::AssignMeshToRenderer()
{
    MeshRenderer* renderer = MeshFilterRendererOf(*this);
    // This runs for each added component, so the comparison spares the renderer an update when
    // nothing changed.
    if (renderer != nullptr && renderer->GetSharedMeshReference() != m_Mesh)
        renderer->SetSharedMesh(m_Mesh);
}
