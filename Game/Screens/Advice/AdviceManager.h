#pragma once
// Shows advice, dialogs and announcements.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "ScriptApi/Core/GameObject.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class AdviceManager : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", AdviceManager, VelmoEngine::MonoBehaviour)

public:
    using Closed = managed::Func<void()>;

    void DismissAdvice() {}
    void ShowDialog(managed::Ref<managed::String> title, managed::Ref<managed::String> text, managed::Ref<Closed> onClosed)
    {
        (void)title, (void)text, (void)onClosed;
    }
    // The two sizes pass through to the dialog.
    void ShowAnnouncement(managed::Ref<managed::String> firstLine, managed::Ref<managed::String> secondLine,
                          managed::Ref<managed::String> body, managed::Ref<Closed> onClosed,
                          managed::Ref<VelmoEngine::GameObject> icon, float firstSize, float secondSize)
    {
        (void)firstLine, (void)secondLine, (void)body, (void)onClosed, (void)icon, (void)firstSize, (void)secondSize;
    }
};

} // namespace Game
