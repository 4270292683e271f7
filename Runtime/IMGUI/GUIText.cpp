#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Shaders/Material.h"

IMPLEMENT_OBJECT_CLASS(GUIText)

GUIText::GUIText(MemLabelId label, int mode) : GUIElement(label, mode) {}
GUIText::~GUIText() = default;

void GUIText::Reset() { GUIElement::Reset(); }

void GUIText::RenderGUIElement(const Rectf&) {}
Rectf GUIText::GetScreenRect(const Rectf&) { return Rectf(0.0f, 0.0f, 0.0f, 0.0f); }

GUIText::FontAndMaterial GUIText::GetFontAndMaterial() { return FontAndMaterial(); }
Material* GUIText::GetMaterial() { return nullptr; }
void GUIText::SetMaterial(Material* material) { m_Material = PPtr<Material>(material); }

void GUIText::ResetDefaultFont() {}
