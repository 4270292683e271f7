#include "Runtime/Mesh/Bindings/ResetGfxStateKeepingMatrices.h"

#include "Runtime/Core/Geometry/MatrixStack.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// One stack per matrix, for the whole run.
struct ResetMatrixStacks
{
    MatrixStack world, view, projection;
};

ResetMatrixStacks& GetResetMatrixStacks()
{
    static ResetMatrixStacks s_Stacks;
    return s_Stacks;
}

Matrix4x4f ResetCopyMatrix(const float* m)
{
    Matrix4x4f out;
    for (int i = 0; i < 16; ++i)
        out[i] = m[i];
    return out;
}
} // namespace

void ResetGfxStateKeepingMatrices()
{
    GfxDevice& device = GetGfxDevice();
    ResetMatrixStacks& stacks = GetResetMatrixStacks();
    stacks.view.Push(ResetCopyMatrix(device.GetViewMatrix()));
    stacks.world.Push(ResetCopyMatrix(device.GetWorldMatrix()));
    stacks.projection.Push(ResetCopyMatrix(device.GetProjectionMatrix()));
    device.InvalidateState();
    stacks.world.Pop();
    stacks.view.Pop();
    stacks.projection.Pop();
    // Setting the view resets the world matrix on this device, so the world goes after it.
    device.SetViewMatrix(stacks.view.GetMatrix().GetPtr());
    device.SetWorldMatrix(stacks.world.GetMatrix().GetPtr());
    device.SetProjectionMatrix(stacks.projection.GetMatrix().GetPtr());
}
