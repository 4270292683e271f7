/*
 * Loads the service settings resource, checks it section by section with one JSON reader, and
 * hands each section to the glue it belongs to. Reading and configuring are separate phases: the
 * first failed check ends the reading, its error is logged, and the configuring calls are not
 * reached.
 */
#include "Game/Demo/ServiceSettingsLoader.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Core/GameStrings.h"
#include "Game/Level/JsonNumbers.h"
#include "Game/Services/GameCenterGlue.h"
#include "Game/Services/ShareManager.h"
#include "Game/Services/SocialNetworkGlue.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Core/TextAsset.h"
#include "ScriptApi/Prelude.h"

#include <string>

namespace Game {
using namespace VelmoEngine::prelude;
namespace GS = GameStrings;

bool ApplyServiceSettings()
{
    const Ref<VelmoEngine::TextAsset> asset =
        VelmoEngine::As<VelmoEngine::TextAsset>(VelmoEngine::Resources::Load(Str(GS::kServicesResource)));
    // Handed to the reader below, so it must outlive it; after a failed read it holds the text
    // that is logged.
    std::string error;
    JsonNumbers::Reader reader(std::string(GS::kServicesResource), error);
    Ref<managed::Object> root;
    Ref<managed::Hashtable> table;
    Ref<managed::Hashtable> leaderboards;
    Ref<managed::Hashtable> social;
    Ref<managed::Hashtable> sharing;
    // Stays null when the settings have no tiles section, and is passed on as null in that case.
    // The other three sections must be present for the read to succeed.
    Ref<managed::Hashtable> tiles;
    Ref<String> prefix;
    Ref<String> leaderboard;
    // Every section is read before any glue takes a setting, so a bad file configures nothing.
    const bool read = asset ? reader.Parse(asset->get_text() ? asset->get_text()->ToUtf8() : std::string(), root) &&
                                  reader.Table(root, {}, table) &&
                                  reader.Table(table, GS::kDemoServicesLeaderboards, {}, leaderboards) &&
                                  reader.Text(leaderboards, GS::kDemoServicesPrefix, GS::kDemoServicesLeaderboards, prefix) &&
                                  reader.Text(leaderboards, GS::kDemoServicesBoard, GS::kDemoServicesLeaderboards, leaderboard) &&
                                  reader.Table(table, GS::kDemoServicesSocial, {}, social) &&
                                  reader.Table(table, GS::kDemoServicesSharing, {}, sharing) &&
                                  // The tiles' section may be left out.
                                  (!table->ContainsKey(Str(GS::kTileServicesSection)) ||
                                   reader.Table(table, GS::kTileServicesSection, {}, tiles))
                            : reader.Fail({}, GS::kDemoServicesNoResource);
    if (!read)
    {
        VelmoEngine::Debug::LogError(error);
        return false;
    }
    // The glue names its own refusals (a setting that is no text, one too long for the service).
    const bool configured = GameCenterGlue::Configure(prefix, leaderboard);
    // These calls run even when the leaderboard glue has returned false, so one refused setting
    // there does not hold back the other services.
    SocialNetworkGlue::Configure(social);
    ShareManager::Configure(sharing);
    RotatingTileManager::Configure(tiles);
    // Reports the leaderboard glue's answer alone.
    return configured;
}

} // namespace Game
