#pragma once
// The records of the catalogue's cards, held by the screen controller and read by the advice windows that show
// them: an enemy's, a tower's and a power-up's.

#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class EnemyCardRecord final : public managed::Object
{
    VELMO_MEMBERS(EnemyCardRecord)
    VELMO_FIELDS(managed::kFieldPublic, enemyKind, iconFrame, nameKey, descriptionKey, subtitleKey, iconFrames,
                 firstValue, secondValue, firstRating, secondRating, pictureFrame)

public:
    using FrameList = managed::List<int32_t>;

    EnemyCardRecord() = default;
    // The enemy kind the record stands for, and the frame of its icon on the new-enemy popup.
    int32_t enemyKind = 0;
    int32_t iconFrame = 0;
    managed::Ref<managed::String> nameKey;
    managed::Ref<managed::String> descriptionKey;
    managed::Ref<managed::String> subtitleKey;
    managed::Ref<FrameList> iconFrames;
    int32_t firstValue = 0;
    // -1: none.
    int32_t secondValue = -1;
    float firstRating = 0.0f;
    float secondRating = 0.0f;
    int32_t pictureFrame = 0;
};

// The frames of a tower's level icons; the icons use the first.
class CardIconSet final : public managed::Object
{
    VELMO_MEMBERS(CardIconSet)
    VELMO_FIELDS(managed::kFieldPublic, firstFrame)

public:
    CardIconSet() = default;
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
    managed::Ref<CardIconSet> iconSet;
    managed::Ref<ScaleList> iconScales;
    // Into the item catalogue.
    int32_t catalogueIndex = 0;
    int32_t pictureFrame = 0;
};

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
    // As the power-up manager knows it.
    int32_t powerUpKind = 0;
};

} // namespace Game
