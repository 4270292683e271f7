// The "VelmoEngine.SkinnedMeshRenderer::..." calls (bound once the skinned
// renderer is part of the module).
#include "Runtime/Mesh/Bindings/Internal/MeshBindingsSupport.h"

namespace meshbindings
{
void RegisterSkinnedMeshRendererCalls() {}
} // namespace meshbindings
