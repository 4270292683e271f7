#pragma once
// Shows advice, dialogs and announcements. One dialog or announcement shows at a time; its close (the player's
// tap on it) hides it and runs its on-closed callback once. The panels and their look come with the screens.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Texture.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class AdviceManager : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", AdviceManager, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, windowAnimation, hideClip)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, shown, title, secondLine, body, icon,
                 onClosed, adviceShown, picture, towerCardItem)
    VELMO_METHODS(DismissAdvice, ShowDialog, ShowAnnouncement, ShowPictureNotice, GetHideDuration, Close,
                  ShowEnemyCard, ShowPowerUpCard)
    VELMO_OVERLOADS(ShowTowerCard, void(int32_t), void(int32_t, managed::Ref<managed::Func<void()>>, bool))

public:
    using Closed = managed::Func<void()>;

    // What shows: nothing, a dialog or an announcement.
    enum Shown : int32_t
    {
        kNothing = 0,
        kDialog = 1,
        kAnnouncement = 2,
        kTowerCard = 3,
    };

    void DismissAdvice() { adviceShown = false; }
    // A new dialog or announcement replaces the one showing (whose callback then does not run).
    void ShowDialog(managed::Ref<managed::String> dialogTitle, managed::Ref<managed::String> text,
                    managed::Ref<Closed> closed);
    // The two sizes pass through to the dialog.
    void ShowAnnouncement(managed::Ref<managed::String> firstLine, managed::Ref<managed::String> line2,
                          managed::Ref<managed::String> text, managed::Ref<Closed> closed,
                          managed::Ref<VelmoEngine::GameObject> iconObject, float firstSize, float secondSize);
    // A dialog with a picture.
    void ShowPictureNotice(managed::Ref<managed::String> dialogTitle, managed::Ref<managed::String> text,
                           managed::Ref<Closed> closed, managed::Ref<VelmoEngine::Texture> image);
    // Seconds the window takes to hide: the length of windowAnimation's hideClip, read at each call; 0 without
    // either.
    float GetHideDuration() const;
    // The player's tap on the dialog: hides it, then runs its callback. Nothing when nothing shows.
    void Close();
    // The catalogue's information cards of an enemy kind, a tower item and a power-up (they come with the
    // screens).
    void ShowEnemyCard(int32_t kind) { (void)kind; }
    void ShowTowerCard(int32_t item) { ShowTowerCard(item, nullptr, false); }
    // The tower card of a catalogue item; a callback makes it a card to close (its OK), none a passive one. The
    // body is the item's tip when alternative is set, else its description.
    void ShowTowerCard(int32_t item, managed::Ref<Closed> closed, bool alternative);
    void ShowPowerUpCard(int32_t kind) { (void)kind; }
    bool IsShowing() const { return shown != kNothing; }

    int32_t shown = kNothing;
    managed::Ref<managed::String> title;       // the dialog's title, the announcement's first line
    managed::Ref<managed::String> secondLine;  // the announcement's second line
    managed::Ref<managed::String> body;
    managed::Ref<VelmoEngine::GameObject> icon;
    managed::Ref<Closed> onClosed;
    bool adviceShown = false;
    managed::Ref<VelmoEngine::Texture> picture;
    // The default window's animation and the name of its hide clip (scene data).
    managed::Ref<VelmoEngine::Animation> windowAnimation;
    managed::Ref<managed::String> hideClip;
    // The catalogue item of the tower card showing; -1 for none.
    int32_t towerCardItem = -1;
};

} // namespace Game
