/*
 * Maintains the stack of nested clip rectangles and keeps the current event in the coordinates of
 * the innermost one. BeginOnGUI has to come first, as it records the pointer in screen space and
 * pushes the root that Push and Pop depend on. Each change of stack or matrix ends in Apply, which
 * derives the local pointer, its delta and the visible rectangle afresh, and on repaint loads the
 * device matrices. Clipping of pixels is done by a small mask texture, stretched over the visible
 * rectangle by a texture matrix. EndOnGUI puts the screen-space pointer back into the event.
 */
#include "Runtime/IMGUI/GUIClip.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/InputEvent.h"
#include "Runtime/Scene/ScreenManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// "_GUIClipTextureMatrix" in the device's built-in matrix table.
constexpr int kGUIClipTextureMatrixParam = 13;
// The one-texel border is 1/16 = 0.0625 of the texture and the inside 14/16 = 0.875.
// CalculateClipTextureMatrix uses these fractions, so the size and those numbers must change
// together.
constexpr int kClipTextureSize = 16;
constexpr int kClipTextureHideFlags = 13;
// Apply compares event types with these two numbers, so they have to stay equal to the wheel and
// repaint values of InputEvent.
constexpr int kScrollWheelEventType = 6;
constexpr int kRepaintEventType = 7;

// By instance ID, as every object reference; made once and never destroyed.
PPtr<Texture2D> s_ClipTexture;

GUIClipEntry MakeRootEntry()
{
    GUIClipEntry root;
    // Start and scroll offset cancel out, so local and screen coordinates agree in the root: a
    // child pushed at x = 50 gets 50 - 10000 + 10000 = 50. The rectangle reaches from -10000 to
    // 30000, so content partly off the screen is not cut here.
    root.physicalRect = Rectf(-10000.0f, -10000.0f, 40000.0f, 40000.0f);
    root.rect = root.physicalRect;
    root.scrollOffset = Vector2f(10000.0f, 10000.0f);
    return root;
}

Vector2f Scale(const Vector2f& v, float sx, float sy) { return Vector2f(v.x * sx, v.y * sy); }
} // namespace

Vector2f GUIClipTransformPoint(const Matrix4x4f& m, const Vector2f& p)
{
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3);
    // For a matrix without perspective w is 1 and the division changes nothing.
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(x / w, y / w);
}

GUIClipState::GUIClipState() : m_Stack(kMemDynamicArray) {}

void GUIClipState::BeginOnGUI(InputEvent& event)
{
    // Both absolute positions must be saved before Apply, which overwrites the event's position
    // and computes from these. A pointer at 100 with a delta of 10 gives a previous position of
    // 90.
    m_AbsoluteMousePosition = event.mousePosition;
    m_AbsolutePreviousMousePosition = event.mousePosition - event.delta;
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    // Drops entries left by a pass that ended unbalanced, so the root is at the bottom again.
    m_Stack.clear();
    m_Stack.push_back(MakeRootEntry());
    Apply(event);
}

