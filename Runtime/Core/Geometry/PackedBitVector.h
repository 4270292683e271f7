#pragma once
// Bit-packed arrays of quantised values, as stored in compressed meshes and
// compressed rotation curves. Three forms share the bit stream: value i of b
// bits starts at stream bit i * b, bit k of a value goes to byte (p + k) / 8,
// bit (p + k) % 8, lowest bits first. All three carry the type name
// "PackedBitVector". Each vector owns its bytes.
//
// Data read from a file may disagree with itself: the unpack functions check
// the item count and bit size against the bytes held (IsConsistent) and refuse
// (false, nothing written) when the stream would run past them; the caller
// reports the error.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Misc/BaseTypes.h"

// Integer form: "m_NumItems", "m_Data" (aligned), "m_BitSize" (aligned).
struct PackedBitVector
{
    UInt32 m_NumItems = 0;
    dynamic_array<UInt8> m_Data;
    UInt8 m_BitSize = 0;

    // Bit size at most 32 and m_NumItems * m_BitSize bits inside m_Data.
    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

// Float form: "m_NumItems", "m_Range", "m_Start", "m_Data" (aligned),
// "m_BitSize" (aligned). Values are start + q / (2^b - 1) * range.
struct PackedFloatVector
{
    UInt32 m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    dynamic_array<UInt8> m_Data;
    UInt8 m_BitSize = 0;

    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

// Quaternion form: "m_NumItems", "m_Data" (aligned), then aligned again; 32
// bits per quaternion.
struct PackedQuatVector
{
    UInt32 m_NumItems = 0;
    dynamic_array<UInt8> m_Data;

    // m_NumItems * 32 bits inside m_Data.
    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Align();
    }
};

// Packs vertexCount * itemsPerVertex floats read from source (itemsPerVertex
// floats per vertex, sourceStride bytes between vertices) with bitSize bits
// over their [minimum, maximum]. With adjustBitsByRange the bit size grows by
// ceil(log2(range)) (lower for ranges below 1; at least 1 bit when the range
// is not 0); it is limited to 32.
void PackFloats(PackedFloatVector& vector, const float* source, int itemsPerVertex, int sourceStride,
                int vertexCount, int bitSize, bool adjustBitsByRange);
// Writes vertexCount vertices (-1: all items from firstItem on) of
// itemsPerVertex floats from item firstItem on, destStride bytes apart.
// False, nothing written, when the vector is inconsistent or the items asked
// for are not all there.
bool UnpackFloats(const PackedFloatVector& vector, float* dest, int itemsPerVertex, int destStride,
                  int firstItem = 0, int vertexCount = -1);

// Packs count values with the fewest bits that hold the largest one.
void PackInts(PackedBitVector& vector, const UInt32* values, int count);
void PackInts(PackedBitVector& vector, const UInt16* values, int count);
// Writes all m_NumItems values (truncated to 16 bits for UInt16). False,
// nothing written, when the vector is inconsistent.
bool UnpackInts(const PackedBitVector& vector, UInt32* dest);
bool UnpackInts(const PackedBitVector& vector, UInt16* dest);

// Packs count quaternions, 32 bits each: the index of the largest component
// and its sign (3 bits), the other three in 10, 10 and 9 bits (9 for the one
// after the largest).
void PackQuaternions(PackedQuatVector& vector, const Quaternionf* values, int count);
// Writes all m_NumItems quaternions; the largest component comes back from
// the unit length. False, nothing written, when the vector is inconsistent.
bool UnpackQuaternions(const PackedQuatVector& vector, Quaternionf* dest);
