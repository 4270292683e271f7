// libFuzzer target: the animation classes' readers. Each input is read as a serialized file with the module's
// classes declared (every object it lists read by the file reader), then as the stream of one object of each
// animation class. Every object read is written again, so what the reader accepted must be whole enough to
// write. Any crash, leak, hang or sanitizer report is a fault of the readers; each one found becomes a test
// (Tests/AnimationReadFuzzTests.cpp).
// Seeds: the content builder's seeds (its animation file among them).
#include <cstdint>
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Serialize/Fuzz/SerializedFileFuzzSupport.h"

namespace
{
constexpr int kAnimationFuzzClasses[] = {kAnimationClipClassID, kAvatarClassID, kAnimatorOverrideControllerClassID,
                                         kAnimationClassID};

bool StartEngine()
{
    RuntimeInitialize();
    SetConsolePrintHook(&fuzzsupport::SwallowConsole);
    StartEngineClasses(&DeclareAnimationClasses);
    return true;
}

void WriteAgain(Object& object)
{
    dynamic_array<UInt8> written(kMemTempAlloc);
    MemoryCacheWriter sink(written);
    BinaryStreamWriter writer(kTransferSerializedFile, sink);
    object.TransferWrite(writer);
    writer.Finish();
}

void ReadStream(int classID, const uint8_t* data, size_t size)
{
    if (FindClassInfo(classID) == nullptr)
        return;
    Object* object = ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return;
    object->Reset();
    MemoryCacheReader source(data, size);
    BinaryStreamReader reader(kTransferSerializedFile | kTransferReadFromSerializedFile, source, 0, size);
    object->TransferRead(reader);
    reader.End();
    object->CheckConsistency();
    object->PostLoad(0);
    WriteAgain(*object);
    DeleteObject(object);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = StartEngine();
    (void)started;
    fuzzsupport::ReadEveryObject(data, size, [](Object& object) { WriteAgain(object); });
    for (int classID : kAnimationFuzzClasses)
        ReadStream(classID, data, size);
    return 0;
}
