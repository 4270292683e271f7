#include "Runtime/UI/UIRenderer.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

namespace UI
{
UIRenderer::UIRenderer(MemLabelId label, int mode) : Component(label, mode), m_Color(255, 255, 255, 255) {}

UIRenderer::~UIRenderer() = default;

IMPLEMENT_OBJECT_CLASS(UIRenderer)

void UIRenderer::InitializeClass() {}
void UIRenderer::PostLoad(int mode) { Component::PostLoad(mode); }
void UIRenderer::SetVertices(const CanvasVertex*, int) {}
void UIRenderer::SetColor(ColorRGBA32) {}
void UIRenderer::SetMaterial(Material*, Texture*) {}
void UIRenderer::SetMask(bool mask) { m_Mask = mask; }
Canvas* UIRenderer::RegisterWithCanvas(Canvas*, int) { return nullptr; }
int UIRenderer::GetRegistrationFlags() const { return 0; }
void UIRenderer::UpdateItemMode(int) {}
void UIRenderer::UpdateItemMaterial(int) {}
void UIRenderer::UpdateItemTint(int) {}
void UIRenderer::UpdateItemVertices(int) {}
void UIRenderer::UpdateItemMatrix(int) {}
void UIRenderer::UpdateItemBounds(int) {}
void UIRenderer::UpdateItemRect(int) {}
void UIRenderer::OnTransformChanged(int) {}
} // namespace UI
