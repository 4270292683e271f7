// The camera's geometry: cached matrices, rectangles, clip distances, planes
// and point conversions, and the small device matrix routines.
#include <algorithm>
#include <cmath>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Geometry/FrustumGeometry.h"
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Math/Vector4f.h"
#include "Runtime/GfxDevice/GLES/RenderSurface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include "Runtime/Scene/ScreenManager.h"
#include "Runtime/Scene/Transform.h"

namespace cameraimpl
{
// May return null; the view matrix is then built as if the transform sat unrotated at the origin,
// and GetPosition gives the origin.
Transform* TransformOf(const Camera& camera);
Rectf GetManagerWindowRect();
} // namespace cameraimpl

namespace
{
// Smallest |w| accepted for a perspective divide; at or below it the conversions give zeros
// instead of dividing.
constexpr float kProjectEpsilon = 0.0000001f;
// Smallest distance along the view axis that CameraUnProject accepts, since it rescales a ray by
// dividing by that distance.
constexpr float kUnprojectAxisEpsilon = 0.000001f;

// floor(v + 0.5), saturating. A true floor: stepping a negative sum down by
// 0.99999994 before truncating would send exact negative integers one too far.
SInt32 RoundEdge(float v)
{
    return FloatToIntSaturated(std::floor(v + 0.5f));
}

// Takes 64 bits because its callers subtract coordinates that may already sit at a 32-bit limit;
// the result is pinned to the int range instead of wrapping.
SInt32 ClampToInt(SInt64 v)
{
    return static_cast<SInt32>(std::clamp<SInt64>(v, -2147483647LL - 1, 2147483647LL));
}

// Matrices are stored by column, so the elements of one row lie 4 apart. The point is taken with w
// = 1, and row 3 yields the clip-space w.
float Dot4(const Matrix4x4f& m, int row, const Vector3f& p)
{
    return m[row] * p.x + m[row + 4] * p.y + m[row + 8] * p.z + m[row + 12];
}

// The name is looked up on the first call and the index kept. It is the first of six consecutive
// vector slots; a negative value means the parameter was not found.
int ClipPlanesParam()
{
    static const int index = FindBuiltinVectorParam("velmo_CameraWorldClipPlanes0");
    return index;
}
} // namespace

// ---- matrices ----

void Camera::SetDirtyProjection()
{
    m_DirtyProjectionMatrix = true;
    m_DirtyViewProjectionMatrix = true;
}

