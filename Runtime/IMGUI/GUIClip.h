#pragma once
// The GUI's clip stack: nested rectangles in screen space, the point conversions between the innermost one's local
// space and the screen, the GUI matrix, and on repaint the drawing transform and the clip mask (a 16x16 texture
// with a transparent border, addressed through "_GUIClipTextureMatrix"). One lives in the GUI state. Main thread.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Math/Vector2f.h"

struct InputEvent;
class Texture2D;

struct GUIClipEntry
{
    Rectf physicalRect;          // visible part in screen space, already cut to the parent
    Rectf rect;                  // as pushed, in the parent's local space
    Vector2f scrollOffset;       // pushed offset plus what the parent's left or top edge cut off
    Vector2f globalScrollOffset; // parent's plus this one's
    Vector2f renderOffset;       // offset of the drawing origin
};

class GUIClipState
{
public:
    GUIClipState();

    // Start of a client's pass: the root entry (screen space), identity matrix, the event's pointer kept.
    void BeginOnGUI(InputEvent& event);
    // End of the pass: the root goes and the event is back in screen space (unbalanced stacks are logged).
    void EndOnGUI(InputEvent& event);
    // Empties the stack without checks (the pass threw).
    void EndThroughException();

    void Push(InputEvent& event, const Rectf& screenRect, const Vector2f& scrollOffset, const Vector2f& renderOffset,
              bool resetOffset);
    void Pop(InputEvent& event);

    // Local point of the top entry to screen space, and back; (0, 0) with an empty stack.
    Vector2f Unclip(const Vector2f& point) const;
    Vector2f Clip(const Vector2f& point) const;

    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    const Matrix4x4f& GetInverseMatrix() const { return m_InverseMatrix; }
    // A matrix without an inverse is logged and ignored.
    void SetMatrix(InputEvent& event, const Matrix4x4f& matrix);

    // The top entry's visible area in its own local space.
    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    bool GetMouseInsideClip() const { return m_MouseInsideClip; }
    const Vector2f& GetAbsoluteMousePosition() const { return m_AbsoluteMousePosition; }

    size_t GetCount() const { return m_Stack.size(); }
    const GUIClipEntry* GetTopEntry() const { return m_Stack.empty() ? nullptr : &m_Stack.back(); }

private:
    void Apply(InputEvent& event);
    void LoadDrawingTransform(const GUIClipEntry& top);

    dynamic_array<GUIClipEntry> m_Stack;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition;
    Vector2f m_AbsolutePreviousMousePosition;
    Rectf m_VisibleRect;
    bool m_MouseInsideClip = false;
};

// (x', y', w) = m x (p, 0, 1); (x'/w, y'/w), or (0, 0) when |w| <= 1e-7.
Vector2f GUIClipTransformPoint(const Matrix4x4f& m, const Vector2f& p);

// Makes the clip texture if absent and publishes it as "_GUIClipTexture"; kept for the process.
void InitializeGUIClipTexture();
// The clip texture, or null before InitializeGUIClipTexture.
Texture2D* GetGUIClipTexture();
// Destroys the clip texture; the next InitializeGUIClipTexture makes a new one. For tests that change devices.
void DestroyGUIClipTexture();
// The texture matrix mapping rect onto the clip texture's opaque inside (0.0625 .. 0.9375). An axis of zero or
// negative size gets scale 0 and translation 0, so it reads the transparent border everywhere.
Matrix4x4f CalculateClipTextureMatrix(const Rectf& rect);
// Loads CalculateClipTextureMatrix(rect) into the device's "_GUIClipTextureMatrix".
void SetClipTextureRect(const Rectf& rect);
