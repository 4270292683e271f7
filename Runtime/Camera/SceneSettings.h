#pragma once
// SceneSettings (class 29, a level manager in context slot 17): the scene's
// baked occlusion data: the kit's loaded data (Platform/Occlusion), the
// renderers its objects name (object i's user ID is index i of
// m_PVSObjectsArray) and the portals its gates name (user IDs continue after
// the objects). Its class start makes the renderer scene and its clean-up
// frees it. Main thread.
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mesh/Renderer.h"

class SceneSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(SceneSettings, LevelGameManager, kSceneSettingsClassID)
public:
    // Portals are no class of this system: references carry the file's type name.
    typedef NamedPPtr<"PPtr<OcclusionPortal>"> PortalReference;

    SceneSettings(MemLabelId label, int mode);
    // Invalidates the scene's occlusion data when it is this object's, then releases it.
    ~SceneSettings() override;

    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction> void Transfer(TransferFunction& transfer);
    // The renderer scene rebuilds its occlusion data at the next on-screen camera.
    void PostLoad(int mode) override;

    const OcclusionDataRef& GetUmbraData() const { return m_OcclusionData; }
    // Takes the blob (copied by the kit); outdated data warns and is released.
    // An empty blob leaves none. False when nothing usable was loaded.
    bool SetOcclusionBlob(const UInt8* bytes, size_t size);

    dynamic_array<PPtr<Renderer>> m_PVSObjectsArray;
    dynamic_array<PortalReference> m_PVSPortalsArray;

private:
    void ReleaseOcclusionData();

    OcclusionDataRef m_OcclusionData;
};

// The scene's settings (slot 17), or null.
SceneSettings* GetSceneSettingsPtr();
