#pragma once
// What both text renderers (bitmap and dynamic font) share: the tag names they test tokens against, the colour
// tags' stack and the colour arithmetic of their quads.

#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Vector.h"

#include "Platform/Managed/Class.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

namespace GuiKit::textrender {

// A glyph quad's two triangles over its corners upper-left, upper-right, lower-right, lower-left: the winding of
// the kit's sprite quads.
inline constexpr std::array<int32_t, 6> kQuadTriangles = {0, 1, 3, 3, 1, 2};
// The four outline copies' directions, in drawing order.
inline constexpr std::array<VelmoEngine::Vector2, 4> kOutlineOffsets = {
    VelmoEngine::Vector2(-1.0f, -1.0f), VelmoEngine::Vector2(-1.0f, 1.0f), VelmoEngine::Vector2(1.0f, -1.0f),
    VelmoEngine::Vector2(1.0f, 1.0f)};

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
