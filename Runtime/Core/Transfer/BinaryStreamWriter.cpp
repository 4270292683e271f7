/*
 * Writes a blob's bytes and then pads; an empty blob leaves no trace.
 */
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"

void BinaryStreamWriter::TransferTypelessData(UInt32 byteSize, const void* data, UInt32 fieldFlags)
{
    if (byteSize == 0)
        return;
    m_Cache.Write(data, byteSize);
    m_Cache.Align();
}
