// libFuzzer target: the input is opened as a serialized file held in memory
// and every object it lists is read. Any crash, leak, hang or sanitizer
// report is a fault of the reader. Only the core classes are declared here;
// the texture module's readers have their own (Runtime/Textures/Fuzz).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Serialize/SerializedAssetFile.h"

namespace
{
// Corrupt inputs are reported on every run; printing them would only slow
// the fuzzer down.
int SwallowConsole(int, const char*, va_list) { return 0; }

bool StartEngine()
{
    RuntimeInitialize();
    SetConsolePrintHook(&SwallowConsole);
    DeclareAllClasses();
    RegisterAllClasses();
    CreateMessageHandlers();
    InitializeAllClasses();
    PostInitializeAllClasses();
    FinalizeMessageHandlers();
    return true;
}

const size_t kBlockSize = 102400;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = StartEngine();
    (void)started;
    if (size > 0x7FFFFFFF)
        return 0;

    // Each block is its own allocation of exactly its size, so a read past
    // the end of any block hits the sanitizer.
    std::vector<void*> blocks;
    for (size_t at = 0; at < size || blocks.empty(); at += kBlockSize)
    {
        size_t length = size - at < kBlockSize ? size - at : kBlockSize;
        void* block = std::malloc(length > 0 ? length : 1);
        if (length > 0)
            std::memcpy(block, data + at, length);
        blocks.push_back(block);
        if (size == 0)
            break;
    }

    {
        SerializedAssetFile file;
        if (file.OpenMemory("fuzz.assets", blocks.data(), static_cast<UInt32>(size), 0, 0))
        {
            dynamic_array<SInt32> identifiers;
            file.ListObjects(identifiers);
            for (SInt32 localIdentifier : identifiers)
            {
                Object* object = nullptr;
                bool typeTreeChanged = false;
                file.ReadObject(localIdentifier, 0, kCreateObjectDefault, false, typeTreeChanged, object);
                if (object != nullptr)
                    DeleteObject(object);
            }
        }
    }
    for (void* block : blocks)
        std::free(block);
    return 0;
}
