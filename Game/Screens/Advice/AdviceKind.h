#pragma once
// What an advice window shows; each kind is served by one entry of the advice manager.

#include <cstdint>

namespace Game {

enum class AdviceKind : int32_t
{
    Question = 0,
    Notice = 1,
    Info = 2,
    QuantityChoice = 3,
    CaptionedPicture = 4,
    Confirmation = 5,
    NumberedPicture = 6,
    EnemyCard = 7,
    TowerCard = 8,
    PowerUpCard = 9,
    PictureNotice = 10,
    TowerCardPassive = 11,
    EnemyCardPassive = 12,
    // No window is current.
    None = 13,
};

// The card kinds that leave the scene behind visible and touchable.
constexpr bool IsPassiveAdvice(AdviceKind kind)
{
    return kind == AdviceKind::PowerUpCard || kind == AdviceKind::TowerCardPassive ||
           kind == AdviceKind::EnemyCardPassive;
}

} // namespace Game
