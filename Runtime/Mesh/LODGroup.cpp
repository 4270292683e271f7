/*
 * Keeps a group of renderers tied to its levels of detail. Registration first obtains an entry in
 * the global manager, then stamps the resulting index and a level mask into the scene node of each
 * listed renderer; unregistration undoes this in reverse. m_ManagerIndex carries the state: -1 is
 * unregistered, 0 is registered but disabled, and a higher value is a live manager entry. Code
 * that changes levels or the enabled flag unregisters, changes, then registers again, while
 * transform messages only refresh the manager's entry.
 */
#include "Runtime/Mesh/LODGroup.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Mesh/IRendererScene.h"
#include "Runtime/Mesh/LODGroupManager.h"
#include "Runtime/Mesh/Renderer.h"
#include "Runtime/Scene/Transform.h"

IMPLEMENT_OBJECT_CLASS(LODGroup)

namespace lodgroup
{
void OnTransformChangedMessage(Object& receiver, int, MessageData& data)
{
    static_cast<LODGroup&>(receiver).OnTransformChanged(data.GetInt());
}

// Null while the renderer is out of the scene. Look the node up afresh each time, since the scene
// may move nodes and change handles.
SceneNode* NodeOf(Renderer& renderer)
{
    return renderer.IsInScene() ? &GetRendererScene().GetNode(renderer.GetSceneHandle()) : nullptr;
}

// Null without a game object; the callers then fall back to the unscaled, untransformed values.
Transform* TransformOf(const Component& component)
{
    GameObject* go = component.GetGameObjectOrNull();
    return go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
}
} // namespace lodgroup

LODGroup::LODGroup(MemLabelId label, int mode) : Component(label, mode) {}

LODGroup::~LODGroup()
{
    Unregister();
}

void LODGroup::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &lodgroup::OnTransformChangedMessage, kMessageParameterInt);
    CreateLODGroupManager();
}

// From here on GetLODGroupManager returns null, which is why the methods below test it before use.
void LODGroup::CleanupClass()
{
    DestroyLODGroupManager();
}

void LODGroup::PostLoad(int mode)
{
    Component::PostLoad(mode);
    Unregister();
    GameObject* go = GetGameObjectOrNull();
    if (go != nullptr && go->IsActive())
        Register();
    // Registered once more, as the loaded state may have changed its levels.
    if (m_ManagerIndex != -1)
    {
        Unregister();
        Register();
    }
}

// SetLODs runs this too, so a list of ten levels is cut to its first eight either way.
void LODGroup::CheckConsistency()
{
    Component::CheckConsistency();
    if (m_LODs.size() > size_t(kMaximumLODLevels))
        m_LODs.resize(kMaximumLODLevels);
}

void LODGroup::Reset()
{
    Component::Reset();
    m_ScreenRelativeTransitionHeight = 0.0f;
    m_LocalReferencePoint = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = 1.0f;
    m_LODs.clear();
}

void LODGroup::ContextualReset()
{
    Component::ContextualReset();
    for (float height : {0.6f, 0.3f, 0.1f})
    {
        LOD lod;
        lod.screenRelativeHeight = height;
        m_LODs.push_back(lod);
    }
}

void LODGroup::Deactivate(int deactivationMode)
{
    Component::Deactivate(deactivationMode);
    Unregister();
}

Vector3f LODGroup::GetWorldReferencePoint() const
{
    Transform* transform = lodgroup::TransformOf(*this);
    return transform != nullptr ? transform->TransformPoint(m_LocalReferencePoint) : m_LocalReferencePoint;
}

// With m_Size 1 and a lossy scale of (2, -3, 1) the result is 3: a mirrored axis counts by its
// magnitude.
float LODGroup::GetWorldSize() const
{
    Transform* transform = lodgroup::TransformOf(*this);
    if (transform == nullptr)
        return m_Size;
    const Vector3f scale = transform->GetLossyScale();
    return m_Size * std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
}

// The index must be settled before RegisterRenderers, which copies it into the scene nodes.
// AddLODGroup sets it through SetManagerIndex.
void LODGroup::Register()
{
    LODGroupManager* manager = GetLODGroupManager();
    if (m_Enabled && manager != nullptr)
        manager->AddLODGroup(*this, GetWorldReferencePoint(), GetWorldSize());
    else
        m_ManagerIndex = 0;
    RegisterRenderers();
}

void LODGroup::Unregister()
{
    if (m_ManagerIndex == -1)
        return;
    // Renderers go first: RemoveLODGroup sets the index to -1, and SetManagerIndex would write
    // that into the nodes of renderers still registered.
    ClearRenderers();
    LODGroupManager* manager = GetLODGroupManager();
    if (m_ManagerIndex != 0 && manager != nullptr)
        manager->RemoveLODGroup(*this);
    m_ManagerIndex = -1;
}

