// Inputs the serialized-file fuzzer found faults with, kept as plain tests:
// each must be refused or read without a crash or sanitizer report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Serialize/SerializedAssetFile.h"
#include "Tools/ContentBuilder/Tests/ContentTestClasses.h"

namespace
{
// Opens the bytes as the fuzzer does (each block its own allocation) and
// reads every listed object; true when the open succeeded.
bool OpenAndReadAll(const std::vector<UInt8>& input)
{
    std::vector<UInt8> copy = input;
    void* blocks[1] = {copy.data()};
    SerializedAssetFile file;
    if (!file.OpenMemory("regression.assets", blocks, static_cast<UInt32>(copy.size()), 0, 0))
        return false;
    dynamic_array<SInt32> ids;
    file.ListObjects(ids);
    for (SInt32 id : ids)
    {
        Object* object = nullptr;
        bool typeTreeChanged = false;
        file.ReadObject(id, 0, 0, false, typeTreeChanged, object);
        if (object != nullptr)
            DeleteObject(object);
    }
    return true;
}
} // namespace

// Metadata size 0: the engine-version string is read from an empty block
// (memchr on a null pointer).
TEST(SerializedFileFuzzRegression, EmptyMetadataBlockIsRefused)
{
    StartContentTestEngine();
    const std::vector<UInt8> input = {
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x34, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x34,
        0x00, 0x00, 0x00, 0x00, 0x34, 0x2e, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x13, 0x00, 0x00,
        0x00, 0x90, 0x90, 0x35, 0x2e, 0x34, 0x70, 0x32, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x85,
        0x00, 0x00, 0x00, 0x00};
    LogCapture log;
    EXPECT_FALSE(OpenAndReadAll(input));
}
