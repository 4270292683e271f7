#pragma once
// What the tower card shows of one catalogue tower: its texts' keys (their sizes and widths), the first frame of
// its level icons, the icons' scales and its picture.

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

// The frames of a tower's level icons: the base level's, the upgrades' follow it (one frame skipped).
class TowerIconSet final : public managed::Object
{
    VELMO_MEMBERS(TowerIconSet)
    VELMO_FIELDS(managed::kFieldPublic, firstFrame)

public:
    TowerIconSet() = default;
    int32_t firstFrame = 0;
};

class TowerCardRecord final : public managed::Object
{
    VELMO_MEMBERS(TowerCardRecord)
    VELMO_FIELDS(managed::kFieldPublic, nameKey, descriptionKey, iconSet, iconScales, catalogueIndex, pictureFrame)

public:
    using ScaleList = managed::List<float>;

    TowerCardRecord() = default;

    managed::Ref<managed::String> nameKey;
    managed::Ref<managed::String> descriptionKey;
    managed::Ref<TowerIconSet> iconSet;
    managed::Ref<ScaleList> iconScales;
    int32_t catalogueIndex = 0;
    int32_t pictureFrame = 0;
};

} // namespace Game
