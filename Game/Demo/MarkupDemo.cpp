// MarkupPanel, beside level 1's rich-text label: the label fits only a portrait screen of 320 x 480 pixels or more
// (above the UI's controls, which start 250 pixels down), so every Update shows it there and hides it on smaller or
// landscape screens, where it would cover the level the other player tests read. Once the root has drawn it (the
// script's 4th Update) it logs the label's buffers in gather order ("UI: markup " lines): each buffer's material
// name and vertex count, then the totals. The label's RenderBuffers, asked again, hands back the gathered list
// without a new layout.
#include "Game/Demo/DemoScripts.h"

#include <string>
#include "GuiKit/Controls/IDFMultiBufferControl.h"
#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Render/dfRenderData.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Material.h"

namespace Game {
using namespace VelmoEngine::prelude;

namespace markupdemo {

void Log(const std::string& line)
{
    Debug::Log("UI: markup " + line);
}

class MarkupPanel : public MonoBehaviour
{
    VELMO_SCRIPT("Game", MarkupPanel, MonoBehaviour)

    void Update()
    {
        // The label is the one control on this object.
        Ref<GuiKit::dfControl> label = GetComponent<GuiKit::dfControl>();
        auto* multi = dynamic_cast<GuiKit::IDFMultiBufferControl*>(label.Get());
        if (!multi)
        {
            if (++m_Updates == 1)
                Debug::LogError("UI: markup: no multi-buffer control beside the panel's script"_s);
            return;
        }
        label->set_IsVisible(VelmoEngine::Screen::get_width() >= 320 && VelmoEngine::Screen::get_height() >= 480);
        if (++m_Updates != 4)
            return;
        Ref<GuiKit::dfList<Ref<GuiKit::dfRenderData>>> buffers = multi->RenderBuffers();
        const int32_t count = buffers ? buffers->get_Count() : 0;
        int32_t total = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            const Ref<GuiKit::dfRenderData>& data = (*buffers)[i];
            const int32_t vertices = data && data->Vertices ? data->Vertices->get_Count() : 0;
            total += vertices;
            const std::string material =
                data && data->Material ? data->Material->get_name()->ToUtf8() : std::string("no material");
            Log("buffer " + std::to_string(i) + ": " + material + ", " + std::to_string(vertices) + " vertices");
        }
        Log(std::to_string(count) + " buffer(s), " + std::to_string(total) + " vertices");
    }

    int m_Updates = 0;
};

} // namespace markupdemo

void DeclareMarkupDemo(managed::Image& image)
{
    managed::DeclareScriptClasses<markupdemo::MarkupPanel>(image);
}

} // namespace Game
