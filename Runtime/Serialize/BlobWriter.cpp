/*
 * Lays structures out one after another in the caller's byte buffer and links them by signed
 * distances. A stack of blocks tracks where each open structure starts and how far it is written.
 * For a reference, TransferOffsetPtr writes the distance to a target that does not exist yet, Push
 * then creates it at that place, and after PopBlock ReduceCopy may drop it for an equal earlier
 * run.
 */
#include "Runtime/Serialize/BlobWriter.h"
#include <algorithm>
#include "Runtime/Core/Log/Log.h"

namespace
{
UInt32 RoundUp(UInt32 value, UInt32 alignment)
{
    // Treats 0 like 1, which also avoids a division by zero below.
    if (alignment <= 1)
        return value;
    // Works for alignments that are not powers of two: 13 to 4 gives 16 / 4 * 4 = 16, and 12 stays
    // 12.
    return (value + alignment - 1) / alignment * alignment;
}

bool Is8ByteOffsetPlatform(SInt32 platform)
{
    return platform == 19 || platform == 20 || platform == 22 || platform == 24 || platform == 25;
}
}

BlobWriter::BlobWriter(dynamic_array<UInt8>& buffer, UInt32 flags, SInt32 targetPlatform)
    : m_Buffer(buffer), m_Flags(flags), m_TargetPlatform(targetPlatform),
      m_8ByteOffsets(Is8ByteOffsetPlatform(targetPlatform)), m_Swap((flags & kBlobSwapFlag) != 0),
      m_Blocks(kMemSerialization)
{
    m_Blocks.reserve(32);
}

void BlobWriter::ReverseBytes(UInt8* bytes, size_t size)
{
    std::reverse(bytes, bytes + size);
}

void BlobWriter::Push(UInt32 size, const void* sourceData, UInt32 alignment)
{
    // With 10 bytes in the buffer, alignment 8 and size 12, the block starts at 16 and the buffer
    // grows to 28. Blocks hold offsets, not addresses, because this growth may move the buffer.
    UInt32 start = RoundUp(static_cast<UInt32>(m_Buffer.size()), alignment);
    m_Blocks.push_back(Block{start, 0, sourceData, size});
    m_Buffer.resize_initialized(static_cast<size_t>(start) + size, 0);
    m_StartNewBlock = false;
}

void BlobWriter::PopBlock()
{
    if (m_Blocks.empty())
    {
        ErrorString("BlobWriter: no block to pop");
        return;
    }
    m_Blocks.pop_back();
}

void BlobWriter::AlignField(UInt32 alignment)
{
    if (m_Blocks.empty())
        return;
    Block& top = m_Blocks.back();
    // Aligns within the blob, not within the block: start 12 and position 2 at alignment 8 give 16
    // - 12 = 4.
    top.position = RoundUp(top.start + top.position, alignment) - top.start;
}

void BlobWriter::WriteBytes(const UInt8* bytes, UInt32 size)
{
    if (m_Blocks.empty())
    {
        ErrorString("BlobWriter: value written outside any block");
        return;
    }
    Block& top = m_Blocks.back();
    // A field list that writes more than it pushed would overwrite the blocks
    // laid out after this one; refuse instead.
    if (static_cast<UInt64>(top.position) + size > top.size)
    {
        ErrorString("BlobWriter: value written past the end of its block");
        return;
    }
    std::memcpy(m_Buffer.data() + top.start + top.position, bytes, size);
    top.position += size;
}

void BlobWriter::WritePointerAt(UInt32 fieldPosition, SInt32 distance)
{
    UInt32 word = static_cast<UInt32>(distance);
    UInt8 bytes[8] = {};
    UInt32 size = 4;
    if (m_8ByteOffsets)
    {
        // 64-bit value: the distance in the low word, an upper word of 0.
        size = 8;
        if (m_Swap)
        {
            UInt8 swapped[4];
            std::memcpy(swapped, &word, 4);
            ReverseBytes(swapped, 4);
            std::memcpy(bytes + 4, swapped, 4);
        }
        else
            std::memcpy(bytes, &word, 4);
    }
    else
    {
        std::memcpy(bytes, &word, 4);
        if (m_Swap)
            ReverseBytes(bytes, 4);
    }
    if (static_cast<UInt64>(fieldPosition) + size > m_Buffer.size())
    {
        ErrorString("BlobWriter: offset pointer outside the blob");
        return;
    }
    std::memcpy(m_Buffer.data() + fieldPosition, bytes, size);
}

void BlobWriter::TransferOffsetPtr(bool hasTarget, BlobReduceInfo& info, UInt32 alignment)
{
    // Set first, so that ReduceCopy does nothing after a null pointer or an error return.
    info = BlobReduceInfo{kBlobNoTarget, kBlobNoTarget, kBlobNoTarget};
    if (m_Blocks.empty())
    {
        ErrorString("BlobWriter: offset pointer written outside any block");
        return;
    }
    Block& top = m_Blocks.back();
    UInt32 pointerSize = OffsetPtrSize();
    if (static_cast<UInt64>(top.position) + pointerSize > top.size)
    {
        ErrorString("BlobWriter: value written past the end of its block");
        return;
    }
    m_StartNewBlock = hasTarget;
    UInt32 bufferSize = static_cast<UInt32>(m_Buffer.size());
    // Must match the start that Push computes, so the target has to be pushed next, with the same
    // alignment.
    UInt32 target = RoundUp(bufferSize, alignment);
    UInt32 field = top.start + top.position;
    // With 20 bytes in the buffer, alignment 8 and the field at 4, the target is 24 and the
    // distance 20. A null pointer is distance 0.
    WritePointerAt(field, hasTarget ? static_cast<SInt32>(static_cast<SInt64>(target) - field) : 0);
    if (hasTarget)
        info = BlobReduceInfo{field, target, bufferSize};
    top.position += pointerSize;
}

// Pop the target's block before calling this, since a match cuts its bytes off the buffer.
void BlobWriter::ReduceCopy(const BlobReduceInfo& info, UInt32 step)
{
    if (!m_Deduplicate || info.targetStart == kBlobNoTarget || step == 0)
        return;
    const size_t size = m_Buffer.size();
    if (info.targetStart > size || info.sizeBeforeTarget > info.targetStart)
        return;
    const size_t target = info.targetStart;
    const size_t n = size - target;
    const UInt8* data = m_Buffer.data();
    for (size_t candidate = 0; candidate < target; candidate += step)
    {
        if (std::memcmp(data + candidate, data + target, n) != 0)
            continue;
        WritePointerAt(info.fieldPosition, static_cast<SInt32>(static_cast<SInt64>(candidate) - info.fieldPosition));
        // Cuts back to the size before the target, so alignment padding goes too. With the field
        // at 20, the target at 24 and a match at 0, the distance becomes -20 and the buffer ends
        // at 24.
        m_Buffer.resize_uninitialized(info.sizeBeforeTarget);
        return;
    }
}
