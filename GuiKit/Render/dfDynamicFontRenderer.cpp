#include "GuiKit/Render/dfDynamicFontRenderer.h"

#include <deque>

namespace GuiKit {

namespace dynamicfontrendererfile {
// Idle renderers, first in first out; main thread only. Never destroyed.
std::deque<managed::Ref<dfDynamicFontRenderer>>& GetDynamicRendererPool()
{
    static auto* pool = new std::deque<managed::Ref<dfDynamicFontRenderer>>;
    return *pool;
}
} // namespace dynamicfontrendererfile

using namespace dynamicfontrendererfile;

managed::Ref<dfDynamicFontRenderer> dfDynamicFontRenderer::Obtain(managed::Ref<dfAbstractFont> font)
{
    auto& pool = GetDynamicRendererPool();
    managed::Ref<dfDynamicFontRenderer> renderer;
    if (pool.empty())
        renderer = managed::New<dfDynamicFontRenderer>();
    else
    {
        renderer = std::move(pool.front());
        pool.pop_front();
    }
    renderer->Reset();
    renderer->Font = std::move(font);
    return renderer;
}

int32_t dfDynamicFontRenderer::GetPooledCount() { return static_cast<int32_t>(GetDynamicRendererPool().size()); }

void dfDynamicFontRenderer::Render(managed::Ref<managed::String> text, managed::Ref<dfRenderData> destination)
{
    (void)text;
    (void)destination;
    RenderedSize = VelmoEngine::Vector2();
}

VelmoEngine::Vector2 dfDynamicFontRenderer::MeasureString(managed::Ref<managed::String> text)
{
    (void)text;
    return VelmoEngine::Vector2();
}

managed::Ref<dfFontRendererBase::FloatArray> dfDynamicFontRenderer::GetCharacterWidths(
    managed::Ref<managed::String> text)
{
    return FloatArray::Create(text ? static_cast<int32_t>(text->GetLength()) : 0);
}

void dfDynamicFontRenderer::Release()
{
    Reset();
    BottomColor.reset();
    GetDynamicRendererPool().emplace_back(this);
}

} // namespace GuiKit
