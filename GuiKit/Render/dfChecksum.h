#pragma once
// dfChecksum: a running table-driven checksum over 32-bit values. The render pass folds one value per control from
// the root down, so a control's checksum tells whether anything on its chain changed since its buffer was clipped.

#include <cstdint>

#include "Platform/Managed/Object.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfChecksum : public managed::Object
{
    VELMO_SCRIPT("", dfChecksum, managed::Object)
    VELMO_STATIC_FIELDS(0, InitialValue)
    VELMO_METHODS(Update)

public:
    // Where every pass starts.
    static inline uint32_t InitialValue = 0xFFFFFFFFu;

    // Folds the value's four bytes, lowest first, into the checksum (the reflected CRC-32 step, not inverted).
    static uint32_t Update(uint32_t checksum, int32_t value);
};

} // namespace GuiKit
