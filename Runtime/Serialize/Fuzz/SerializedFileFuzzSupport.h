#pragma once
// What the serialized-file fuzzers share: the input opened as a serialized
// file held in memory, split into blocks that are each an allocation of
// exactly its size (a read past the end of any block hits the sanitizer),
// and every object it lists read.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Serialize/SerializedAssetFile.h"

namespace fuzzsupport
{
// Corrupt inputs are reported on every run; printing them would only slow
// the fuzzer down (SetConsolePrintHook).
inline int SwallowConsole(int, const char*, va_list) { return 0; }

// Reads every object of the input; visit(Object&) sees each before it is deleted.
template<class Visit> void ReadEveryObject(const uint8_t* data, size_t size, Visit visit)
{
    constexpr size_t kBlockSize = 102400;
    if (size > 0x7FFFFFFF)
        return;
    std::vector<void*> blocks;
    for (size_t at = 0; at < size || blocks.empty(); at += kBlockSize)
    {
        const size_t length = size - at < kBlockSize ? size - at : kBlockSize;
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
                {
                    visit(*object);
                    DeleteObject(object);
                }
            }
        }
    }
    for (void* block : blocks)
        std::free(block);
}
// Writes object again (what a reader accepted must be whole enough to write).
inline void WriteObjectAgain(Object& object)
{
    dynamic_array<UInt8> written(kMemTempAlloc);
    MemoryCacheWriter sink(written);
    BinaryStreamWriter writer(kTransferSerializedFile, sink);
    object.TransferWrite(writer);
    writer.Finish();
}

// Reads the input as the stream of one object of classID (when declared);
// visit(Object&) sees it after CheckConsistency, before it is deleted.
template<class Visit> void ReadObjectStream(int classID, const uint8_t* data, size_t size, Visit visit)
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
    visit(*object);
    DeleteObject(object);
}
} // namespace fuzzsupport
