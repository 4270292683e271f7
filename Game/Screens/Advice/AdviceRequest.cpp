/*
 * Replays a stored show request by switching on form and handing the matching fields to the
 * matching AdviceManager method. Each case reads only the fields its form needs, so the rest can
 * stay at their defaults.
 */
#include "Game/Screens/Advice/AdviceRequest.h"

#include "Game/Screens/Advice/AdviceManager.h"

#include "ScriptApi/Prelude.h"

namespace Game {

void AdviceRequest::Reissue()
{
    // Without a manager the request is dropped silently; the check has to come before the
    // dereference below.
    if (!VelmoEngine::IsSome(manager))
        return;
    AdviceManager& m = *manager;
    switch (form)
    {
    case kQuestion: m.ShowQuestion(titleText, bodyText, ok, cancel); break;
    case kNotice: m.ShowNotice(titleText, bodyText, ok); break;
    case kInfo: m.ShowInfo(titleText, bodyText); break;
    case kCaptionedPicture:
        m.ShowCaptionedPicture(titleText, captionText, bodyText, ok, texture, titleSize, bodySize);
        break;
    case kConfirmation: m.ShowConfirmation(titleText, ok, cancel); break;
    case kNumberedPicture:
        m.ShowNumberedPicture(titleText, number, bodyText, ok, cancel, texture, titleSize, bodySize);
        break;
    case kPictureNotice: m.ShowPictureNotice(titleText, bodyText, ok, texture); break;
    // The one form that passes chosen, whose callback takes an int32_t, in place of ok.
    case kQuantityChoice:
        m.ShowQuantityChoice(titleText, bodyText, chosen, cancel, start, minimum, maximum, texture, price);
        break;
    case kEnemyCard: m.ShowEnemyCard(enemyRecord, ok); break;
    case kTowerCard: m.ShowTowerCard(towerRecord, ok, alternative); break;
    case kPowerUpCard: m.ShowPowerUpCard(powerUpRecord, ok); break;
    // An unlisted form value shows nothing.
    default: break;
    }
}

} // namespace Game