void GUIClipState::EndOnGUI(InputEvent& event)
{
    // A new or used event is exempt from the balance check.
    const bool checked = event.type != InputEvent::kNewEventType && event.type != InputEvent::kUsedEventType;
    if (checked && m_Stack.size() != 1)
    {
        if (m_Stack.empty())
        {
            ErrorString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
            return;
        }
        ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    if (!m_Stack.empty())
        m_Stack.pop_back();
    event.mousePosition = m_AbsoluteMousePosition;
    // The difference gives back the delta the event came with, for a wheel event too, since
    // BeginOnGUI derived the previous position from it.
    event.delta = m_AbsoluteMousePosition - m_AbsolutePreviousMousePosition;
}

void GUIClipState::EndThroughException() { m_Stack.clear(); }

void GUIClipState::Push(InputEvent& event, const Rectf& screenRect, const Vector2f& scrollOffset,
                        const Vector2f& renderOffset, bool resetOffset)
{
    if (m_Stack.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClipEntry parent = m_Stack.back();
    const Rectf& p = parent.physicalRect;
    Vector2f s = scrollOffset;
    // Local to screen is the parent's visible start plus its scroll offset. Take a parent visible
    // from x = 100 with no scroll and a child at -30, 80 wide: x0 is 70 and x1 is 150. The cut
    // below moves x0 to 100 and s.x to -30, leaving a width of 50.
    float x0 = screenRect.x + p.x + parent.scrollOffset.x;
    float y0 = screenRect.y + p.y + parent.scrollOffset.y;
    // The far edges are computed before the near ones are cut; otherwise a child cut on the left
    // would grow on the right by the same amount.
    float x1 = x0 + screenRect.width;
    float y1 = y0 + screenRect.height;
    if (x0 < p.x)
    {
        s.x += x0 - p.x;
        x0 = p.x;
    }
    if (y0 < p.y)
    {
        s.y += y0 - p.y;
        y0 = p.y;
    }
    // A cut on the right or bottom does not move the local origin, so the scroll offset stays as
    // it is.
    x1 = std::min(x1, p.x + p.width);
    y1 = std::min(y1, p.y + p.height);

    GUIClipEntry entry;
    // A child wholly outside its parent ends at its own start: empty, never negative.
    entry.physicalRect = Rectf(x0, y0, std::max(x1, x0) - x0, std::max(y1, y0) - y0);
    entry.rect = screenRect;
    entry.scrollOffset = s;
    entry.globalScrollOffset = parent.globalScrollOffset + s;
    // x0 + s.x is the child's uncut origin on the screen, 70 in the example above. With
    // resetOffset, drawing is measured from there, as for a child that starts its own render
    // target; without it the parent's drawing origin carries on.
    entry.renderOffset = resetOffset ? Vector2f(x0 + s.x + renderOffset.x, y0 + s.y + renderOffset.y)
                                     : parent.renderOffset + renderOffset;
    m_Stack.push_back(entry);
    Apply(event);
}

void GUIClipState::Pop(InputEvent& event)
{
    // The root cannot be popped here; EndOnGUI removes it.
    if (m_Stack.size() < 2)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    m_Stack.pop_back();
    Apply(event);
}

Vector2f GUIClipState::Unclip(const Vector2f& point) const
{
    if (m_Stack.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipEntry& top = m_Stack.back();
    // With the identity matrix, a visible start of 100 and a scroll of -30, local 30 becomes 30 -
    // 30 + 100 = 100 on the screen.
    return GUIClipTransformPoint(m_Matrix, point) + top.scrollOffset +
           Vector2f(top.physicalRect.x, top.physicalRect.y);
}

Vector2f GUIClipState::Clip(const Vector2f& point) const
{
    if (m_Stack.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipEntry& top = m_Stack.back();
    // The inverse matrix is applied to the screen point before the offsets are subtracted, since
    // they are measured in the space before the GUI matrix.
    return GUIClipTransformPoint(m_InverseMatrix, point) - top.scrollOffset -
           Vector2f(top.physicalRect.x, top.physicalRect.y);
}

void GUIClipState::SetMatrix(InputEvent& event, const Matrix4x4f& matrix)
{
    // Inverted into a local, so a failure leaves the matrix and its inverse as a matching pair.
    Matrix4x4f inverse;
    if (!InvertMatrix4x4Full(matrix, inverse))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                    "scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    // Outside a pass the matrix is just stored, and the next BeginOnGUI resets it to identity.
    if (!m_Stack.empty())
        Apply(event);
}

void GUIClipState::Apply(InputEvent& event)
{
    if (m_Stack.empty())
        return;
    const GUIClipEntry& top = m_Stack.back();
    // Computed from the saved screen position and not from the event's current one, so repeated
    // calls do not add up offsets.
    event.mousePosition = Clip(m_AbsoluteMousePosition);
    // Left without the scroll offset, because physicalRect is not in local coordinates.
    const Vector2f p = GUIClipTransformPoint(m_InverseMatrix, m_AbsoluteMousePosition);
    m_MouseInsideClip = top.physicalRect.Contains(p.x, p.y);
    // A wheel's delta is a scroll amount, not a movement of the pointer.
    if (event.type != kScrollWheelEventType)
        event.delta = event.mousePosition - Clip(m_AbsolutePreviousMousePosition);

    // The visible part begins where local plus scroll is zero, hence the negated offset: a scroll
    // of -30 makes it start at local 30.
    m_VisibleRect = Rectf(-top.scrollOffset.x, -top.scrollOffset.y, top.physicalRect.width, top.physicalRect.height);
    if (event.type == kRepaintEventType)
        LoadDrawingTransform(top);
}

void GUIClipState::LoadDrawingTransform(const GUIClipEntry& top)
{
    if (!IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    const Rectf& r = top.physicalRect;
    // Rounds to the nearest whole pixel with halves going up, so 2.5 becomes 3 and -2.5 becomes
    // -2.
    const float px = std::floor(r.x - top.renderOffset.x + 0.5f);
    const float py = std::floor(r.y - top.renderOffset.y + 0.5f);
    const float pw = std::trunc(std::max(0.0f, r.width) + 0.5f);
    const float ph = std::trunc(std::max(0.0f, r.height) + 0.5f);

    int sw, sh;
    if (const RenderTexture* target = RenderTexture::GetActive())
        sw = target->GetWidth(), sh = target->GetHeight();
    else
        sw = GetScreenManager().GetWidth(), sh = GetScreenManager().GetHeight();
    // The entry's size as a fraction of the target, 120 of 480 being 0.25; a target of size zero
    // gives 0 instead of a division by zero.
    const float sx = sw != 0 ? pw / float(sw) : 0.0f;
    const float sy = sh != 0 ? ph / float(sh) : 0.0f;

    const Vector2f t = Scale(GUIClipTransformPoint(m_Matrix, Vector2f(px, py)), sx, sy);
    Matrix4x4f trs;
    trs.SetTranslate(Vector3f(t.x, t.y, 0.0f));
    trs.Scale(Vector3f(sx, sy, 1.0f));
    // Points are column vectors, so the GUI matrix acts first and the scale and translation after
    // it.
    const Matrix4x4f model = trs * m_Matrix;

    // The viewport spans the whole target, so it does not cut to the entry; placement comes from
    // the matrices and cutting from the mask.
    device.SetViewport(0, 0, sw, sh);

    const Vector2f q = Scale(GUIClipTransformPoint(m_Matrix, -top.scrollOffset), sx, sy);
    const float w = std::floor(r.width + 0.5f);
    const float h = std::floor(r.height + 0.5f);
    Matrix4x4f ortho;
    // The larger y is passed as the bottom, which makes y grow downwards as in GUI space. With the
    // identity matrix, a target 480 wide, an entry 120 wide and px = 30, the left edge lands at
    // 7.5 / 120 = 1/16 of the target, pixel 30, and the right edge at 37.5 / 120, pixel 150.
    ortho.SetOrtho(q.x, q.x + w, q.y + h, q.y, -1.0f, 100.0f);
    ApplyTexelOffsetToMatrix(true, ortho);
    // Placement is folded into the projection, so the view matrix is set to identity to keep an
    // earlier one from moving the GUI.
    const Matrix4x4f projection = ortho * model;
    device.SetProjectionMatrix(projection.GetPtr());
    const Matrix4x4f identity;
    device.SetViewMatrix(identity.GetPtr());

    SetClipTextureRect(m_VisibleRect);
}

Matrix4x4f CalculateClipTextureMatrix(const Rectf& rect)
{
    // An empty axis would scale by infinity and turn every coordinate into NaN; scale 0 and translation 0 keep it
    // on the transparent border instead.
    const float scaleX = rect.width > 0.0f ? 0.875f / rect.width : 0.0f;
    const float scaleY = rect.height > 0.0f ? 0.875f / rect.height : 0.0f;
    Matrix4x4f m;
    m.Get(0, 0) = scaleX;
    m.Get(1, 1) = scaleY;
    // For x = 30 and width 50 the scale is 0.0175 and the translation -0.4625, so 30 maps to
    // 0.0625 and 80 to 0.9375.
    m.Get(0, 3) = rect.width > 0.0f ? 0.0625f - scaleX * rect.x : 0.0f;
    m.Get(1, 3) = rect.height > 0.0f ? 0.0625f - scaleY * rect.y : 0.0f;
    // The third output is 1 whatever the input z.
    m.Get(2, 2) = 0.0f;
    m.Get(2, 3) = 1.0f;
    m.Get(3, 3) = 1.0f;
    return m;
}

void SetClipTextureRect(const Rectf& rect)
{
    if (!IsGfxDevicePresent())
        return;
    GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(kGUIClipTextureMatrixParam,
                                                          CalculateClipTextureMatrix(rect));
}

// The global shader texture "_GUIClipTexture".
static void PublishClipTexture(Texture2D* texture)
{
    static FastPropertyName s_Name("_GUIClipTexture");
    // Without a global property sheet nothing is published, and a later InitializeGUIClipTexture
    // call has to do it.
    if (ShaderKit::g_GlobalProperties != nullptr)
        ShaderKit::g_GlobalProperties->SetTexture(s_Name.index, texture);
}

Texture2D* GetGUIClipTexture() { return s_ClipTexture; }

void DestroyGUIClipTexture()
{
    Texture2D* texture = s_ClipTexture;
    s_ClipTexture = PPtr<Texture2D>();
    if (texture == nullptr)
        return;
    // Unpublished before it is destroyed, so the global property does not keep pointing at a dead
    // texture.
    PublishClipTexture(nullptr);
    DestroyObjectChecked(texture);
}

void InitializeGUIClipTexture()
{
    Texture2D* texture = s_ClipTexture;
    if (texture == nullptr)
    {
        texture = CreateObjectFromCode<Texture2D>();
        if (texture == nullptr)
            return;
        texture->SetHideFlags(kClipTextureHideFlags);
        // On failure the reference stays unset and nothing is published, so the next call tries
        // again from the start.
        if (!texture->InitTexture(kClipTextureSize, kClipTextureSize, kTexFormatAlpha8, 0, 1, 0))
        {
            DestroyObjectChecked(texture);
            return;
        }
        // Alpha8 has one byte per texel, so the pointer advances by one through the 256 texels,
        // row by row.
        UInt8* texel = texture->GetRawImageData();
        for (int y = 0; y < kClipTextureSize; ++y)
            for (int x = 0; x < kClipTextureSize; ++x)
            {
                const bool border = x == 0 || y == 0 || x == kClipTextureSize - 1 || y == kClipTextureSize - 1;
                *texel++ = border ? 0 : 255;
            }
        // Nearest filtering keeps the border from blending into the inside, giving a hard clip
        // edge. Clamping makes coordinates beyond 0 to 1 read the transparent border, so
        // everything outside the rectangle is masked too.
        texture->SetFilterMode(kTexFilterNearest);
        texture->SetWrapMode(kTexWrapClamp);
        texture->UpdateImageDataKeepMipmaps();
        // Stored after the texels are filled and uploaded, so GetGUIClipTexture does not return a
        // half-made texture.
        s_ClipTexture = texture;
    }
    // Runs for an existing texture too, so calling this again restores the global property.
    PublishClipTexture(texture);
}
