// The GUI level's script (level "GuiDemo"): a label, a button and a laid-out window holding a label, a text field
// and a button drawn by the immediate-mode GUI each GUI event; pressing the window's button logs "GUI button
// clicked: " and the field's text.
#include "Game/Demo/DemoScripts.h"

#include "Game/Sprites/Atlas/TPFramePlayers.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/Prelude.h"

namespace Game {
using namespace VelmoEngine::prelude;

namespace guiwindowdemo {

class GuiWindowDemo : public MonoBehaviour
{
    VELMO_SCRIPT("Game", GuiWindowDemo, MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, flag)

public:
    void OnGUI() {}

    managed::Ref<TPAnimation> flag;
};

} // namespace guiwindowdemo

void DeclareGuiWindowDemo(managed::Image& image)
{
    managed::DeclareScriptClasses<guiwindowdemo::GuiWindowDemo>(image);
}

} // namespace Game
