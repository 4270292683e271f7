#pragma once
// The device's view, world and projection matrices, copied so that drawing
// with other matrices (shadow maps, skies, full-screen passes) can put them
// back. ScopedDeviceMatrices puts all three back when it goes out of scope.
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include <algorithm>

struct SavedDeviceMatrices
{
    Matrix4x4f view, world, proj;
    explicit SavedDeviceMatrices(GfxDevice& device)
    {
        std::copy(device.GetViewMatrix(), device.GetViewMatrix() + 16, view.m_Data);
        std::copy(device.GetWorldMatrix(), device.GetWorldMatrix() + 16, world.m_Data);
        std::copy(device.GetProjectionMatrix(), device.GetProjectionMatrix() + 16, proj.m_Data);
    }
    void Restore(GfxDevice& device, bool projection) const
    {
        if (projection)
            device.SetProjectionMatrix(proj.m_Data);
        device.SetViewMatrix(view.m_Data);
        device.SetWorldMatrix(world.m_Data);
    }
};

class ScopedDeviceMatrices
{
public:
    explicit ScopedDeviceMatrices(GfxDevice& device) : m_Device(device), m_Saved(device) {}
    ~ScopedDeviceMatrices() { m_Saved.Restore(m_Device, true); }
    ScopedDeviceMatrices(const ScopedDeviceMatrices&) = delete;
    ScopedDeviceMatrices& operator=(const ScopedDeviceMatrices&) = delete;

private:
    GfxDevice& m_Device;
    SavedDeviceMatrices m_Saved;
};
