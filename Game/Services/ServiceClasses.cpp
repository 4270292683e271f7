/*
 * Declares the service classes to the managed image and switches the leaderboard service on. Until
 * this has run, GameCenterGlue::supported is false, so signing in and reporting return early. Most
 * classes go through DeclareScriptClasses, while AchievementMetadataEntry and SocialNetworkGlue
 * are built singly and marked sealed.
 */
#include "Game/Level/GameImage.h"

#include "Game/Services/AttributionComponent.h"
#include "Game/Services/GameCenterGlue.h"
#include "Game/Services/GlueListeners.h"
#include "Game/Services/InstallTracker.h"
#include "Game/Services/NativeDialogGlue.h"
#include "Game/Services/NativeDialogs.h"
#include "Game/Services/ShareManager.h"
#include "Game/Services/SharingProvider.h"
#include "Game/Services/ShortMessageListener.h"
#include "Game/Services/SocialNetworkGlue.h"
#include "Game/Services/SocialSdkListener.h"
#include "Game/Services/VideoRecordingGlue.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

namespace Game {

void DeclareServiceClasses(managed::Image& image)
{
    // The entry derives from managed::Object and is no scene component, so it is declared by name
    // with its members here.
    managed::ClassBuilder<AchievementMetadataEntry>(image, "Game", "AchievementMetadataEntry", managed::kClassSealed)
        .Members();
    managed::DeclareScriptClasses<RecordingSdkListener, LeaderboardsListener, DeviceUtilitiesListener>(image);
    // The leaderboard service is there on every device the game runs on.
    GameCenterGlue::supported = true;
    // InstallTracker derives from AttributionComponent, which is listed ahead of it.
    managed::DeclareScriptClasses<AttributionComponent, InstallTracker, GameCenterGlue, ShareManager>(image);
    managed::DeclareScriptClasses<SharingProvider, ShortMessageProvider, NullSharingProvider, SocialSdkListener,
                                  ShortMessageListener>(image);
    managed::DeclareScriptClasses<VideoRecordingGlue, NativeDialogGlue, NativeDialogs>(image);
    managed::ClassBuilder<SocialNetworkGlue>(image, "Game", "SocialNetworkGlue", managed::kClassSealed).Members();
}

} // namespace Game
