// libFuzzer target: the input is opened as a serialized file held in memory
// and every object it lists is read. Any crash, leak, hang or sanitizer
// report is a fault of the reader. Only the core classes are declared here;
// the texture module's readers have their own (Runtime/Textures/Fuzz).
#include <cstdint>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Serialize/Fuzz/SerializedFileFuzzSupport.h"

namespace
{
bool StartEngine()
{
    RuntimeInitialize();
    SetConsolePrintHook(&fuzzsupport::SwallowConsole);
    DeclareAllClasses();
    RegisterAllClasses();
    CreateMessageHandlers();
    InitializeAllClasses();
    PostInitializeAllClasses();
    FinalizeMessageHandlers();
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = StartEngine();
    (void)started;
    fuzzsupport::ReadEveryObject(data, size, [](Object&) {});
    return 0;
}
