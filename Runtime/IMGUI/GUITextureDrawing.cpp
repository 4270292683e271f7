#include "Runtime/IMGUI/GUITextureDrawing.h"

Material* GetGUITextureMaterial() { return nullptr; }
void ResetGUITextureMaterial() {}
int RoundGUITexturePixel(float v) { return int(v); }
void DrawGUITexture(const Rectf&, Texture*, const Rectf&, int, int, int, int, ColorRGBA32, Material*) {}
void DrawGUITexture(const Rectf&, Texture*, ColorRGBA32, Material*) {}
void DrawGUITexture(const Rectf&, Texture*, int, int, int, int, ColorRGBA32, Material*) {}
void SetupGUITextureProperties(ShaderKit::PropertySheet*, Texture*) {}
