#pragma once
// Test stand-in of the renderer scene (IRendererScene.h) under its real
// interface: nodes, bounds and a dirty list in three arrays, removal by
// moving the last node (the moved renderer is told its handle), and the
// visibility notifications a camera would send. A test holds a
// ScopedRendererScene while renderers should enter a scene; the previous
// scene comes back at its end.
#include <functional>
#include <vector>
#include "Runtime/Mesh/IRendererScene.h"
#include "Runtime/Mesh/Renderer.h"

namespace renderertest
{
class RendererSceneStandIn : public IRendererScene
{
public:
    SceneHandle AddRenderer(Renderer& renderer) override
    {
        if (onAdd)
            onAdd(renderer);
        if (refuseAdds)
            return kInvalidSceneHandle;
        SceneNode node;
        node.renderer = &renderer;
        node.layer = renderer.GetLayer();
        nodes.push_back(node);
        bounds.push_back(renderer.GetWorldBounds());
        return static_cast<SceneHandle>(nodes.size() - 1);
    }
    void RemoveRenderer(SceneHandle handle) override
    {
        if (handle < 0 || static_cast<size_t>(handle) >= nodes.size())
            return;
        const size_t last = nodes.size() - 1;
        if (static_cast<size_t>(handle) != last)
        {
            nodes[handle] = nodes[last];
            bounds[handle] = bounds[last];
            if (nodes[handle].boundsDirty)
                dirty.push_back(handle);
            static_cast<Renderer*>(nodes[handle].renderer)->SetSceneHandle(handle);
        }
        nodes.pop_back();
        bounds.pop_back();
    }
    SceneNode& GetNode(SceneHandle handle) override { return nodes[handle]; }
    void SetNodeBounds(SceneHandle handle, const AABB& box) override { bounds[handle] = box; }
    void AddDirtyHandle(SceneHandle handle) override { dirty.push_back(handle); }
    int GetNodeCount() const override { return static_cast<int>(nodes.size()); }

    // As culling after a camera saw the node / between frames for one not seen.
    void NotifyVisible(SceneHandle handle) { nodes[handle].renderer->RendererBecameVisible(); }
    void NotifyInvisible(SceneHandle handle) { nodes[handle].renderer->RendererBecameInvisible(); }

    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<SceneHandle> dirty;
    bool refuseAdds = false;
    // Called at the start of each AddRenderer (a renderer's callbacks acting meanwhile).
    std::function<void(Renderer&)> onAdd;
};

class ScopedRendererScene
{
public:
    ScopedRendererScene() : m_Previous(&GetRendererScene()) { SetRendererScene(&scene); }
    ~ScopedRendererScene() { SetRendererScene(m_Previous); }
    ScopedRendererScene(const ScopedRendererScene&) = delete;
    ScopedRendererScene& operator=(const ScopedRendererScene&) = delete;

    RendererSceneStandIn scene;

private:
    IRendererScene* m_Previous;
};
} // namespace renderertest
