/*
 * Registers the screen classes of the game (HUD, menu, shop, advice windows and widgets) with a
 * managed image, so that they are known there by namespace and name. Script components go through
 * DeclareScriptClasses in batches, while plain records, the one enum and a few sealed helpers each
 * get a ClassBuilder with their name and flags spelled out. Field and method lists stay in the
 * class bodies, so a new field is added there and not here, but a new class needs both its header
 * above and an entry below. All the work runs through one function that fills the image it is
 * handed and keeps no state of its own.
 */
#include "Game/Level/GameImage.h"

#include "Game/Level/TileSlotController.h"
#include "Game/Screens/Advice/AdviceManager.h"
#include "Game/Screens/Hud/CameraPathMover.h"
#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Screens/Hud/ComboPopupSpawner.h"
#include "Game/Screens/Hud/GameScreen.h"
#include "Game/Screens/Hud/GateArrow.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/Hud/PanelController.h"
#include "Game/Screens/Hud/PowerUpButton.h"
#include "Game/Screens/Hud/PowerUpDrawer.h"
#include "Game/Screens/Hud/TowerOptionSlot.h"
#include "Game/Screens/Hud/TowerPopupMenu.h"
#include "Game/Screens/Widgets/AnimatedPanel.h"
#include "Game/Screens/Widgets/ItemButtonBase.h"
#include "Game/Screens/Menu/ItemSlot.h"
#include "Game/Screens/Menu/MenuManager.h"
#include "Game/Screens/Menu/ResultsScreen.h"
#include "Game/Screens/Menu/ScreenController.h"
#include "Game/Screens/Menu/ScreenSupport.h"
#include "Game/Screens/Menu/TouchDragController.h"
#include "Game/Screens/Widgets/TweenedWidget.h"
#include "Game/Screens/Shop/CatalogList.h"
#include "Game/Screens/Shop/ItemUnlockScreen.h"
#include "Game/Screens/Shop/ShopController.h"
#include "Game/Screens/Shop/ShopScreen.h"

// ---- wg1 includes
#include "Game/Screens/Widgets/AlphaPulse.h"
#include "Game/Screens/Widgets/ColumnMenuPanel.h"
#include "Game/Screens/Widgets/FadingWidget.h"
#include "Game/Screens/Widgets/MenuPanelBase.h"
#include "Game/Screens/Widgets/PathMover.h"
#include "Game/Screens/Widgets/RingMenuPanel.h"
#include "Game/Screens/Widgets/RowMenuPanel.h"
// (end wg1)
// ---- wg2 includes
#include "Game/Screens/Widgets/ComboPopup.h"
#include "Game/Screens/Widgets/CompareLogger.h"
#include "Game/Screens/Widgets/ControlReparenter.h"
#include "Game/Screens/Widgets/GreenMarkerGizmo.h"
#include "Game/Screens/Widgets/LocalizedLabel.h"
#include "Game/Screens/Widgets/ObjectCensus.h"
#include "Game/Screens/Widgets/PauseBackdrop.h"
#include "Game/Screens/Widgets/RedMarkerGizmo.h"
#include "Game/Screens/Widgets/StarRow.h"
// (end wg2)
// ---- wg3 includes
#include "Game/Screens/Widgets/FlatOrbitingProp.h"
#include "Game/Screens/Widgets/IdleAnimationPlayer.h"
#include "Game/Screens/Widgets/IdleEffectButton.h"
#include "Game/Screens/Widgets/OrbitingProp.h"
#include "Game/Screens/Widgets/RotationLock.h"
// (end wg3)
// ---- adv includes
#include "Game/Screens/Advice/AdviceEntry.h"
#include "Game/Screens/Advice/AdviceRequest.h"
#include "Game/Screens/Advice/EnemyCardRecord.h"
#include "Game/Screens/Advice/PowerUpCardRecord.h"
#include "Game/Screens/Advice/TowerCardRecord.h"
// (end adv)
// ---- tut includes
// (end tut)
// ---- gs includes
// The game screen's fields name these classes, which include the screen themselves.
#include "Game/Combat/Dimmer/SceneDimmer.h"
#include "Game/Level/LevelController.h"
#include "Game/Sprites/Atlas/TPSprite.h"
#include "Game/Sprites/MeshSprites/MeshSpriteBase.h"
#include "Game/Sprites/MeshSprites/MeshTextSprite.h"
#include "Game/Screens/Widgets/PauseBackdrop.h"
// (end gs)
// ---- hud includes
#include "Game/Screens/Hud/LockablePowerUpButton.h"
#include "Game/Screens/Hud/PopupCloser.h"
#include "Game/Screens/Hud/PowerUpKindButton.h"
#include "Game/Screens/Hud/PowerUpList.h"
#include "Game/Screens/Hud/ResourceNameList.h"
// (end hud)
// ---- e2e includes
// (end e2e)

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

