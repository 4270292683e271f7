/*
 * Holds the combined arguments of eleven different show calls in one managed object, with form
 * telling which of them apply. Whoever creates it fills in manager, form and that form's fields;
 * Reissue then reads them without changing them.
 */
#pragma once
// A show request that came while a window animated: every argument it was made with, to make it again unchanged.

#include "Game/Screens/Advice/EnemyCardRecord.h"
#include "Game/Screens/Advice/PowerUpCardRecord.h"
#include "Game/Screens/Advice/TowerCardRecord.h"

#include "ScriptApi/Rendering/Texture.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class AdviceManager;

class AdviceRequest final : public managed::Object
{
    VELMO_MEMBERS(AdviceRequest)
    VELMO_FIELDS(0, manager, form, titleText, captionText, bodyText, ok, cancel, chosen, texture, titleSize,
                 bodySize, number, start, minimum, maximum, price, alternative, enemyRecord, towerRecord,
                 powerUpRecord)
    VELMO_METHODS(Reissue)

public:
    // Which show request it was.
    enum Form : int32_t
    {
        // Values run from 0 up to 10 for kPowerUpCard. A new one needs its own case in Reissue, or
        // the default branch drops the request.
        kQuestion = 0,
        kNotice,
        kInfo,
        kCaptionedPicture,
        kConfirmation,
        kNumberedPicture,
        kPictureNotice,
        kQuantityChoice,
        kEnemyCard,
        kTowerCard,
        kPowerUpCard,
    };

    AdviceRequest() = default;

    // The same request again, on the same manager.
    void Reissue();

    managed::Ref<AdviceManager> manager;
    // Stored as int32_t, so it can hold a value outside Form.
    int32_t form = kNotice;
    managed::Ref<managed::String> titleText;
    managed::Ref<managed::String> captionText;
    managed::Ref<managed::String> bodyText;
    managed::Ref<managed::Func<void()>> ok;
    managed::Ref<managed::Func<void()>> cancel;
    managed::Ref<managed::Func<void(int32_t)>> chosen;
    managed::Ref<VelmoEngine::Texture> texture;
    // Both sizes are read for kCaptionedPicture and kNumberedPicture only.
    float titleSize = 0.0f;
    float bodySize = 0.0f;
    int32_t number = 0;
    // These four serve kQuantityChoice alone.
    int32_t start = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t price = 0;
    bool alternative = false;
    // One record per card form; only the one matching form is read.
    managed::Ref<EnemyCardRecord> enemyRecord;
    managed::Ref<TowerCardRecord> towerRecord;
    managed::Ref<PowerUpCardRecord> powerUpRecord;
};

} // namespace Game