// The camera-to-world inverse is not marked here: GetWorldToCameraMatrix marks it when it really
// rebuilds. With an explicit view matrix nothing is rebuilt and the inverse stays valid.
void Camera::MarkTransformDirty()
{
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyViewProjectionMatrix = true;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    // An explicit matrix is returned as stored even while the dirty flag is set; the flag then
    // waits until the projection is implicit again.
    if (m_DirtyProjectionMatrix && m_ImplicitProjectionMatrix)
    {
        CalculateProjectionForRange(m_NearClip, m_FarClip, m_ProjectionMatrix);
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    if (m_DirtyWorldToCameraMatrix && m_ImplicitWorldToCameraMatrix)
    {
        Matrix4x4f worldToLocal;
        if (Transform* transform = cameraimpl::TransformOf(*this))
            worldToLocal = transform->GetWorldToLocalMatrixNoScale();
        Matrix4x4f flipZ;
        flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        // The flip is applied after the transform, so it negates view-space z: a point 5 units
        // ahead of the transform ends at z = -5. This is why the conversions below use the negated
        // third column of the inverse as forward.
        MultiplyMatrices4x4(flipZ, worldToLocal, m_WorldToCameraMatrix);
        m_DirtyWorldToCameraMatrix = false;
        m_DirtyCameraToWorldMatrix = true;
    }
    return m_WorldToCameraMatrix;
}

const Matrix4x4f& Camera::GetViewProjectionMatrix() const
{
    if (m_DirtyViewProjectionMatrix)
    {
        // Both getters may refresh their own matrix first. Code that changes either input must set
        // this product's flag too, or the old product would be returned.
        const Matrix4x4f& projection = GetProjectionMatrix();
        const Matrix4x4f& view = GetWorldToCameraMatrix();
        MultiplyMatrices4x4(projection, view, m_ViewProjectionMatrix);
        m_DirtyViewProjectionMatrix = false;
    }
    return m_ViewProjectionMatrix;
}

const Matrix4x4f& Camera::GetCameraToWorldMatrix() const
{
    // The inverse follows the one matrix it is made from: every write of it marks the inverse dirty.
    const Matrix4x4f& worldToCamera = GetWorldToCameraMatrix();
    // Tested after the call above, not before it, because rebuilding the view matrix sets this
    // flag.
    if (m_DirtyCameraToWorldMatrix)
    {
        InvertMatrix4x4Full(worldToCamera, m_CameraToWorldMatrix);
        m_DirtyCameraToWorldMatrix = false;
    }
    return m_CameraToWorldMatrix;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjectionMatrix = false;
    m_DirtyViewProjectionMatrix = true;
    // Elements 2 and 6 are the x and y terms of the depth row, which an oblique near plane makes
    // non-zero. A matrix without them is kept for CalculateSkyboxProjection; an oblique one leaves
    // the previously kept matrix in use.
    if (matrix[2] == 0.0f && matrix[6] == 0.0f)
    {
        m_NonObliqueProjectionMatrix = matrix;
        m_ImplicitNonObliqueProjection = false;
    }
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjectionMatrix = true;
    // The kept non-oblique matrix is dropped as well, so the skybox returns to the camera's own
    // lens settings.
    m_ImplicitNonObliqueProjection = true;
    SetDirtyProjection();
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_DirtyCameraToWorldMatrix = true;
    // The world-to-camera dirty flag needs no change: it is ignored while the matrix is explicit.
    m_ImplicitWorldToCameraMatrix = false;
    m_DirtyViewProjectionMatrix = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCameraMatrix = true;
    // The cache still holds the explicit matrix, so it has to be marked for the next read to
    // rebuild it from the transform.
    MarkTransformDirty();
}

// Switches modes without supplying matrices. A matrix made implicit is rebuilt on its next read;
// one made explicit keeps what the cache holds, so read it first if it must be current.
void Camera::SetImplicitMatrixFlags(bool implicitWorldToCamera, bool implicitProjection)
{
    m_ImplicitWorldToCameraMatrix = implicitWorldToCamera;
    m_ImplicitProjectionMatrix = implicitProjection;
    m_DirtyWorldToCameraMatrix = true;
    SetDirtyProjection();
}

void Camera::ResetAspect()
{
    const Rectf r = GetPixelRect(true);
    // An 800 by 400 rectangle gives 2; one without height gives 1 rather than a division by zero.
    m_Aspect = r.height != 0.0f ? r.width / r.height : 1.0f;
    SetDirtyProjection();
    m_ImplicitAspect = true;
}

void Camera::UpdateImplicitAspect()
{
    if (m_ImplicitAspect)
        ResetAspect();
}

// ---- rectangles ----

Rectf Camera::GetCameraTargetRect(bool zeroOrigin) const
{
    // Targets are tried in order: the target texture, the first colour buffer unless it is the
    // back buffer, then the window. The first two start at 0,0 anyway, so zeroOrigin matters for
    // the window alone.
    if (RenderTexture* texture = m_TargetTexture)
        return Rectf(0.0f, 0.0f, static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()));
    const RenderSurfaceBase* color = m_TargetColorBuffers[0].object;
    if (color != nullptr && color->isBackBuffer == 0)
        return Rectf(0.0f, 0.0f, static_cast<float>(color->width), static_cast<float>(color->height));
    Rectf window = cameraimpl::GetManagerWindowRect();
    if (zeroOrigin)
        window.x = window.y = 0.0f;
    return window;
}

Rectf Camera::GetPixelRect(bool zeroOrigin) const
{
    const Rectf t = GetCameraTargetRect(zeroOrigin);
    const Rectf& v = m_NormalizedViewPortRect;
    // On an 800 by 600 target at the origin, a normalized rectangle of (0.75, 0, 0.5, 1) gives x =
    // 600 and width 400; the intersection then cuts the width to 200 so that it ends at the
    // target's edge.
    Rectf r(t.x + v.x * t.width, t.y + v.y * t.height, v.width * t.width, v.height * t.height);
    IntersectRects(r, t);
    return r;
}

