#pragma once
// Test support of materials, saved properties and property blocks.
//
// EnsureMaterialRuntime: the engine's classes with the shader and texture
// modules' (once per process). LinearColorSpace: while alive, the player
// renders in linear colour space (a stand-in manager in the player-settings
// slot and colour-space hooks with sRGB support); the previous state returns
// at its end.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Scene/ActiveColorSpace.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/Texture2D.h"

// Stands in slot 0 (the player settings) for the colour-space query.
class MaterialColorSpaceManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(MaterialColorSpaceManager, GlobalGameManager, 99)
public:
    MaterialColorSpaceManager(MemLabelId label, int mode) : GlobalGameManager(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS_INLINE(MaterialColorSpaceManager)

namespace materialtest
{
inline scenetest::SceneTestClass<MaterialColorSpaceManager> s_ColorSpaceManagerClass;
inline scenetest::SceneTestClass<Texture2D> s_Texture2DClass;

inline void EnsureMaterialRuntime() { scenetest::EnsureModuleRuntime<&DeclareShadersClasses>(); }

class LinearColorSpace : public ActiveColorSpaceHooks
{
public:
    LinearColorSpace()
    {
        EnsureMaterialRuntime();
        m_Previous = GetManagerPtrFromContext(kPlayerSettingsSlot);
        if (m_Previous == nullptr)
        {
            m_Settings = CreateObjectFromCode<MaterialColorSpaceManager>();
            SetManagerPtrInContext(kPlayerSettingsSlot, m_Settings);
        }
        SetActiveColorSpaceHooks(this);
    }
    ~LinearColorSpace()
    {
        SetActiveColorSpaceHooks(nullptr);
        if (m_Settings != nullptr)
        {
            DeleteObject(m_Settings);
            SetManagerPtrInContext(kPlayerSettingsSlot, m_Previous);
        }
    }
    bool HasSRGBSupport() override { return true; }
    int GetPlayerColorSpace() override { return 1; }

private:
    GameManager* m_Previous = nullptr;
    MaterialColorSpaceManager* m_Settings = nullptr;
};

inline int CountErrorsContaining(LogCapture& log, const std::string& text)
{
    int count = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        count += entry.type == kLogTypeError && entry.message.find(text) != std::string::npos ? 1 : 0;
    return count;
}
} // namespace materialtest
