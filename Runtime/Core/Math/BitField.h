/*
 * Wraps a plain 32-bit word in its own type so that it can be serialized and compared as a mask.
 */
#pragma once
// A 32-bit mask of layers (a script's LayerMask), serialized as "m_Bits".
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Core/Transfer/TransferHelpers.h"

struct BitField
{
    UInt32 m_Bits = 0;

    BitField() = default;
    // Explicit, so a plain integer does not silently turn into a mask.
    explicit BitField(UInt32 bits) : m_Bits(bits) {}

    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 0x400000 | kFieldFlagHidden);
    }

    bool operator==(const BitField& other) const { return m_Bits == other.m_Bits; }
};
VELMO_TRANSFER_AS_BLOCK(BitField);
