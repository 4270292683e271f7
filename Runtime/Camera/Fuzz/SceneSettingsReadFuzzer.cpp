// libFuzzer target: the scene settings reader and the occlusion data it
// loads. Each input is read two ways: as a serialized file (every scene
// settings object it lists read by the file reader) and as one scene
// settings object's stream. Each one read then does what a loaded one does:
// a renderer scene with a few renderers builds its occlusion data from it
// (placeholders, the permutation, gate states), the settings are written
// again, and the settings go away while the scene uses their data. Any
// crash, leak, hang or sanitizer report is a fault of the readers.
// Seeds: the content builder's seeds.
#include <cstdint>
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Serialize/Fuzz/SerializedFileFuzzSupport.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
void DeclareModules()
{
    DeclareTexturesClasses();
    DeclareShadersClasses();
    DeclareMeshClasses();
    DeclareCameraClasses();
}

bool StartEngine()
{
    RuntimeInitialize();
    SetConsolePrintHook(&fuzzsupport::SwallowConsole);
    StartEngineClasses(&DeclareModules);
    return true;
}

// A render-side record in the scene (no component needed).
class Record final : public BaseRenderer
{
public:
    Record() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelAssigns&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
};

// ownsSettings: the settings are deleted here, while the scene uses their data.
void Use(SceneSettings& settings, bool ownsSettings)
{
    RendererScene scene;
    RendererScene* previous = ExchangeRendererScene(&scene);
    Record records[3];
    for (Record& record : records)
        scene.AddBaseRenderer(record, 0);
    scene.BuildOcclusionData(&settings);
    volatile int sum = scene.GetStaticNodeCount() + scene.GetDynamicNodeCount();
    for (int i = 0; i < scene.GetNodeCount(); ++i)
        sum = sum + scene.GetNodes()[i].occlusionIndex;
    const int visible[2] = {0, 1};
    scene.NotifyVisible(visible, scene.GetStaticNodeCount() > 1 ? 2 : 0, visible, 1);
    scene.NotifyInvisible();

    dynamic_array<UInt8> written(kMemTempAlloc);
    MemoryCacheWriter sink(written);
    BinaryStreamWriter writer(kTransferSerializedFile, sink);
    settings.TransferWrite(writer);
    writer.Finish();
    if (ownsSettings)
        DeleteObject(&settings);
    scene.RebuildOcclusionIfDirty();
    scene.CleanupOcclusionData();
    ExchangeRendererScene(previous);
}

void ReadSettingsStream(const uint8_t* data, size_t size)
{
    SceneSettings* settings = CreateObjectFromCode<SceneSettings>();
    MemoryCacheReader source(data, size);
    BinaryStreamReader reader(kTransferSerializedFile | kTransferReadFromSerializedFile, source, 0, size);
    settings->TransferRead(reader);
    reader.End();
    Use(*settings, true);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = StartEngine();
    (void)started;
    ScopedRecordingGfxDevice device;
    fuzzsupport::ReadEveryObject(data, size, [](Object& object) {
        if (SceneSettings* settings = dynamic_cast<SceneSettings*>(&object))
            Use(*settings, false);
    });
    ReadSettingsStream(data, size);
    return 0;
}
