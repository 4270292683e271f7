#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/IMGUI/GUIElement.h"

IMPLEMENT_OBJECT_CLASS(GUILayer)

GUILayer::GUILayer(MemLabelId label, int mode) : Behaviour(label, mode) {}
GUILayer::~GUILayer() = default;

void GUILayer::InitializeClass() {}
void GUILayer::CleanupClass() {}

void GUILayer::Render() {}
GUIElement* GUILayer::HitTest(const Vector2f&) { return nullptr; }

void RenderCameraGUILayer(Camera&) {}
