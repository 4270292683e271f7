// Level 3's sprite show, on the touch picker's object: receives the button's "Play_Up" message (the button's name
// and the kit's suffix for Up) with the title as its target, logs it and writes the title's text, which the text
// sprite lays out again in its next update.
#include "Game/Demo/DemoScripts.h"

#include <string>
#include "Game/Sprites/MeshSprites/MeshTextSprite.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/Prelude.h"

namespace Game {
using namespace VelmoEngine::prelude;

namespace {

class SpriteShow : public MonoBehaviour
{
    VELMO_SCRIPT("Game", SpriteShow, MonoBehaviour)
    VELMO_METHODS(Play_Up)
    VELMO_FIELDS(0, m_Taps)

    void Start() { Debug::Log("Sprite show: ready"_s); }

    void Play_Up(Ref<GameObject> target)
    {
        ++m_Taps;
        const std::string name = target ? target->get_name()->ToUtf8() : std::string("(none)");
        Debug::Log("Sprite show: Play_Up reached " + get_gameObject()->get_name()->ToUtf8() + " with " + name +
                   " (tap " + std::to_string(m_Taps) + ")");
        if (Ref<MeshTextSprite> title = target ? target->GetComponent<MeshTextSprite>() : Ref<MeshTextSprite>())
            title->set_Text("Tapped "_s + m_Taps);
    }

    int32_t m_Taps = 0;
};
} // namespace

void DeclareSpriteShow(managed::Image& image)
{
    managed::DeclareScriptClasses<SpriteShow>(image);
}

} // namespace Game