Rectf Camera::GetRenderRectangle() const
{
    // While the current target is a texture other than the camera's own, that whole texture is
    // used and the normalized viewport is ignored.
    RenderTexture* current = m_CurrentTargetTexture;
    if (current != nullptr && current != static_cast<RenderTexture*>(m_TargetTexture))
        return Rectf(0.0f, 0.0f, static_cast<float>(current->GetWidth()), static_cast<float>(current->GetHeight()));
    return GetPixelRect(false);
}

void IntersectRects(Rectf& r, const Rectf& c)
{
    // Both far edges are taken before r.x and r.y are overwritten, since they depend on the old
    // values. Rectangles that do not meet end with a size of 0, not a negative one.
    const float right = std::min(r.x + r.width, c.x + c.width);
    const float top = std::min(r.y + r.height, c.y + c.height);
    r.x = std::max(r.x, c.x);
    r.y = std::max(r.y, c.y);
    r.width = std::max(0.0f, right - r.x);
    r.height = std::max(0.0f, top - r.y);
}

// Rounds the edges rather than the size, so neighbours share a border without gap or overlap.
// Splitting a width of 101 at 50.5 gives x = 0, width 51 and x = 51, width 50.
RectInt RoundRectToInt(const Rectf& r)
{
    RectInt out;
    out.x = RoundEdge(r.x);
    out.y = RoundEdge(r.y);
    // The far edge can reach the unsigned 32-bit maximum while x is negative, so the subtraction
    // is done in 64 bits.
    out.width = ClampToInt(static_cast<SInt64>(FloatToUIntSaturated(r.x + r.width + 0.5f)) - out.x);
    out.height = ClampToInt(static_cast<SInt64>(FloatToUIntSaturated(r.y + r.height + 0.5f)) - out.y);
    return out;
}

void FlipScreenRectIfNeeded(const GfxDevice& device, RectInt& r)
{
    // The GLES devices need no flip: only an inverted projection asks for one.
    if (!device.GetInvertProjectionMatrix() || RenderTexture::GetActive() != nullptr)
        return;
    const SInt64 screenHeight = GetScreenManager().GetHeight();
    // Measures y from the opposite edge. With a screen height of 600, y = 100 and height 200 give
    // a = 300 and b = 500, so y becomes 300. With y = 500, a is -100 and b is 100: y is held at 0
    // and the height cut to 100.
    const SInt64 a = screenHeight - r.y - r.height;
    const SInt64 b = screenHeight - r.y;
    const SInt64 newY = std::max<SInt64>(0, std::min(a, b));
    r.height = ClampToInt(std::max(a, b) - newY);
    r.y = ClampToInt(newY);
}

void SetViewportFromRect(const Rectf& r)
{
    RectInt v;
    v.x = RoundEdge(r.x);
    v.y = RoundEdge(r.y);
    // Here the size is rounded by itself, unlike in RoundRectToInt: x = 50.5 with width 50.5 gives
    // a width of 51, not 50.
    v.width = ClampToInt(FloatToUIntSaturated(r.width + 0.5f));
    v.height = ClampToInt(FloatToUIntSaturated(r.height + 0.5f));
    GfxDevice& device = GetGfxDevice();
    FlipScreenRectIfNeeded(device, v);
    device.SetViewport(v.x, v.y, v.width, v.height);
}

// ---- clip distances and planes ----

bool ProjectionHasOffDiagonalTerms(const Matrix4x4f& p)
{
    // Elements 8 and 9 are non-zero for an off-centre frustum, 2 and 6 for an oblique near plane.
    // For such matrices the near and far getters answer with the camera's members instead of
    // measuring.
    return p[1] != 0.0f || p[2] != 0.0f || p[4] != 0.0f || p[6] != 0.0f || p[8] != 0.0f || p[9] != 0.0f;
}

float Camera::GetProjectionNear() const
{
    if (m_ImplicitProjectionMatrix)
        return m_NearClip;
    const Matrix4x4f& p = m_ProjectionMatrix;
    if (ProjectionHasOffDiagonalTerms(p))
        return m_NearClip;
    // A degenerate matrix has no near plane to measure: the member answers.
    const float length = Magnitude(Vector3f(p[2] + p[3], p[6] + p[7], p[10] + p[11]));
    return length > 0.0f ? -(p[14] + p[15]) / length : m_NearClip;
}

