#pragma once
// What the enemy card shows of one enemy kind: its texts' keys, icons, two values and two ratings.

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class EnemyCardRecord final : public managed::Object
{
    VELMO_MEMBERS(EnemyCardRecord)
    VELMO_FIELDS(managed::kFieldPublic, nameKey, descriptionKey, subtitleKey, iconFrames, firstValue, secondValue,
                 firstRating, secondRating, pictureFrame)

public:
    using FrameList = managed::List<int32_t>;
    // The second value's "none".
    static constexpr int32_t kNoValue = -1;

    EnemyCardRecord() = default;

    managed::Ref<managed::String> nameKey;
    managed::Ref<managed::String> descriptionKey;
    managed::Ref<managed::String> subtitleKey;
    managed::Ref<FrameList> iconFrames;
    int32_t firstValue = 0;
    int32_t secondValue = kNoValue;
    float firstRating = 0.0f;
    float secondRating = 0.0f;
    int32_t pictureFrame = 0;
};

} // namespace Game
