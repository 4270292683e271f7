#pragma once
// Reusable integer identifiers: fresh ones come out as 1, 2, 3, ...; a freed
// index is the next one handed out (last freed, first reused). Index 0 is
// never handed out. No lock.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class IndexFreeList
{
public:
    IndexFreeList();

    SInt32 Allocate();
    // Indices never handed out (0, negative, past the largest) are reported
    // and ignored.
    void Free(SInt32 index);

private:
    dynamic_array<SInt32> m_Next; // entry i: the next free index after i
    SInt32 m_FirstFree;
};
