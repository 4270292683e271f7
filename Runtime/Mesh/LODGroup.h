#pragma once
// LODGroup (class 205): gathers renderers into up to eight levels of detail.
// While registered it gives every listed renderer the group pointer and, in
// the renderer scene, the group's manager index and a mask of the levels
// that list it; the manager (LODGroupManager.h) then picks per camera which
// level is drawn. A disabled group registers with index 0, which hides its
// renderers. The group does not own its renderers. Main thread only.
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3f.h"

class Renderer;

struct LODRenderer
{
    PPtr<Renderer> renderer;

    static const char* GetTypeString() { return "LODRenderer"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
    }
};

struct LOD
{
    LOD() {}
    // The level applies while the group's screen-relative height is above it.
    float screenRelativeHeight = 0.0f;
    dynamic_array<LODRenderer> renderers;

    static const char* GetTypeString() { return "LOD"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
        transfer.Transfer(renderers, "renderers");
    }
};

class LODGroup : public Component
{
    DECLARE_OBJECT_CLASS(LODGroup, Component, 205)
public:
    LODGroup(MemLabelId label, int mode);
    // Unregisters (the renderers let go of the group).
    ~LODGroup() override;

    // "OnTransformChanged" and the manager's lifetime.
    static void InitializeClass();
    static void CleanupClass();

    // Unregisters, then registers when the game object is active.
    void PostLoad(int mode) override;
    // At most kMaximumLODLevels levels.
    void CheckConsistency() override;
    void Reset() override;
    // Three empty levels at 0.6, 0.3 and 0.1.
    void ContextualReset() override;
    void Deactivate(int deactivationMode) override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // A manager entry when enabled (else index 0), then the renderers.
    void Register();
    // Clears the renderers, removes the entry; index -1.
    void Unregister();
    void RegisterRenderers();
    void ClearRenderers();

    // m_Size times the largest absolute lossy-scale component.
    float GetWorldSize() const;
    Vector3f GetWorldReferencePoint() const;
    // Stores the index and writes it into the nodes of the registered renderers in the scene.
    void SetManagerIndex(int index);
    int GetManagerIndex() const { return m_ManagerIndex; }
    // Called by the renderer's destructor; the last entry takes its place.
    void RemoveRenderer(Renderer& renderer);
    // The manager index and the mask of the levels listing renderer
    // (its instance ID; 0 for null).
    void GetLODInfo(const Renderer* renderer, int& managerIndex, UInt32& lodMask) const;
    // Scale bit (8): the entry is recomputed; otherwise only its reference point.
    void OnTransformChanged(int changeFlags);

    const dynamic_array<LOD>& GetLODs() const { return m_LODs; }
    // Re-registers when registered.
    void SetLODs(const dynamic_array<LOD>& lods);
    float GetScreenRelativeTransitionHeight() const { return m_ScreenRelativeTransitionHeight; }
    void SetScreenRelativeTransitionHeight(float height) { m_ScreenRelativeTransitionHeight = height; }
    bool GetEnabled() const { return m_Enabled; }
    // Re-registers when registered.
    void SetEnabled(bool enabled);
    const dynamic_array<Renderer*>& GetRegisteredRenderers() const { return m_RegisteredRenderers; }

    Vector3f m_LocalReferencePoint;
    float m_Size = 1.0f;

private:
    dynamic_array<LOD> m_LODs;
    int m_ManagerIndex = -1;
    bool m_Enabled = true;
    float m_ScreenRelativeTransitionHeight = 0.0f;
    dynamic_array<Renderer*> m_RegisteredRenderers;
};

template<class TransferFunction>
void LODGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_ScreenRelativeTransitionHeight, "m_ScreenRelativeTransitionHeight");
    transfer.Transfer(m_LODs, "m_LODs");
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
}
