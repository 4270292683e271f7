#include "Runtime/IMGUI/GUIClip.h"

#include "Runtime/Scene/InputEvent.h"

GUIClipState::GUIClipState() : m_Stack(kMemDynamicArray) {}

void GUIClipState::BeginOnGUI(InputEvent&) {}
void GUIClipState::EndOnGUI(InputEvent&) {}
void GUIClipState::EndThroughException() { m_Stack.clear(); }
void GUIClipState::Push(InputEvent&, const Rectf&, const Vector2f&, const Vector2f&, bool) {}
void GUIClipState::Pop(InputEvent&) {}
Vector2f GUIClipState::Unclip(const Vector2f&) const { return Vector2f(0.0f, 0.0f); }
Vector2f GUIClipState::Clip(const Vector2f&) const { return Vector2f(0.0f, 0.0f); }
void GUIClipState::SetMatrix(InputEvent&, const Matrix4x4f&) {}
void GUIClipState::Apply(InputEvent&) {}
void GUIClipState::LoadDrawingTransform(const GUIClipEntry&) {}

Vector2f GUIClipTransformPoint(const Matrix4x4f&, const Vector2f&) { return Vector2f(0.0f, 0.0f); }
void InitializeGUIClipTexture() {}
Texture2D* GetGUIClipTexture() { return nullptr; }
Matrix4x4f CalculateClipTextureMatrix(const Rectf&) { return Matrix4x4f(); }
void SetClipTextureRect(const Rectf&) {}
