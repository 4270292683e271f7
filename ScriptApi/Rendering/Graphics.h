#pragma once

// Graphics: a static class; DrawTexture draws a texture into a rectangle of the current pixel space (the GUI's on
// repaint) through the engine (GraphicsCalls.h).

#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace managed {
class Image;
}

namespace VelmoEngine {

// The record DrawTexture hands to the engine, in the engine's field order.
struct InternalDrawTextureArguments
{
    VELMO_MEMBERS(InternalDrawTextureArguments)
    VELMO_FIELDS(managed::kFieldPublic, screenRect, texture, sourceRect, leftBorder, rightBorder, topBorder,
                 bottomBorder, color, mat)
    Rect screenRect;
    managed::Ref<Texture> texture;
    Rect sourceRect;  // normalised texture coordinates
    int32_t leftBorder = 0;
    int32_t rightBorder = 0;
    int32_t topBorder = 0;
    int32_t bottomBorder = 0;
    Color32 color;
    managed::Ref<Material> mat;
};

class Graphics : public managed::Object
{
    VELMO_MEMBERS(Graphics)
    VELMO_METHODS(DrawTexture)

public:
    static void DrawTexture(InternalDrawTextureArguments arguments);
};

// Declares "VelmoEngine.InternalDrawTextureArguments" and "VelmoEngine.Graphics" (beside the other rendering
// wrappers).
void DeclareGraphics(managed::Image& image);

} // namespace VelmoEngine