float Camera::GetProjectionFar() const
{
    if (m_ImplicitProjectionMatrix)
        return m_FarClip;
    const Matrix4x4f& p = m_ProjectionMatrix;
    if (ProjectionHasOffDiagonalTerms(p))
        return m_FarClip;
    // The far plane is the fourth row minus the third. The same example matrix gives a length of 1
    // and a distance of 3.
    const float length = Magnitude(Vector3f(p[3] - p[2], p[7] - p[6], p[11] - p[10]));
    return length > 0.0f ? (p[15] - p[14]) / length : m_FarClip;
}

// Replaces the extracted near and far planes with ones built from the camera's position and axis,
// unless the view matrix is explicit and forceAxisPlanes is false. In both cases
// planes[5].distance equals outBaseDistance + farDistance, so a caller can move the far plane by
// adding another distance to the base.
void Camera::CalculateFrustumPlanes(Plane planes[6], const Matrix4x4f& viewProjection, float farDistance,
                                    float& outBaseDistance, bool forceAxisPlanes) const
{
    FrustumPlanesFromMatrix(viewProjection, planes);
    if (!m_ImplicitWorldToCameraMatrix && !forceAxisPlanes)
    {
        outBaseDistance = planes[5].distance - farDistance;
        return;
    }
    const Matrix4x4f c = GetCameraToWorldMatrix();
    Vector3f z(c[8], c[9], c[10]);
    const float length = Magnitude(z);
    // A collapsed axis becomes zero instead of being divided by a length near 0.
    z = length > 0.00001f ? z / length : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f p(c[12], c[13], c[14]);
    // z points backwards, so the near normal is -z. For a camera at (0, 0, 10) with z = (0, 0, 1),
    // near 0.5 and farDistance 100, the plane distances are 9.5 and 90, and the base is -10.
    planes[4] = Plane(-z, Dot(p, z) - m_NearClip);
    outBaseDistance = -Dot(p, z);
    planes[5] = Plane(z, outBaseDistance + farDistance);
}

// The clip range is a parameter so that the skybox can use its own near distance. The orthographic
// size is half the height: size 5 with aspect 2 spans -10 to 10 across and -5 to 5 up.
void Camera::CalculateProjectionForRange(float nearClip, float farClip, Matrix4x4f& out) const
{
    if (m_Orthographic)
    {
        const float s = m_OrthographicSize;
        const float a = m_Aspect;
        out.SetOrtho(-s * a, s * a, -s, s, nearClip, farClip);
    }
    else
    {
        out.SetPerspective(m_FieldOfView, m_Aspect, nearClip, farClip);
    }
}

void Camera::CalculateSkyboxProjection(float nearClip, Matrix4x4f& out) const
{
    const Matrix4x4f& kept = m_NonObliqueProjectionMatrix;
    // Without a kept matrix, or with one that has no extent (it would divide
    // by zero), the camera's own projection serves.
    if (m_ImplicitNonObliqueProjection || kept[0] == 0.0f || kept[5] == 0.0f || m_NearClip == 0.0f)
    {
        CalculateProjectionForRange(nearClip, m_FarClip, out);
        return;
    }
    const Matrix4x4f& n = kept;
    // The near-plane window is recovered from the kept matrix and scaled by s, which preserves the
    // view angles. With m_NearClip = 1, nearClip = 0.5, n[0] = 2 and n[8] = 0, s is 0.5, a is 1,
    // and left and right are -0.25 and 0.25. A non-zero n[8] or n[9] shifts the window off centre.
    const float s = nearClip / m_NearClip;
    const float a = 2.0f * m_NearClip / n[0];
    const float b = 2.0f * m_NearClip / n[5];
    const float right = s * a * (n[8] + 1.0f) * 0.5f;
    const float left = s * a * ((n[8] + 1.0f) * 0.5f - 1.0f);
    const float top = s * b * (n[9] + 1.0f) * 0.5f;
    const float bottom = s * b * ((n[9] + 1.0f) * 0.5f - 1.0f);
    out.SetFrustum(left, right, top, bottom, nearClip, m_FarClip);
}

// ---- conversions ----

