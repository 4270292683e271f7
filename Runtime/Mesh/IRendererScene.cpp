#include "Runtime/Mesh/IRendererScene.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<IRendererScene> s_RendererScene;
}

// The default never hands out a handle, so no caller reaches this; a node
// is answered anyway rather than undefined behaviour.
SceneNode& IRendererScene::GetNode(SceneHandle)
{
    static SceneNode s_UnusedNode;
    s_UnusedNode = SceneNode();
    return s_UnusedNode;
}

void SetRendererScene(IRendererScene* scene) { s_RendererScene.Set(scene); }
IRendererScene& GetRendererScene() { return s_RendererScene.Get(); }
