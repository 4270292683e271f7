/*
 * Fills a row of buttons with the available kinds and puts a background behind them that depends
 * on how many are unlocked. OpenList is the full way in: it closes the list when nothing is
 * unlocked, otherwise calls Open, which reads the kinds and shows the panel, and then
 * LoadBackground. RefreshButton updates one visible button, while RefreshIds rereads the kinds and
 * lays the buttons out again.
 */
#include "Game/Screens/Hud/PowerUpList.h"

#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Core/Quality.h"
#include "Game/Screens/Hud/HudReferences.h"

#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Prelude.h"
#include "Platform/Managed/Cast.h"

#include <algorithm>
#include <string>

namespace Game {

using managed::Ref;

namespace power_up_list_detail {

Ref<VelmoEngine::Texture> ListLoadTexture(const Ref<managed::String>& name)
{
    if (!name || name->ToUtf8().empty())
        return nullptr;
    Ref<VelmoEngine::Texture> texture;
    if (const Ref<managed::String> suffix = Quality::GetAssetSuffix())
        texture = managed::As<VelmoEngine::Texture>(
            VelmoEngine::Resources::Load(managed::String::FromUtf8(name->ToUtf8() + suffix->ToUtf8())));
    if (VelmoEngine::IsNone(texture))
        texture = managed::As<VelmoEngine::Texture>(VelmoEngine::Resources::Load(name));
    return VelmoEngine::IsSome(texture) ? texture : nullptr;
}

} // namespace power_up_list_detail

using namespace power_up_list_detail;

void PowerUpList::Awake()
{
    capacity = kCapacity;
    nameSource = get_gameObject()->GetComponent<ResourceNameList>();
    if (VelmoEngine::IsNone(nameSource))
        nameSource = nullptr;
}

void PowerUpList::RefreshButton(int32_t kind)
{
    if (kind > kLastKind || !options)
        return;
    for (const Ref<PowerUpKindButton>& button : *options)
        if (VelmoEngine::IsSome(button) && button->GetKind() == kind &&
            button->get_gameObject()->get_activeInHierarchy())
        {
            // On a button already following its count, Subscribe adds no second handler and just
            // renews icon and count, which makes it fit as a refresh.
            button->Subscribe();
            return;
        }
}

void PowerUpList::RefreshIds()
{
    const Ref<PowerUpManager> powerUps = HudReferences::Existing<PowerUpManager>();
    itemIds = powerUps ? powerUps->GetAvailableKinds() : nullptr;
    itemCount = itemIds ? std::min(itemIds->GetLength(), capacity) : 0;
    kinds = itemIds;
    Relayout();
}

void PowerUpList::OpenList()
{
    const Ref<PowerUpManager> powerUps = HudReferences::Existing<PowerUpManager>();
    if (!powerUps || powerUps->get_UnlockedKindCount() < 1)
    {
        Close();
        return;
    }
    Open();
    LoadBackground();
}

void PowerUpList::Open()
{
    const Ref<PowerUpManager> powerUps = HudReferences::Existing<PowerUpManager>();
    itemIds = powerUps ? powerUps->GetAvailableKinds() : nullptr;
    itemCount = itemIds ? std::min(itemIds->GetLength(), capacity) : 0;
    kinds = itemIds;
    Show();
}

void PowerUpList::LoadBackground()
{
    // The sprite lets go of the old texture before it is unloaded, so that it does not keep a
    // released one.
    if (VelmoEngine::IsSome(backgroundSprite))
        backgroundSprite->set_Texture(nullptr);
    if (VelmoEngine::IsSome(backgroundTexture))
        VelmoEngine::Resources::UnloadAsset(backgroundTexture);
    // Cleared so that the early return below leaves no reference to the unloaded texture.
    backgroundTexture = nullptr;
    const Ref<PowerUpManager> powerUps = HudReferences::Existing<PowerUpManager>();
    // 4 unlocked kinds give index 3; none, or no manager, gives -1 and leaves the background
    // empty.
    const int32_t index = powerUps ? powerUps->get_UnlockedKindCount() - 1 : -1;
    if (!nameSource || index < 0)
        return;
    backgroundTexture = ListLoadTexture(nameSource->GetName(index));
    if (VelmoEngine::IsSome(backgroundSprite))
        backgroundSprite->set_Texture(backgroundTexture);
}

void PowerUpList::Layout()
{
    const VelmoEngine::Vector3 start = TemplatePosition();
    for (int32_t i = 0; i < itemCount; ++i)
        if (const Ref<PowerUpKindButton> button = ActivateItem(i))
        {
            // With the default step of 0.12 along x, the button at index 3 stands 0.36 from the
            // template position.
            button->get_transform()->set_position(
                VelmoEngine::Vector3::op_Addition(start, VelmoEngine::Vector3::op_Multiply(itemStep, static_cast<float>(i))));
            AssignKind(i);
        }
}

} // namespace Game
