#pragma once
// BuildSettings (class 141, context slot 10): the global manager that
// describes the built player: the levels in build order and the data file
// of each, the switches fixed at build time, the version of the engine that
// built the data and the hashes of the native classes compiled in (asset
// bundles are checked against them). Main thread.
#include <utility>
#include <vector>
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/EngineString.h"

class BuildSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager, kBuildSettingsClassID)
public:
    // (class ID, hash), sorted by class ID.
    typedef std::vector<std::pair<int, UInt32>> ClassHashes;

    BuildSettings(MemLabelId label, int mode);
    ~BuildSettings() override;

    // Rebuilds the level file names ("mainData" for level 0, "level" + (i - 1)
    // for level i >= 1; no stored level gives one level, the main data file)
    // and the numeric version.
    void PostLoad(int mode) override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Empty when index is outside the level list.
    EngineString GetLevelFileName(int index) const;
    // The stored path's last component without its extension; empty out of range.
    EngineString GetLevelName(int index) const;
    // First level whose name equals name ignoring ASCII case; -1 when none.
    int GetLevelIndexByName(const EngineString& name) const;
    int GetLevelCount() const { return static_cast<int>(m_Levels.size()); }
    // 0 when the class has no stored hash.
    UInt32 GetRuntimeClassHash(int classID) const;

    // Stored form.
    std::vector<EngineString> m_Levels;
    ClassHashes m_RuntimeClassHashes;
    bool m_HasRenderTexture = true;
    bool m_HasShadows = true;
    bool m_HasSoftShadows = true;
    bool m_HasLocalLightShadows = true;
    bool m_EnableDynamicBatching = true;
    bool m_IsDebugBuild = true;
    bool m_UsesOnMouseEvents = true;
    EngineString m_Version = "1.6.0";
    // Derived after loading.
    std::vector<EngineString> m_LevelFileNames;
    UInt32 m_NumericVersion;
};

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Levels, "levels");
    transfer.Transfer(m_HasRenderTexture, "hasRenderTexture");
    transfer.Transfer(m_HasShadows, "hasShadows");
    transfer.Transfer(m_HasSoftShadows, "hasSoftShadows");
    transfer.Transfer(m_HasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(m_EnableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(m_IsDebugBuild, "isDebugBuild");
    transfer.Transfer(m_UsesOnMouseEvents, "usesOnMouseEvents");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Align();
    transfer.Transfer(m_RuntimeClassHashes, "runtimeClassHashes");
}

// The manager in slot 10; null before the managers are loaded.
BuildSettings* GetBuildSettingsPtr();
BuildSettings& GetBuildSettings();
