#pragma once
// The value layout of a clip constant: one ValueConstant per animated value
// (its binding ID, type ID, value type and index in its typed array).
#include "Runtime/Animation/Constant/BlobTransfer.h"
#include "Runtime/Animation/Constant/OffsetPtr.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace tavrin::animation
{

struct ValueConstant
{
    static constexpr UInt32 kDefaultType = 10;

    UInt32 m_ID = 0;
    UInt32 m_TypeID = 0;
    UInt32 m_Type = kDefaultType;
    UInt32 m_Index = 0;

    static const char* GetTypeString() { return "ValueConstant"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_TypeID, "m_TypeID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};

struct ValueArrayConstant
{
    UInt32 m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_Count, m_ValueArray, "m_ValueArray");
    }
};

} // namespace tavrin::animation

VELMO_TRANSFER_AS_BLOCK(tavrin::animation::ValueConstant);
