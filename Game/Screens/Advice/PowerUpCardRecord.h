/*
 * Plain data with two text keys and three integers, all listed as public managed fields; the
 * numbers start at zero and the keys unset until its creator fills them in.
 */
#pragma once
// What the power-up card shows of one power-up kind.

#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class PowerUpCardRecord final : public managed::Object
{
    VELMO_MEMBERS(PowerUpCardRecord)
    VELMO_FIELDS(managed::kFieldPublic, nameKey, descriptionKey, pictureFrame, captionNumber, powerUpKind)

public:
    PowerUpCardRecord() = default;

    managed::Ref<managed::String> nameKey;
    managed::Ref<managed::String> descriptionKey;
    int32_t pictureFrame = 0;
    int32_t captionNumber = 0;
    int32_t powerUpKind = 0;
};

} // namespace Game
