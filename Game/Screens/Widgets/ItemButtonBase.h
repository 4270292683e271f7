#pragma once
// The base of every item button of a panel (power-up buttons, tower options, catalogue slots): the item kind it
// stands for, its picture, and the hooks the concrete buttons fill in. The look operations (empty, available,
// locked) serve the catalogue's slots.

#include "Game/Sprites/MeshSprites/MeshSpriteBase.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class ItemButtonBase : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", ItemButtonBase, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, icon, kind)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, subscribed)
    VELMO_METHODS(Refresh, SetKind, OnItemShown, Unsubscribe, GetKind, ShowEmpty, ShowAvailable, ShowLocked,
                  ResetLook)

public:
    ItemButtonBase() = default;

    // ---- Hooks of the concrete buttons ----
    virtual void Refresh();
    // The kind's meaning is the subclass's: a power-up kind, a tower kind, a catalogue index.
    virtual void SetKind(int32_t value);
    virtual void OnItemShown();
    virtual void Unsubscribe();
    int32_t GetKind() const { return kind; }

    // ---- The catalogue slots' looks ----
    virtual void ShowEmpty() {}
    virtual void ShowAvailable(bool visible) { (void)visible; }
    virtual void ShowLocked() {}
    virtual void ResetLook() {}

    managed::Ref<MeshSpriteBase> icon;
    int32_t kind = 0;
    // Whether the button follows an event now (the subclass's subscription).
    bool subscribed = false;
};

} // namespace Game
