#pragma once
// Builds a relocatable blob: one byte buffer in which structures point at each
// other by offset pointers (signed distances from the pointer field to its
// target), so that the finished blob can be copied anywhere and used in place.
// Field lists drive it like a transfer backend: a structure reached through an
// offset pointer is laid out after everything written so far.
//
// The caller owns the buffer; the writer appends to it and may shrink it back
// when de-duplication finds an identical earlier copy of a target.
#include <cstring>
#include <type_traits>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"

// Where an offset pointer was written and where its target begins; all three
// are kBlobNoTarget for a null pointer.
struct BlobReduceInfo
{
    UInt32 fieldPosition;
    UInt32 targetStart;
    UInt32 sizeBeforeTarget;
};

enum : UInt32
{
    kBlobNoTarget = 0xFFFFF,
    kBlobSwapFlag = 0x200,
};

class BlobWriter
{
public:
    // flags bit 9 asks for byte-swapped output; target platform -2 is the
    // running device.
    BlobWriter(dynamic_array<UInt8>& buffer, UInt32 flags, SInt32 targetPlatform);

    BlobWriter& ActiveBlob() { return *this; }
    UInt32 GetFlags() const { return m_Flags; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }

    // Running device: offset pointers take 8 bytes, of which only the first 4 are written.
    bool HasNoTargetPlatform() const { return m_TargetPlatform == -2; }
    // The target platform stores offset pointers in 8 bytes.
    bool Uses8ByteOffsets() const { return m_8ByteOffsets; }
    bool IsSwapping() const { return m_Swap; }
    // Bytes an offset pointer takes in a structure for this target.
    UInt32 OffsetPtrSize() const { return (m_8ByteOffsets || HasNoTargetPlatform()) ? 8 : 4; }

    // When on, a target whose bytes equal an earlier run of the blob is dropped
    // and its pointer aimed at that run instead (see ReduceCopy).
    void SetDeduplication(bool on) { m_Deduplicate = on; }
    bool GetDeduplication() const { return m_Deduplicate; }

    // True when the next structure must open its own block (after construction
    // and after an offset pointer with a target).
    bool ShouldStartNewBlock() const { return m_StartNewBlock; }

    // Opens a block of size bytes at the buffer's end rounded up to alignment
    // (zero-filled); later writes go into it until PopBlock.
    void Push(UInt32 size, const void* sourceData, UInt32 alignment);
    void PopBlock();
    size_t BlockDepth() const { return m_Blocks.size(); }

    // Advances the current block's write position so that its absolute
    // position is a multiple of alignment.
    void AlignField(UInt32 alignment = 4);

    // Writes a plain value (integer, float, bool) at the current position of
    // the top block, byte-swapped when swapping.
    template<class T>
    void Transfer(const T& value, const char* /*name*/ = nullptr, UInt32 /*fieldFlags*/ = 0)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "plain values only");
        UInt8 bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        if (m_Swap)
            ReverseBytes(bytes, sizeof(T));
        WriteBytes(bytes, sizeof(T));
    }

    // Writes an offset pointer at the current position. With a target, the
    // target will start at the buffer's end rounded up to alignment and the
    // next structure transferred opens a block there. info receives what
    // ReduceCopy needs.
    void TransferOffsetPtr(bool hasTarget, BlobReduceInfo& info, UInt32 alignment);

    // With de-duplication on: when the target just written (from info's target
    // to the buffer's end) equals an earlier run starting at a multiple of step,
    // re-aims the pointer there and drops the copy. A step of 0 does nothing.
    void ReduceCopy(const BlobReduceInfo& info, UInt32 step);

private:
    struct Block
    {
        UInt32 start;
        UInt32 position;
        const void* source;
        UInt32 size;
    };

    static void ReverseBytes(UInt8* bytes, size_t size);
    void WriteBytes(const UInt8* bytes, UInt32 size);
    void WritePointerAt(UInt32 fieldPosition, SInt32 distance);

    dynamic_array<UInt8>& m_Buffer;
    UInt32 m_Flags;
    SInt32 m_TargetPlatform;
    bool m_StartNewBlock = true;
    bool m_Deduplicate = false;
    bool m_8ByteOffsets;
    bool m_Swap;
    dynamic_array<Block> m_Blocks;
};