void LODGroup::RegisterRenderers()
{
    for (size_t level = 0; level < m_LODs.size(); ++level)
    {
        // A shift by 32 or more is undefined, so such levels get no bit.
        const UInt32 bit = level < 32 ? 1u << level : 0u;
        for (const LODRenderer& entry : m_LODs[level].renderers)
        {
            Renderer* renderer = entry.renderer;
            if (renderer == nullptr)
                continue;
            // The group pointer decides between three cases: no owner yet, so this group claims
            // the renderer; another owner, which keeps it and a warning is logged; or this group,
            // which met it in an earlier entry. A renderer listed in levels 0 and 1 thus enters
            // m_RegisteredRenderers once and ends with mask 3.
            LODGroup* owner = renderer->GetLODGroup();
            if (owner == nullptr)
            {
                renderer->SetLODGroup(this);
                if (SceneNode* node = lodgroup::NodeOf(*renderer))
                {
                    node->lodGroupIndex = m_ManagerIndex;
                    node->lodMask = bit;
                }
                m_RegisteredRenderers.push_back(renderer);
            }
            else if (owner != this)
            {
                char message[512];
                std::snprintf(message, sizeof(message),
                              "Renderer '%s' is registered with more than one LODGroup ('%s' and '%s').",
                              renderer->GetName(), GetName(), owner->GetName());
                VELMO_REPORT(message, kLogModeWarning, renderer);
            }
            else if (SceneNode* node = lodgroup::NodeOf(*renderer))
                node->lodMask |= bit;
        }
    }
}

// Nodes go back to index 0 and mask 0, as for a renderer without a group.
void LODGroup::ClearRenderers()
{
    for (Renderer* renderer : m_RegisteredRenderers)
    {
        renderer->SetLODGroup(nullptr);
        if (SceneNode* node = lodgroup::NodeOf(*renderer))
        {
            node->lodGroupIndex = 0;
            node->lodMask = 0;
        }
    }
    m_RegisteredRenderers.clear();
}

// Also called when the manager moves this group's entry into another slot; the nodes must follow
// or they would read another group's mask.
void LODGroup::SetManagerIndex(int index)
{
    m_ManagerIndex = index;
    for (Renderer* renderer : m_RegisteredRenderers)
        if (SceneNode* node = lodgroup::NodeOf(*renderer))
            node->lodGroupIndex = index;
}

// Order is not kept. One match is enough, as RegisterRenderers adds a renderer once.
void LODGroup::RemoveRenderer(Renderer& renderer)
{
    for (size_t i = 0; i < m_RegisteredRenderers.size(); ++i)
    {
        if (m_RegisteredRenderers[i] != &renderer)
            continue;
        m_RegisteredRenderers[i] = m_RegisteredRenderers.back();
        m_RegisteredRenderers.pop_back();
        return;
    }
}

// Reads the level lists, not the registration, so it also answers for a renderer that is out of
// the scene or owned by another group.
void LODGroup::GetLODInfo(const Renderer* renderer, int& managerIndex, UInt32& lodMask) const
{
    const SInt32 id = renderer != nullptr ? renderer->GetInstanceID() : 0;
    managerIndex = m_ManagerIndex;
    lodMask = 0;
    for (size_t level = 0; level < m_LODs.size() && level < 32; ++level)
        for (const LODRenderer& entry : m_LODs[level].renderers)
            if (entry.renderer.GetInstanceID() == id)
                lodMask |= 1u << level;
}

void LODGroup::OnTransformChanged(int changeFlags)
{
    LODGroupManager* manager = GetLODGroupManager();
    if (m_ManagerIndex == -1 || manager == nullptr)
        return;
    // Switch distances depend on the world size, so only a scale change needs them recomputed. A
    // disabled group passes index 0, which the manager ignores.
    if (changeFlags & kScaleChanged)
        manager->UpdateEntry(m_ManagerIndex, *this, GetWorldReferencePoint(), GetWorldSize());
    else
        manager->UpdateReferencePoint(m_ManagerIndex, GetWorldReferencePoint());
}

void LODGroup::SetLODs(const dynamic_array<LOD>& lods)
{
    // Remembered first, because Unregister sets the index to -1. A group that was not registered
    // stays that way.
    const bool registered = m_ManagerIndex != -1;
    Unregister();
    m_LODs = lods;
    CheckConsistency();
    if (registered)
        Register();
}

void LODGroup::SetEnabled(bool enabled)
{
    const bool registered = m_ManagerIndex != -1;
    Unregister();
    m_Enabled = enabled;
    if (registered)
        Register();
}