Vector3f Camera::GetPosition() const
{
    if (Transform* transform = cameraimpl::TransformOf(*this))
        return transform->GetPosition();
    return Vector3f(0.0f, 0.0f, 0.0f);
}

// Here c is the camera-to-world matrix and vp the view-projection. out.z is the distance along the
// camera's forward axis, not a depth-buffer value. A point behind the camera can still return
// true, with a negative z.
bool CameraProject(const Vector3f& p, const Matrix4x4f& c, const Matrix4x4f& vp, const RectInt& viewport,
                   Vector3f& out)
{
    const float w = Dot4(vp, 3, p);
    if (std::fabs(w) <= kProjectEpsilon)
    {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    const Vector3f forward(-c[8], -c[9], -c[10]);
    const Vector3f position(c[12], c[13], c[14]);
    out.x = static_cast<float>(viewport.x) + static_cast<float>(viewport.width) * (Dot4(vp, 0, p) / w + 1.0f) * 0.5f;
    out.y = static_cast<float>(viewport.y) + static_cast<float>(viewport.height) * (Dot4(vp, 1, p) / w + 1.0f) * 0.5f;
    out.z = Dot(p - position, forward);
    return true;
}

bool CameraUnProject(const Vector3f& s, const Matrix4x4f& c, const Matrix4x4f& ivp, const RectInt& viewport,
                     Vector3f& out)
{
    const float nx = (s.x - static_cast<float>(viewport.x)) * 2.0f / static_cast<float>(viewport.width) - 1.0f;
    const float ny = (s.y - static_cast<float>(viewport.y)) * 2.0f / static_cast<float>(viewport.height) - 1.0f;
    // Unprojects the pixel at an arbitrary normalized depth of 0.95; this merely finds one point
    // on its line of sight, which the end of the function moves to the distance asked for in s.z.
    const float qx = ivp[0] * nx + ivp[4] * ny + ivp[8] * 0.95f + ivp[12];
    const float qy = ivp[1] * nx + ivp[5] * ny + ivp[9] * 0.95f + ivp[13];
    const float qz = ivp[2] * nx + ivp[6] * ny + ivp[10] * 0.95f + ivp[14];
    const float qw = ivp[3] * nx + ivp[7] * ny + ivp[11] * 0.95f + ivp[15];
    // Cleared up front so that both failure returns leave zeros. out must not be the same object
    // as s, whose z is read later.
    out = Vector3f(0.0f, 0.0f, 0.0f);
    // The negated comparison also rejects NaN, which an empty viewport can produce through 0/0.
    if (!(std::fabs(qw) > kProjectEpsilon))
        return false;
    const Vector3f w(qx / qw, qy / qw, qz / qw);
    const Vector3f forward(-c[8], -c[9], -c[10]);
    const Vector3f position(c[12], c[13], c[14]);
    const Vector3f dir = w - position;
    const float t = Dot(dir, forward);
    if (!(std::fabs(t) >= kUnprojectAxisEpsilon))
        return false;
    // A last row of (0, 0, 0, 1) means there is no perspective, so the point slides parallel to
    // forward; otherwise it is scaled along the ray from the camera. With t = 40 and s.z = 10, the
    // first case moves it by -30 and the second multiplies dir by 0.25.
    if (ivp[3] == 0.0f && ivp[7] == 0.0f && ivp[11] == 0.0f && ivp[15] == 1.0f)
        out = w + forward * (s.z - t);
    else
        out = position + dir * (s.z / t);
    return true;
}

// Coordinates are relative to the target, with the window's own offset left out. On failure the
// result is a zero vector, which success alone tells apart from a real point.
Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* success) const
{
    const RectInt viewport = RoundRectToInt(GetPixelRect(true));
    Vector3f out;
    const bool ok = CameraProject(point, GetCameraToWorldMatrix(), GetViewProjectionMatrix(), viewport, out);
    if (success != nullptr)
        *success = ok;
    return out;
}

