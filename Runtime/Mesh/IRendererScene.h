#pragma once
// The renderer scene as renderers see it: the culling database keeps one node
// per renderer that should be drawn (its world bounds, layer, LOD membership)
// and a dirty list of nodes whose bounds must be refreshed before culling.
// The camera module builds the scene and installs it; until then the default
// refuses every renderer (AddRenderer answers -1), so nothing is culled or
// drawn through it. Renderers write their node's fields directly through
// GetNode. Main thread only.
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class BaseRenderer;
class Renderer;

// A node's index in the scene; -1 while not in it. Indices change when the
// scene moves nodes: it then tells the renderer (Renderer::SetSceneHandle).
typedef SInt32 SceneHandle;
constexpr SceneHandle kInvalidSceneHandle = -1;

struct SceneNode
{
    BaseRenderer* renderer = nullptr; // null for an empty placeholder
    SInt32 layer = 0;
    SInt32 occlusionIndex = -1;
    SInt32 lodGroupIndex = 0;
    UInt32 lodMask = 0;
    UInt8 wantsWillRenderObject = 0; // bit 16 of the game object's message mask
    UInt8 boundsDirty = 0; // 1 while the handle is queued in the dirty list
    UInt8 pendingRemoval = 0;
};

class IRendererScene
{
public:
    // A node for the renderer (its layer, its current world bounds); the new
    // handle, or -1 when the scene refuses (then the renderer stays out).
    virtual SceneHandle AddRenderer(Renderer& renderer) { return kInvalidSceneHandle; }
    // Removes the node (the scene may defer it while it calls renderers back).
    virtual void RemoveRenderer(SceneHandle handle) {}
    // The node of a valid handle (one the scene gave and has not taken back).
    virtual SceneNode& GetNode(SceneHandle handle);
    // The node's world bounds in the scene's bounds array.
    virtual void SetNodeBounds(SceneHandle handle, const AABB& bounds) {}
    // Appends the handle to the dirty list (the caller sets the node's boundsDirty).
    virtual void AddDirtyHandle(SceneHandle handle) {}
    virtual int GetNodeCount() const { return 0; }

protected:
    IRendererScene() = default;
    ~IRendererScene() = default;
};

// Null puts the default back; the caller keeps the scene alive.
void SetRendererScene(IRendererScene* scene);
IRendererScene& GetRendererScene();
