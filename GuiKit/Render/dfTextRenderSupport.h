#pragma once
// What both text renderers (bitmap and dynamic font) share: the tag names they test tokens against, the colour
// tags' stack and the colour arithmetic of their quads.

#include "ScriptApi/Math/Color.h"

#include "Platform/Managed/Class.h"

#include <deque>
#include <string_view>
#include <vector>

namespace GuiKit::textrender {

// The tag names as UTF-16, made once: tags are tested per token on the render path.
std::u16string_view ColorTag();
std::u16string_view SpriteTag();

// The colour tags' stack, shared by every renderer and reset by each Render; main thread only.
std::vector<VelmoEngine::Color32>& ColorStack();

// Channel-wise product, as the engine's Color multiplies.
VelmoEngine::Color32 MultiplyColors(VelmoEngine::Color32 a, VelmoEngine::Color32 b);
// Per channel a + (b - a) t through the saturating conversion, then its low 8 bits.
VelmoEngine::Color32 LerpColor(VelmoEngine::Color32 a, VelmoEngine::Color32 b, float t);

// A renderer class's idle renderers, first in first out; main thread only, never destroyed.
template <class Renderer>
std::deque<managed::Ref<Renderer>>& RendererPool()
{
    static auto* pool = new std::deque<managed::Ref<Renderer>>;
    return *pool;
}

// The oldest idle renderer of the class, else a new one; the caller resets it.
template <class Renderer>
managed::Ref<Renderer> TakeRenderer()
{
    auto& pool = RendererPool<Renderer>();
    if (pool.empty())
        return managed::New<Renderer>();
    managed::Ref<Renderer> renderer = std::move(pool.front());
    pool.pop_front();
    return renderer;
}

} // namespace GuiKit::textrender
