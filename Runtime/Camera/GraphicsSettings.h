#pragma once
// GraphicsSettings (class 30, context slot 6): the project-wide list of
// shaders that every build includes. Reset leaves the list as it is. Its
// class start makes the camera manager and its clean-up frees it.
// Main thread.
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Shaders/Shader.h"

class GraphicsSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager, kGraphicsSettingsClassID)
public:
    typedef PPtr<Shader> ShaderReference;

    GraphicsSettings(MemLabelId label, int mode) : GlobalGameManager(label, mode) {}
    ~GraphicsSettings() override;

    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    }

    dynamic_array<ShaderReference> m_AlwaysIncludedShaders;
};

// The manager in slot 6, or null.
GraphicsSettings* GetGraphicsSettingsPtr();
