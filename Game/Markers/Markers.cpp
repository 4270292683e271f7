/*
 * Declares the marker behaviours' script classes to the image it is given.
 */
#include "Game/Markers/Markers.h"

#include "Game/Level/GameImage.h"

#include "Platform/Managed/Image.h"

namespace Game {

void DeclareMarkers(managed::Image& image)
{
    // Names every marker the header defines; a new one needs its entry here too.
    managed::DeclareScriptClasses<EditorNote, BackdropLayer, DecorProp, TileShadow, WaterSurface, CameraBounds,
                                  PathGuide, HudAnchor, GoalArea, SpawnArea, AmbientLoop, ParallaxLayer,
                                  SafeAreaFrame>(image);
}

} // namespace Game
