#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(GUIElement)

GUIElement::GUIElement(MemLabelId label, int mode) : Behaviour(label, mode) {}
GUIElement::~GUIElement() = default;

void GUIElement::AddToManager() {}
void GUIElement::RemoveFromManager() {}

bool GUIElement::HitTest(const Vector2f&, const Rectf&) { return false; }
float GUIElement::GetDepth() const { return 0.0f; }
int GUIElement::GetLayer() const { return 0; }

namespace GUIElementRegistry
{
void Create() {}
void Destroy() {}
bool Exists() { return false; }
void ApplyPending() {}
void GetElements(dynamic_array<SInt32>&) {}
int GetElementCount() { return 0; }
int GetPendingCount() { return 0; }
} // namespace GUIElementRegistry
