/*
 * Supplies the fallback for sources and sinks that do not override GetAddressOfMemory: an error
 * message and null.
 */
#include "Runtime/Core/Transfer/CacheReaderBase.h"
#include "Runtime/Core/Log/Log.h"

void* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}