// point.z is the distance along the camera's forward axis. The inverse is computed anew on each
// call, and a failed conversion returns the zero vector without a signal.
Vector3f Camera::ScreenToWorldPoint(const Vector3f& point) const
{
    const RectInt viewport = RoundRectToInt(GetPixelRect(true));
    Matrix4x4f inverse;
    InvertMatrix4x4Full(GetViewProjectionMatrix(), inverse);
    Vector3f out;
    CameraUnProject(point, GetCameraToWorldMatrix(), inverse, viewport, out);
    return out;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point) const
{
    const Rectf r = GetPixelRect(true);
    const Vector3f s = WorldToScreenPoint(point);
    // z passes through as a distance and is not normalized. The pixel rectangle must have a size,
    // since it is the divisor.
    return Vector3f((s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& p) const
{
    const Rectf r = GetPixelRect(true);
    return Vector3f((p.x - r.x) / r.width, (p.y - r.y) / r.height, p.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& p) const
{
    const Rectf r = GetPixelRect(true);
    return ScreenToWorldPoint(Vector3f(r.width * p.x + r.x, r.height * p.y + r.y, p.z));
}

// Measures in world units between the middles of the left and right viewport edges, both at the
// near distance.
float Camera::GetNearPlaneViewportWidth() const
{
    const Vector3f left = ViewportToWorldPoint(Vector3f(0.0f, 0.5f, m_NearClip));
    const Vector3f right = ViewportToWorldPoint(Vector3f(1.0f, 0.5f, m_NearClip));
    return Magnitude(right - left);
}

Ray Camera::ScreenPointToRay(const Vector2f& point) const
{
    const RectInt viewport = RoundRectToInt(GetPixelRect(true));
    Matrix4x4f inverse;
    InvertMatrix4x4Full(GetViewProjectionMatrix(), inverse);
    const Matrix4x4f c = GetCameraToWorldMatrix();
    Vector3f a, b;
    // Two points on the same pixel, one unit of depth apart, give the direction; the ray therefore
    // starts at the near distance, not at the camera. If either fails or they coincide, the ray
    // starts at the camera along world +z.
    const bool okA = CameraUnProject(Vector3f(point.x, point.y, m_NearClip), c, inverse, viewport, a);
    const bool okB = CameraUnProject(Vector3f(point.x, point.y, m_NearClip + 1.0f), c, inverse, viewport, b);
    if (okA && okB)
    {
        const Vector3f d = b - a;
        const float length = Magnitude(d);
        if (length > 0.0f)
            return Ray(a, d / length);
    }
    return Ray(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
}

// Works with the projection alone, so the camera's placement has no effect. x and y are
// unprojected, while p.z is handed back unchanged.
Vector3f Camera::ViewportToCameraPoint(const Vector3f& p) const
{
    Matrix4x4f q;
    InvertMatrix4x4Full(GetProjectionMatrix(), q);
    const float d = (p.z - m_NearClip) / m_FarClip;
    const float x = 2.0f * p.x - 1.0f, y = 2.0f * p.y - 1.0f, z = 2.0f * d - 1.0f;
    const float qx = q[0] * x + q[4] * y + q[8] * z + q[12];
    const float qy = q[1] * x + q[5] * y + q[9] * z + q[13];
    const float qw = q[3] * x + q[7] * y + q[11] * z + q[15];
    if (std::fabs(qw) > kProjectEpsilon)
        return Vector3f(qx / qw, qy / qw, p.z);
    return Vector3f(0.0f, 0.0f, p.z);
}

float Camera::GetFarPlaneWorldWidth() const
{
    const Rectf r = GetPixelRect(true);
    // Uses the two lower corners of the pixel rectangle, both at the far distance.
    const Vector3f a = ScreenToWorldPoint(Vector3f(r.x, r.y, m_FarClip));
    const Vector3f b = ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, m_FarClip));
    return Magnitude(b - a);
}

// ---- device routines ----

void SetCameraWorldClipPlanes(GfxDevice& device)
{
    // Reads the matrices now set on the device, not a camera's, so it must run after they are in
    // place.
    Matrix4x4f projection, view, m;
    std::copy(device.GetDeviceProjectionMatrix(), device.GetDeviceProjectionMatrix() + 16, projection.m_Data);
    std::copy(device.GetViewMatrix(), device.GetViewMatrix() + 16, view.m_Data);
    MultiplyMatrices4x4(projection, view, m);
    Plane planes[6];
    FrustumPlanesFromMatrix(m, planes);
    const int first = ClipPlanesParam();
    if (first < 0)
        return;
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (int i = 0; i < 6; ++i)
        values.SetVectorParam(first + i, Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z,
                                                  planes[i].distance));
}

void CalculatePixelOrthoMatrix(const Rectf& r, Matrix4x4f& out)
{
    out.SetOrtho(r.x, r.x + r.width, r.y, r.y + r.height, -1.0f, 100.0f);
}

void GetTexelOffset(float& x, float& y)
{
    // The offset stays zero without a device or on one that needs none; otherwise its sign depends
    // on whether a render texture is active.
    x = y = 0.0f;
    if (!IsGfxDevicePresent() || !GetGfxDevice().UsesHalfTexelOffset())
        return;
    x = y = RenderTexture::GetActive() != nullptr ? 0.5f : -0.5f;
}

void ApplyTexelOffsetToMatrix(bool flip, Matrix4x4f& m)
{
    float x, y;
    GetTexelOffset(x, y);
    if (flip)
        y = -y;
    // Moves the translation by the offset scaled to clip space. For an 800-pixel width m[0] is
    // 0.0025, so x = -0.5 adds 0.00125, half a pixel. Using the diagonal alone requires an
    // unrotated matrix.
    m[12] -= m[0] * x;
    m[13] -= m[5] * y;
}

void LoadPixelMatrix(const Rectf& r, GfxDevice& device, bool setIdentityView, bool flip)
{
    Matrix4x4f m;
    CalculatePixelOrthoMatrix(r, m);
    ApplyTexelOffsetToMatrix(flip, m);
    device.SetProjectionMatrix(m.GetPtr());
    if (setIdentityView)
    {
        const Matrix4x4f identity;
        device.SetViewMatrix(identity.GetPtr());
    }
}

void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, bool noTexelOffset, GfxDevice& device)
{
    float x = 0.0f, y = 0.0f;
    if (device.UsesHalfTexelOffset() && !noTexelOffset)
    {
        int viewport[4];
        device.GetViewport(viewport);
        // The projection spans 0 to 1, so half a pixel is 0.5 divided by the viewport size,
        // 0.000625 for 800. An empty viewport gives no offset.
        x = viewport[2] != 0 ? 0.5f / static_cast<float>(viewport[2]) : 0.0f;
        y = viewport[3] != 0 ? 0.5f / static_cast<float>(viewport[3]) : 0.0f;
        if (RenderTexture::GetActive() == nullptr)
            y = -y;
    }
    Matrix4x4f m;
    m.SetOrtho(x, x + 1.0f, y, y + 1.0f, nearPlane, farPlane);
    device.SetProjectionMatrix(m.GetPtr());
    const Matrix4x4f identity;
    device.SetViewMatrix(identity.GetPtr());
}

