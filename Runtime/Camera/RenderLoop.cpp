#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
RenderLoopPaths g_DefaultPaths;
const RenderLoopPaths* g_Paths = nullptr;
} // namespace

RenderLoop* CreateRenderLoop(Camera& camera)
{
    RenderLoop* loop = VELMO_NEW(RenderLoop, kMemRenderer)();
    loop->camera = &camera;
    return loop;
}

void DeleteRenderLoop(RenderLoop* loop)
{
    if (!loop)
        return;
    VELMO_DELETE(loop, kMemRenderer);
}

void SetRenderLoopPaths(const RenderLoopPaths* paths)
{
    g_Paths = paths;
}

const RenderLoopPaths& GetRenderLoopPaths()
{
    return g_Paths ? *g_Paths : g_DefaultPaths;
}
