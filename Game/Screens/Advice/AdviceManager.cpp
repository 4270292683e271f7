#include "Game/Screens/Advice/AdviceManager.h"

#include "Game/Combat/Towers/ItemCatalog.h"

#include "ScriptApi/Prelude.h"

namespace Game {

void AdviceManager::ShowDialog(managed::Ref<managed::String> dialogTitle, managed::Ref<managed::String> text,
                               managed::Ref<Closed> closed)
{
    shown = kDialog;
    title = std::move(dialogTitle);
    secondLine = nullptr;
    body = std::move(text);
    icon = nullptr;
    onClosed = std::move(closed);
    picture = nullptr;
}

void AdviceManager::ShowPictureNotice(managed::Ref<managed::String> dialogTitle, managed::Ref<managed::String> text,
                                      managed::Ref<Closed> closed, managed::Ref<VelmoEngine::Texture> image)
{
    ShowDialog(std::move(dialogTitle), std::move(text), std::move(closed));
    picture = std::move(image);
}

void AdviceManager::ShowAnnouncement(managed::Ref<managed::String> firstLine, managed::Ref<managed::String> line2,
                                     managed::Ref<managed::String> text, managed::Ref<Closed> closed,
                                     managed::Ref<VelmoEngine::GameObject> iconObject, float, float)
{
    shown = kAnnouncement;
    title = std::move(firstLine);
    secondLine = std::move(line2);
    body = std::move(text);
    icon = std::move(iconObject);
    onClosed = std::move(closed);
    picture = nullptr;
}

void AdviceManager::ShowTowerCard(int32_t item, managed::Ref<Closed> closed, bool alternative)
{
    const managed::Ref<ItemCatalog> catalog = ItemCatalog::get_IsAvailable() ? ItemCatalog::get_Instance() : nullptr;
    (void)alternative;
    ShowDialog(catalog ? catalog->GetItemName(item) : managed::String::FromUtf8(""),
               !catalog ? managed::String::FromUtf8("")
                        : catalog->GetItemDescription(item),
               std::move(closed));
    shown = kTowerCard;
    towerCardItem = item;
}

float AdviceManager::GetHideDuration() const
{
    if (VelmoEngine::IsNone(windowAnimation) || !hideClip)
        return 0.0f;
    const managed::Ref<VelmoEngine::AnimationClip> clip = windowAnimation->GetClip(hideClip);
    return VelmoEngine::IsSome(clip) ? clip->get_length() : 0.0f;
}

void AdviceManager::Close()
{
    if (shown == kNothing)
        return;
    shown = kNothing;
    towerCardItem = -1;
    // Taken first: the callback may show the next one.
    managed::Ref<Closed> closed = std::move(onClosed);
    onClosed = nullptr;
    if (closed)
        closed->Invoke();
}

} // namespace Game
