// libFuzzer target: the mesh reader and the mesh decompression. Each input is
// read three ways: as a serialized file (every mesh it lists read by the
// file reader), as one mesh's stream, and as one compressed mesh's stream
// handed to DecompressMesh. Each mesh then does what a loaded one does on a
// recording device: its triangles are gathered through its sub-meshes, every
// byte of its vertex block, skin and blend shapes is read, its draw buffer is
// filled, its bounds recomputed and it is written again. A mesh the readers
// accepted with too few bytes shows as a bad read. Any crash, leak, hang or
// sanitizer report is a fault of the readers.
// Seeds: the content builder's seeds (its meshes file among them).
#include <cstdint>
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
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshCompression.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Serialize/Fuzz/SerializedFileFuzzSupport.h"

namespace
{
bool StartEngine()
{
    RuntimeInitialize();
    SetConsolePrintHook(&fuzzsupport::SwallowConsole);
    StartEngineClasses(&DeclareMeshClasses);
    return true;
}

void Use(Mesh& mesh)
{
    volatile UInt32 sum = 0;
    for (UInt32 index : mesh.GetTriangles())
        sum = sum + index;
    const VertexData& data = mesh.GetVertexData();
    if (const UInt8* bytes = data.GetDataPtr())
        for (UInt32 i = 0; i < data.GetDataSize(); ++i)
            sum = sum + bytes[i];
    for (const BoneInfluence& influence : mesh.GetBoneWeights())
        sum = sum + UInt32(influence.boneIndex[3]);
    for (const BlendShapeVertex& vertex : mesh.GetBlendShapeData().vertices)
        sum = sum + vertex.index;
    for (UInt32 subMesh = 0; subMesh < mesh.GetSubMeshCount(); ++subMesh)
        if (const UInt16* indices = mesh.GetSubMeshIndexPointer(subMesh))
            for (UInt32 i = 0; i < mesh.GetSubMesh(subMesh).indexCount; ++i)
                sum = sum + indices[i];
    mesh.GetVBO(mesh.GetChannelMask() | kMeshChannelMaskVertex);
    mesh.RecalculateBounds();

    dynamic_array<UInt8> written(kMemTempAlloc);
    MemoryCacheWriter sink(written);
    BinaryStreamWriter writer(kTransferSerializedFile, sink);
    mesh.TransferWrite(writer);
    writer.Finish();
}

void ReadMeshStream(const uint8_t* data, size_t size)
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    MemoryCacheReader source(data, size);
    BinaryStreamReader reader(kTransferSerializedFile | kTransferReadFromSerializedFile, source, 0, size);
    mesh->TransferRead(reader);
    reader.End();
    Use(*mesh);
    DeleteObject(mesh);
}

void DecompressStream(const uint8_t* data, size_t size)
{
    CompressedMesh compressed;
    MemoryCacheReader source(data, size);
    BinaryStreamReader reader(kTransferSerializedFile, source, 0, size);
    compressed.Transfer(reader);
    reader.End();
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    if (DecompressMesh(compressed, *mesh))
        Use(*mesh);
    DeleteObject(mesh);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = StartEngine();
    (void)started;
    // Before the meshes: they let go of their buffers on delete.
    ScopedRecordingGfxDevice device;
    fuzzsupport::ReadEveryObject(data, size, [](Object& object) {
        if (Mesh* mesh = dynamic_cast<Mesh*>(&object))
            Use(*mesh);
    });
    ReadMeshStream(data, size);
    DecompressStream(data, size);
    return 0;
}