namespace Game {

// Runs straight through without a branch or a result; the image passed in is the only thing it
// changes. Nothing here remembers an earlier call, so a second call with the same image would
// declare the same names again. The PathEntryKind block lists its values by hand, so an enumerator
// added to that enum stays out of the image until it gets an EnumValue line too.
void DeclareScreenClasses(managed::Image& image)
{
    // These classes need no name strings here: a script class states its namespace and base in its
    // own VELMO_SCRIPT line, as ScreenController does with "Game" and MonoBehaviour.
    managed::DeclareScriptClasses<GateArrow, CoinsCounter, ShopScreen, ItemUnlockScreen, CatalogList, HudReferences,
                                  PanelController, GameScreen, CameraPathMover, AdviceManager, ResultsScreen>(image);
    managed::DeclareScriptClasses<TowerPopupMenu, PowerUpDrawer>(image);
    // The catalogue's icon records before the screen that lists them.
    managed::ClassBuilder<CatalogueFrames>(image, "Game", "CatalogueFrames",
                                           managed::kClassSerializable | managed::kClassSealed)
        .Members();
    // An entry holds a reference to a CatalogueFrames, which is why the frames are declared just
    // above it. The name is a string separate from the C++ type, so renaming the class means
    // changing both.
    managed::ClassBuilder<CatalogueEntry>(image, "Game", "CatalogueEntry",
                                          managed::kClassSerializable | managed::kClassSealed)
        .Members();
    // ScreenController stands last because its fields refer to classes listed before it:
    // AnimatedPanel, TweenedWidget and TouchDragController. ItemButtonBase is likewise listed
    // before the TowerOptionSlot call below. Keep a new class that others build on towards the
    // front.
    managed::DeclareScriptClasses<AnimatedPanel, TweenedWidget, ItemButtonBase, ItemSlot, MenuManager,
                                  TouchDragController, ScreenSupport, CatalogueIcon, ScreenController>(image);
    // The popup's buttons, over the item button base.
    managed::DeclareScriptClasses<TowerOptionSlot>(image);
    // The power-up bar's buttons and the shop's sale.
    managed::DeclareScriptClasses<PowerUpButton, ShopController>(image);
    // Declared through the builder, with its name given here, and sealed without the serializable
    // flag that the catalogue records carry.
    managed::ClassBuilder<ComboPopupSpawner>(image, "Game", "ComboPopupSpawner", managed::kClassSealed).Members();
    // ---- wg1
    managed::ClassBuilder<PathEntryKind>(image, "Game", "PathEntryKind")
        .EnumValue("Jump", PathEntryKind::Jump)
        .EnumValue("EntryForward", PathEntryKind::EntryForward)
        .EnumValue("EntryBackward", PathEntryKind::EntryBackward)
        .EnumValue("Reserved16", PathEntryKind::Reserved16)
        .EnumValue("Reserved17", PathEntryKind::Reserved17)
        .EnumValue("TargetBackward", PathEntryKind::TargetBackward)
        .EnumValue("TargetForward", PathEntryKind::TargetForward);
    // Sealed but not serializable, unlike the icon and card records.
    managed::ClassBuilder<PathMoveTicket>(image, "Game", "PathMoveTicket", managed::kClassSealed).Members();
    // PathMover comes after the entry kinds and the move ticket declared above.
    managed::DeclareScriptClasses<PathMover, FadingWidget, AlphaPulse>(image);
    // (end wg1)
    // ---- wg2
    managed::DeclareScriptClasses<PauseBackdrop, ComboPopup, StarRow, LocalizedLabel, ControlReparenter,
                                  RedMarkerGizmo, GreenMarkerGizmo, ObjectCensus, CompareLogger>(image);
    // (end wg2)
    // ---- wg3
    managed::DeclareScriptClasses<IdleAnimationPlayer, OrbitingProp, FlatOrbitingProp, IdleEffectButton, RotationLock>(
        image);
    // (end wg3)
    // ---- adv
    // The advice windows' scene records, the cards' records and the waiting requests.
    managed::ClassBuilder<AdviceEntry>(image, "Game", "AdviceEntry", managed::kClassSerializable | managed::kClassSealed)
        .Members();
    managed::ClassBuilder<AdviceObjTransform>(image, "Game", "AdviceObjTransform",
                                              managed::kClassSerializable | managed::kClassSealed)
        .Members();
    // EnemyCatalogueRecord, declared further down, refers to this record in its card field, so
    // this one has to stay ahead of it to keep the order used for the icon records.
    managed::ClassBuilder<EnemyCardRecord>(image, "Game", "EnemyCardRecord",
                                           managed::kClassSerializable | managed::kClassSealed)
        .Members();
    // This type has no include of its own name above; it arrives through one of the other headers,
    // so removing an include that looks unneeded can break this line.
    managed::ClassBuilder<TowerIconSet>(image, "Game", "TowerIconSet", managed::kClassSerializable | managed::kClassSealed)
        .Members();
    managed::ClassBuilder<TowerCardRecord>(image, "Game", "TowerCardRecord",
                                           managed::kClassSerializable | managed::kClassSealed)
        .Members();
    // ScreenController's powerUpCards list holds these records, yet the screen is declared
    // earlier. The records-first order kept for the icons therefore does not extend to the card
    // lists.
    managed::ClassBuilder<PowerUpCardRecord>(image, "Game", "PowerUpCardRecord",
                                             managed::kClassSerializable | managed::kClassSealed)
        .Members();
    // The card records above carry the serializable flag and this request does not; adding a field
    // to it does not change that.
    managed::ClassBuilder<AdviceRequest>(image, "Game", "AdviceRequest", managed::kClassSealed).Members();
    // (end adv)
    // ---- tut
    // The catalogue's enemy records, held by the screen controller.
    managed::ClassBuilder<EnemyCatalogueRecord>(image, "Game", "EnemyCatalogueRecord",
                                                managed::kClassSerializable | managed::kClassSealed)
        .Members();
    // (end tut)
    // ---- gs
    // (end gs)
    // ---- hud
    managed::DeclareScriptClasses<PowerUpKindButton, LockablePowerUpButton, PopupCloser, PowerUpList,
                                  ResourceNameList>(image);
    // (end hud)
    // ---- e2e
    // (end e2e)
}

} // namespace Game
