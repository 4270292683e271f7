/*
 * Owns the loaded occlusion data and makes sure the renderer scene drops it before it is released.
 * Transfer moves the data as one byte blob: writing copies the bytes out, reading passes them to
 * SetOcclusionBlob, which loads and validates them. PostLoad then invalidates the scene's
 * occlusion data, so nothing built from earlier data stays in use.
 */
#include "Runtime/Camera/SceneSettings.h"
#include "Platform/Occlusion/Occlusion.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(SceneSettings)

SceneSettings::SceneSettings(MemLabelId label, int mode) : LevelGameManager(label, mode) {}

SceneSettings::~SceneSettings() { ReleaseOcclusionData(); }

void SceneSettings::InitializeClass() { CreateRendererScene(); }

void SceneSettings::CleanupClass() { DestroyRendererScene(); }

void SceneSettings::ReleaseOcclusionData()
{
    // Makes repeated calls harmless: the reference is cleared at the end, so a second call stops
    // here.
    if (m_OcclusionData.IsNull())
        return;
    // The scene must not keep a query over data that goes away.
    RendererScene* scene = GetRendererScenePtr();
    // A scene that already works from another object's data is left alone.
    if (scene != nullptr && scene->GetUmbraData() == m_OcclusionData)
        scene->InvalidateOcclusionData();
    occlusion::ReleaseData(m_OcclusionData.data);
    m_OcclusionData = OcclusionDataRef();
}

bool SceneSettings::SetOcclusionBlob(const UInt8* bytes, size_t size)
{
    // The old data goes first, so a failed load leaves no data rather than the previous set.
    ReleaseOcclusionData();
    if (size == 0)
        return false;
    occlusion::Data* data = occlusion::LoadData(bytes, size);
    if (data == nullptr)
    {
        ErrorString("Occlusion culling data is damaged and was not loaded. Please rebake the occlusion culling data.");
        return false;
    }
    if (occlusion::DataValidate(data) != 0)
    {
        WarningString("Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.");
        // m_OcclusionData does not hold this data yet, so ReleaseOcclusionData would not free it
        // later.
        occlusion::ReleaseData(data);
        return false;
    }
    m_OcclusionData.data = data;
    m_OcclusionData.reserved = nullptr;
    return true;
}

template<class TransferFunction>
void SceneSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    dynamic_array<UInt8> blob;
    if constexpr (TransferFunction::IsWriting())
    {
        // A copy of the loaded data, as the kit reports its size.
        if (m_OcclusionData.data != nullptr)
        {
            const size_t size = occlusion::DataSize(m_OcclusionData.data);
            const UInt8* bytes = occlusion::DataBytes(m_OcclusionData.data);
            if (bytes != nullptr)
                blob.assign(bytes, bytes + size);
        }
    }
    // Runs in both directions at the same place in the field order. With no loaded data the blob
    // is written empty, and reading an empty blob leaves no data.
    transfer.Transfer(blob, "m_PVSData");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        SetOcclusionBlob(blob.data(), blob.size());
    transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
    transfer.Transfer(m_PVSPortalsArray, "m_PVSPortalsArray");
}

void SceneSettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (RendererScene* scene = GetRendererScenePtr())
        scene->InvalidateOcclusionData();
}

SceneSettings* GetSceneSettingsPtr()
{
    return static_cast<SceneSettings*>(GetManagerPtrFromContext(kSceneSettingsSlot));
}
