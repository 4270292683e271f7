// libFuzzer target: the tiny module's class read from any bytes as one
// object's stream and written again. Declared beside the module (its
// CMakeLists.txt), so Tools/fuzz.sh runs it without naming it.
#include <cstdint>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Serialize/Fuzz/SerializedFileFuzzSupport.h"
#include "Tests/Modules/Tiny/TinyRegistration.h"
#include "Tests/Modules/Tiny/TinyThing.h"

namespace
{
bool StartEngine()
{
    RuntimeInitialize();
    SetConsolePrintHook(&fuzzsupport::SwallowConsole);
    StartEngineClasses(&DeclareTinyClasses);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = StartEngine();
    (void)started;
    Object* object = ProduceObject(kTinyThingClassID, 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    MemoryCacheReader source(data, size);
    BinaryStreamReader reader(kTransferSerializedFile | kTransferReadFromSerializedFile, source, 0, size);
    object->TransferRead(reader);
    reader.End();
    dynamic_array<UInt8> written(kMemTempAlloc);
    MemoryCacheWriter sink(written);
    BinaryStreamWriter writer(kTransferSerializedFile, sink);
    object->TransferWrite(writer);
    writer.Finish();
    DeleteObject(object);
    return 0;
}