DeviceMVPMatricesState::DeviceMVPMatricesState(GfxDevice& device) : m_Device(device)
{
    // The values are copied because the device's matrices are expected to change before the
    // destructor puts them back.
    std::copy(device.GetWorldMatrix(), device.GetWorldMatrix() + 16, m_World.m_Data);
    std::copy(device.GetViewMatrix(), device.GetViewMatrix() + 16, m_View.m_Data);
    std::copy(device.GetProjectionMatrix(), device.GetProjectionMatrix() + 16, m_Projection.m_Data);
}

DeviceMVPMatricesState::~DeviceMVPMatricesState()
{
    m_Device.SetViewMatrix(m_View.GetPtr());
    m_Device.SetWorldMatrix(m_World.GetPtr());
    m_Device.SetProjectionMatrix(m_Projection.GetPtr());
    // Comes last because the planes are derived from the matrices just restored.
    SetCameraWorldClipPlanes(m_Device);
}

// The world matrix is not saved, so a change made to it during this object's life remains.
DeviceViewProjMatricesState::DeviceViewProjMatricesState(GfxDevice& device) : m_Device(device)
{
    std::copy(device.GetViewMatrix(), device.GetViewMatrix() + 16, m_View.m_Data);
    std::copy(device.GetProjectionMatrix(), device.GetProjectionMatrix() + 16, m_Projection.m_Data);
}

DeviceViewProjMatricesState::~DeviceViewProjMatricesState()
{
    m_Device.SetViewMatrix(m_View.GetPtr());
    m_Device.SetProjectionMatrix(m_Projection.GetPtr());
    SetCameraWorldClipPlanes(m_Device);
}
