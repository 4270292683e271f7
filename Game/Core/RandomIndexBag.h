#pragma once
// Draws random indices without repetition until each was drawn once; then a new round starts.

#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

#include <cstdint>

namespace Game {

class RandomIndexBag final : public managed::Object
{
    VELMO_MEMBERS(RandomIndexBag)
    VELMO_FIELDS(0, used, drawn)
    VELMO_METHODS(Init, Next, Reset)

public:
    // A count of 0 or less changes nothing.
    void Init(int32_t count);
    // An index in [0, count) not drawn this round; -1 without indices (never initialised, or only with 0), so a
    // caller with an empty list plays nothing instead of waiting for ever.
    int32_t Next();
    void Reset();

private:
    managed::Ref<managed::Array<bool>> used;
    int32_t drawn = 0;
};

} // namespace Game
