#pragma once
// The built-in GUI skin's images, drawn by the builder from a skin file (Content/GameSkin/skin.json) instead of
// being kept as pictures: a texture description names one with
//   "skinImage": {"skin": "../GameSkin/skin.json", "name": "button hover"}
// and the file gives, per name under "images": "size" [width, height] (1 to kSkinImageMaxSide), "border" (the
// corner radius in pixels, 0 to half the shorter side), "fill" and "edge" ([r, g, b, a], each 0 to 1). The image
// is a rounded rectangle: a one-pixel outline of the edge colour around the fill, transparent outside the corners.
#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Core/Containers/EngineString.h"

class Image;

constexpr int kSkinImageMaxSide = 256;

struct SkinImageShape
{
    int width = 0;
    int height = 0;
    int border = 0;
    float fill[4] = {0, 0, 0, 0};
    float edge[4] = {0, 0, 0, 0};
};

// Reads one entry of "images"; false with the problem (naming the key) when a value is missing or out of range.
bool ParseSkinImageShape(const rapidjson::Value& entry, SkinImageShape& shape, EngineString& problem);

// The shape as an RGBA32 image (rows bottom first; the shape is symmetric).
void DrawSkinImage(const SkinImageShape& shape, Image& image);

// The "skinImage" value of a texture description: reads the skin file (a source path) and draws the named image.
bool LoadSkinImage(const rapidjson::Value& reference, Image& image, EngineString& problem);
