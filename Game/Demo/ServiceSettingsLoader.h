#pragma once
// The game bundle's outside-service settings: the text resource "services" (Content/Game/services.json) read into
// the leaderboard, social-network and sharing glue when the level scene starts.

namespace Game {

// Configures the glue from the settings; false, with one error naming the resource and the path, when the text is
// missing, is no JSON or lacks a section or a setting. Nothing is configured then.
bool ApplyServiceSettings();

} // namespace Game
