#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Textures/Texture.h"

IMPLEMENT_OBJECT_CLASS(GUITexture)

GUITexture::GUITexture(MemLabelId label, int mode) : GUIElement(label, mode) {}
GUITexture::~GUITexture() = default;

void GUITexture::CleanupClass() {}

void GUITexture::Reset() { GUIElement::Reset(); }
void GUITexture::PostLoad(int mode) { GUIElement::PostLoad(mode); }

void GUITexture::RenderGUIElement(const Rectf&) {}
Rectf GUITexture::GetScreenRect(const Rectf&) { return Rectf(0.0f, 0.0f, 0.0f, 0.0f); }

Texture* GUITexture::GetTexture() const { return m_Texture; }
void GUITexture::SetTexture(Texture* texture) { m_Texture = PPtr<Texture>(texture); }
void GUITexture::SetColor(const ColorRGBAf& color) { m_Color = color; }

void GUITexture::BuildPropertySheet() {}
void GUITexture::ReleasePropertySheet() {}
void GUITexture::DrawQuad(const Rectf&) {}
