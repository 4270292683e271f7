/*
 * Keeps a table of lens flares and, for each registered camera, a parallel list of fade values,
 * then turns the visible flares into textured quads. An index from AddFlare names the same row in
 * m_Entries and in every camera's list, so both must grow together. RenderFlares takes the current
 * camera's view, lets Update move the fades by testing the view bounds and casting a ray, and
 * passes each flare with a fade above 0 to DrawFlare in camera space. A camera without a fade list
 * is skipped throughout, so FlareLayer switches flares on and off just by adding or removing that
 * list.
 */
#include "Runtime/Camera/Flares.h"
#include <cmath>
#include <cstring>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Scene/RaycastInterface.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Textures/Texture.h"

IMPLEMENT_OBJECT_CLASS(FlareLayer)

namespace
{
constexpr int kFlareHideFlags = 13;
// Position, colour and the first texture coordinates.
constexpr UInt32 kFlareChannels = (1u << 0) | (1u << 2) | (1u << 3);

// While this is null ResolveFlare returns null for every ID, and RenderFlares then passes over
// each entry without drawing.
FlareResolver s_Resolver = nullptr;
FlareManager* s_Manager = nullptr;

// The field order has to match the channels in kFlareChannels, because DrawFlare writes these
// records straight into the vertex chunk. The size check below catches padding: 12 bytes of
// position, 4 of colour and 8 of texture coordinates make 24.
struct FlareVertex
{
    Vector3f position;
    UInt32 color;
    float u, v;
};
static_assert(sizeof(FlareVertex) == 24, "position, colour, uv");

int FlareTextureName()
{
    static const int name = FastPropertyName("_FlareTexture").index;
    return name;
}

// The edges count as outside, and so does NaN, since both comparisons are then false.
bool StrictlyInside(float value) { return value > 0.0f && value < 1.0f; }
} // namespace

void SetFlareResolver(FlareResolver resolver) { s_Resolver = resolver; }
Flare* ResolveFlare(SInt32 instanceID) { return s_Resolver != nullptr ? s_Resolver(instanceID) : nullptr; }

// Multiplies by the column-major projection by hand to keep the clip-space w, then maps -1..1 to
// 0..1: cx = 1 with cw = 2 gives (0.5 + 1) * 0.5 = 0.75. The camera looks down negative z, so
// -eye.z is positive in front. A point behind a perspective camera can still get x and y between 0
// and 1, so callers have to test the depth as well.
Vector3f FlareView::WorldToViewportPoint(const Vector3f& world) const
{
    const Vector3f eye = worldToCamera.MultiplyPoint3(world);
    const float* p = projection.GetPtr();
    const float cx = p[0] * eye.x + p[4] * eye.y + p[8] * eye.z + p[12];
    const float cy = p[1] * eye.x + p[5] * eye.y + p[9] * eye.z + p[13];
    const float cw = p[3] * eye.x + p[7] * eye.y + p[11] * eye.z + p[15];
    // A w of 0, as for a point in the eye plane of a perspective camera, would divide by zero; the
    // view centre is returned instead.
    if (cw == 0.0f)
        return Vector3f(0.5f, 0.5f, -eye.z);
    return Vector3f((cx / cw + 1.0f) * 0.5f, (cy / cw + 1.0f) * 0.5f, -eye.z);
}

// On false neither output has been written. On true the clip distances are recovered from the
// projection itself, so they match the matrix the flares are tested against.
bool GetCurrentFlareView(Component*& camera, FlareView& view)
{
    CameraManager* manager = GetCameraManagerPtr();
    Camera* current = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (current == nullptr)
        return false;
    camera = current;
    view.worldToCamera = current->GetWorldToCameraMatrix();
    view.projection = current->GetProjectionMatrix();
    Matrix4x4f cameraToWorld;
    InvertMatrix4x4Full(view.worldToCamera, cameraToWorld);
    view.position = cameraToWorld.GetPosition();
    // Near and far from the projection (perspective or orthographic).
    const float* p = view.projection.GetPtr();
    // Element 11 is nonzero only for a perspective matrix. With near 1 and far 3, p[10] is -2 and
    // p[14] is -3, giving -3 / -3 = 1 and -3 / -1 = 3. The orthographic matrix for the same range
    // has p[10] = -1 and p[14] = -2, giving -1 / -1 = 1 and -3 / -1 = 3. If both tests fail, the
    // view keeps the clip distances it came with.
    if (p[11] != 0.0f)
    {
        view.nearClip = p[14] / (p[10] - 1.0f);
        view.farClip = p[14] / (p[10] + 1.0f);
    }
    else if (p[10] != 0.0f)
    {
        view.nearClip = (p[14] + 1.0f) / p[10];
        view.farClip = (p[14] - 1.0f) / p[10];
    }
    return true;
}

// ---- The manager ----

FlareManager& FlareManager::Get()
{
    if (s_Manager == nullptr)
    {
        s_Manager = new FlareManager();
        // Tried only when the manager is created. If the mapper or the shader is absent then,
        // m_Material stays null and RenderFlares returns at once until a material is set.
        if (ScriptMapper* mapper = GetScriptMapperPtr())
            if (Shader* shader = mapper->LookupShader("Hidden/Internal-Flare"))
                s_Manager->m_Material = Material::CreateForShader(shader, kFlareHideFlags);
    }
    return *s_Manager;
}

// The returned index is a handle that must stay valid while other flares come and go, so the first
// unused slot is taken before the table grows. A reused slot still holds its former values until
// UpdateFlare overwrites them.
int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].used)
            continue;
        m_Entries[i].used = true;
        // Without this reset the new flare would start at the brightness the deleted one had
        // reached in each camera.
        for (auto& fades : m_Fades)
            fades.second[i] = 0.0f;
        return static_cast<int>(i);
    }
    m_Entries.push_back(FlareEntry());
    // Every list gets one more element so that index i keeps meaning the same flare in m_Entries
    // and in each camera's fades.
    for (auto& fades : m_Fades)
        fades.second.push_back(0.0f);
    return static_cast<int>(m_Entries.size()) - 1;
}

void FlareManager::UpdateFlare(int index, SInt32 flare, const Vector3f& position, bool directional,
                               float brightness, const ColorRGBAf& color, float fadeSpeed, UInt32 layers,
                               UInt32 ignoreLayers)
{
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // value.
    if (index < 0 || static_cast<size_t>(index) >= m_Entries.size())
    {
        ErrorString("Lens flare index out of range");
        return;
    }
    FlareEntry& entry = m_Entries[index];
    entry.flare = flare;
    entry.position = position;
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.fadeSpeed = fadeSpeed;
    entry.layers = layers;
    entry.ignoreLayers = ignoreLayers;
}

// Only the flag is cleared. Erasing the element would shift the later ones and break the indices
// other lights hold. The old fade may stay, because Update and RenderFlares skip unused entries
// and AddFlare zeroes it on reuse.
void FlareManager::DeleteFlare(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Entries.size())
        return;
    m_Entries[index].used = false;
}

void FlareManager::AddCamera(Component* camera)
{
    // The subscript creates the list for a new camera or finds the existing one. Clearing before
    // the resize makes a camera that registers again start from 0 for all flares.
    dynamic_array<float>& fades = m_Fades[camera];
    fades.clear();
    fades.resize_initialized(m_Entries.size(), 0.0f);
}

void FlareManager::RemoveCamera(Component* camera) { m_Fades.erase(camera); }

// The pointer refers to the list inside the map and holds until that camera is removed or the map
// is cleared.
const dynamic_array<float>* FlareManager::GetFades(Component* camera) const
{
    auto found = m_Fades.find(camera);
    return found != m_Fades.end() ? &found->second : nullptr;
}

// The material is kept, but indices handed out earlier no longer refer to anything.
void FlareManager::ClearForTests()
{
    m_Fades.clear();
    m_Entries.clear();
}

namespace
{
// Outside play mode there is no useful frame time, so -1 tells Update to take a whole fadeSpeed as
// its step.
float FlareDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr && IsWorldPlaying() ? time->GetDeltaTime() : -1.0f;
}
} // namespace

void FlareManager::Update()
{
    Component* camera = nullptr;
    FlareView view;
    if (GetCurrentFlareView(camera, view))
        Update(camera, view, FlareDeltaTime());
}

void FlareManager::RenderFlares()
{
    Component* camera = nullptr;
    FlareView view;
    if (GetCurrentFlareView(camera, view))
        RenderFlares(camera, view, FlareDeltaTime());
}

// Moves each fade towards 1 or 0 by one step. RenderFlares already calls this, so a further call
// for the same camera in the same frame advances the fades twice.
void FlareManager::Update(Component* camera, const FlareView& view, float deltaTime)
{
    auto found = m_Fades.find(camera);
    if (found == m_Fades.end() || m_Entries.empty())
        return;
    dynamic_array<float>& fades = found->second;
    IRaycast* raycast = GetRaycastInterface();
    for (size_t i = 0; i < m_Entries.size() && i < fades.size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        // An entry whose layers are all ignored keeps its fade unchanged. The defaults set every
        // bit in both masks, so a new entry stays idle until UpdateFlare gives it real ones.
        if (!entry.used || (entry.layers & ~entry.ignoreLayers) == 0)
            continue;
        // Fading out runs at half the speed of fading in: fadeSpeed 3 at 0.02 seconds gives 0.06
        // up and 0.03 down. With a negative deltaTime the steps are 3 and 1.5, which reach either
        // end in one call.
        const float up = entry.fadeSpeed * (deltaTime >= 0.0f ? deltaTime : 1.0f);
        const float down = up * 0.5f;

        float visibility = 1.0f;
        Vector3f toFlare;
        float distance;
        if (entry.directional)
        {
            // The entry holds the direction the light shines, so this point lies on the far side
            // of the eye from the light. In a perspective projection x, y and w all change sign
            // between the two, which leaves the same viewport x and y.
            const Vector3f p = view.WorldToViewportPoint(view.position + entry.position);
            if (!StrictlyInside(p.x) || !StrictlyInside(p.y))
                visibility = 0.0f;
            // The projection cannot tell ahead from behind: a light behind the camera is not in view.
            if (view.worldToCamera.MultiplyVector3(-entry.position).z >= 0.0f)
                visibility = 0.0f;
            toFlare = -entry.position;
            // A directional light has no position to stop at, so the ray simply runs a long fixed
            // distance.
            distance = 10000.0f;
        }
        else
        {
            const Vector3f p = view.WorldToViewportPoint(entry.position);
            // The depth test rejects points at or behind the eye, which could otherwise pass the x
            // and y tests, and those at or beyond the far plane.
            if (p.z >= view.farClip || p.z <= 0.0f || !StrictlyInside(p.x) || !StrictlyInside(p.y))
                visibility = 0.0f;
            toFlare = entry.position - view.position;
            distance = Magnitude(toFlare);
        }
        // The ray is cast only for flares still in view, and without a raycast interface nothing
        // can hide them.
        if (visibility > 0.0f && raycast != nullptr)
        {
            const float length = Magnitude(toFlare);
            // A zero length would divide by zero below, and an infinite or NaN one would give a
            // meaningless direction; in these cases the flare counts as unobstructed.
            if (length > 0.0f && std::isfinite(length))
            {
                IRaycastHit hit;
                const Ray ray(view.position, toFlare / length);
                // The mask is the inverse of the ignored layers, so colliders on those layers do
                // not hide the flare.
                if (raycast->Raycast(ray, distance, static_cast<int>(~entry.ignoreLayers), hit))
                    visibility = 0.0f;
            }
        }

        // The clamps stop a step from overshooting: 0.98 + 0.06 ends at 1, and 0.02 - 0.03 ends at
        // 0.
        float& fade = fades[i];
        if (visibility > fade)
            fade = std::min(fade + up, 1.0f);
        else if (visibility < fade)
            fade = std::max(fade - down, 0.0f);
    }
}

void FlareManager::RenderFlares(Component* camera, const FlareView& view, float deltaTime)
{
    if (m_Material == nullptr || camera == nullptr || !IsGfxDevicePresent())
        return;
    // Runs before the fades are read, so a flare that has just come into view is drawn in this
    // same call.
    Update(camera, view, deltaTime);
    const dynamic_array<float>* fades = GetFades(camera);
    if (fades == nullptr)
        return;

    GfxDevice& device = GetGfxDevice();
    Matrix4x4f savedView, savedWorld;
    std::memcpy(savedView.m_Data, device.GetViewMatrix(), sizeof(savedView.m_Data));
    std::memcpy(savedWorld.m_Data, device.GetWorldMatrix(), sizeof(savedWorld.m_Data));
    Matrix4x4f identity;
    // DrawFlare emits vertices already in camera space, so the view matrix must be identity while
    // they are drawn. Both matrices were copied above and are put back after the loop.
    device.SetViewMatrix(identity.GetPtr());

    Texture* lastTexture = nullptr;
    // Needed because lastTexture starts as null: a first flare without a texture would compare
    // equal and be drawn with no pass set.
    bool passSet = false;
    const ChannelAssigns* channels = nullptr;
    for (size_t i = 0; i < m_Entries.size() && i < fades->size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        const float fade = (*fades)[i];
        if (!entry.used || !(fade > 0.0f))
            continue;
        Flare* flare = ResolveFlare(entry.flare);
        if (flare == nullptr)
            continue;
        // A directional flare has no position, so it is placed along the reversed light direction,
        // scaled by twice the near distance. Point flares use their real camera-space position.
        Vector3f q;
        if (entry.directional)
            q = -view.worldToCamera.MultiplyVector3(entry.position * (2.0f * view.nearClip));
        else
            q = view.worldToCamera.MultiplyPoint3(entry.position);
        if (!passSet || flare->texture != lastTexture)
        {
            lastTexture = flare->texture;
            passSet = true;
            // The texture goes into the global properties before the pass is set, so that the pass
            // picks it up. Consecutive flares with the same texture share one setup.
            if (ShaderKit::g_GlobalProperties != nullptr)
                ShaderKit::g_GlobalProperties->SetTexture(FlareTextureName(), flare->texture);
            channels = m_Material->SetPassWithShader(0, m_Material->GetShader(), 0);
        }
        if (channels != nullptr)
            DrawFlare(*flare, q, fade * entry.brightness, entry.color, *channels);
    }

    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}

// Layout 0 has one wide image over half the texture and a two-column grid below it: image 3 gives
// k = 2, column 0, row 1, so u 0 to 0.5 and v 0.75 to 1. Layout 1 has three images of its own and
// a finer grid from image 3 on. Rows count from v = 0, which DrawFlare flips. The inset keeps
// filtering from picking up the neighbouring image.
void GetFlareImageRect(int layout, int image, const Vector2f& halfTexel, float rect[4])
{
    const float hx = halfTexel.x, hy = halfTexel.y;
    if (image < 0)
        image = 0;
    if (layout == 0)
    {
        if (image == 0)
        {
            rect[0] = hx, rect[1] = hy, rect[2] = 1.0f - hx, rect[3] = 0.5f - hy;
            return;
        }
        const int k = image - 1, column = k & 1, row = k >> 1;
        rect[0] = 0.5f * column + hx;
        rect[1] = 0.5f + 0.25f * row + hy;
        rect[2] = 0.5f * (column + 1) - hx;
        rect[3] = 0.5f + 0.25f * (row + 1) - hy;
        return;
    }
    if (layout == 1)
    {
        switch (image)
        {
        case 0: rect[0] = 0.0f, rect[1] = 0.0f, rect[2] = 1.0f - hx, rect[3] = 0.5f - hy; return;
        case 1: rect[0] = 0.0f, rect[1] = 0.5f, rect[2] = 0.5f - hx, rect[3] = 0.75f - hy; return;
        case 2: rect[0] = 0.0f, rect[1] = 0.75f, rect[2] = 0.5f - hx, rect[3] = 1.0f - hy; return;
        default: break;
        }
        const int k = image - 3, column = k & 1, row = k >> 1;
        rect[0] = 0.5f + 0.25f * column + hx;
        rect[1] = 0.5f + 0.125f * row + hy;
        rect[2] = 0.5f + 0.25f * (column + 1) - hx;
        rect[3] = 0.5f + 0.125f * (row + 1) - hy;
        return;
    }
    // A negative layout reads as the single-cell grid.
    const int cells = layout >= 2 ? layout - 1 : 1;
    const float g = static_cast<float>(cells);
    const int column = image % cells, row = image / cells;
    rect[0] = column / g + hx;
    rect[1] = row / g + hy;
    rect[2] = (column + 1) / g - hx;
    rect[3] = (row + 1) / g - hy;
}

// Expects the pass with this flare's texture to be set and the view matrix to be identity. All
// elements go into one chunk of quads and one draw call.
void FlareManager::DrawFlare(Flare& flare, const Vector3f& q, float b, const ColorRGBAf& lightColor,
                             const ChannelAssigns& pass)
{
    if (!IsGfxDevicePresent() || flare.elements.empty())
        return;
    // A negative size means not yet computed. The result stays in the record, so code that changes
    // the texture has to make it negative again.
    if (flare.halfTexelSize.x < 0.0f)
    {
        if (flare.texture != nullptr)
            flare.halfTexelSize =
                Vector2f(flare.texture->GetTexelSizeX() * 0.5f, std::fabs(flare.texture->GetTexelSizeY()) * 0.5f);
        else
            flare.halfTexelSize = Vector2f(0.0f, 0.0f);
    }
    // This is the unit direction from the screen centre to the flare, used to turn rotating
    // elements. Near the centre it would be ill-defined, so it stays (1, 0).
    float rx = 1.0f, ry = 0.0f;
    const float lengthSq = q.x * q.x + q.y * q.y;
    if (lengthSq > 0.00001f)
    {
        const float length = std::sqrt(lengthSq);
        rx = q.x / length;
        ry = q.y / length;
    }
    if (flare.useFog)
        if (RenderSettings* settings = GetRenderSettingsPtr())
            b *= 1.0f - settings->CalcFogFactor(q.z);

    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const UInt32 vertexCount = static_cast<UInt32>(flare.elements.size()) * 4;
    void* memory = nullptr;
    if (!vbo.GetChunk(kFlareChannels, vertexCount, 0, kDrawQuads, &memory, nullptr))
        return;
    FlareVertex* out = static_cast<FlareVertex*>(memory);
    for (const FlareElement& element : flare.elements)
    {
        float rect[4];
        GetFlareImageRect(flare.textureLayout, element.imageIndex, flare.halfTexelSize, rect);
        // The rectangle counts v from the top while the texture counts from the bottom: rows 0 to
        // 0.5 become 1 to 0.5.
        const float umin = rect[0], vmin = 1.0f - rect[1], umax = rect[2], vmax = 1.0f - rect[3];
        // Scaling by depth cancels the perspective division, so an element keeps its screen size
        // at any distance. In front of the camera q.z is negative and so is s: size 10 at z = -5
        // gives -0.5. The first corner, x - bb and y - a, therefore ends up at the right and top,
        // which is why it takes umax and vmin.
        float s = element.size * q.z * 0.01f;
        if (element.zoom)
            s *= b;
        // The four corner offsets are quarter turns of one another, so any a and bb form a square.
        // With both equal to s it is axis-aligned and its corners lie about 1.41 s from the
        // centre; the factor 1.4 keeps nearly that size when turned. For a flare to the right, a
        // is 0 and bb is 1.4 s, which puts a corner on the flare line.
        float a, bb;
        if (element.rotate)
        {
            s *= 1.4f;
            a = ry * s;
            bb = rx * s;
        }
        else
            a = bb = s;
        const float t = element.position;
        // With q at (2, 1), position 1.5 gives (-1, -0.5), past the centre on the opposite side.
        const float x = q.x * (1.0f - t), y = q.y * (1.0f - t);
        ColorRGBAf color;
        // The element's own colour is always scaled by b. A light-coloured one is scaled only if
        // its fade flag is set; otherwise it shows at full strength until the flare's fade reaches
        // 0.
        if (!element.useLightColor)
            color = element.color * b;
        else
        {
            color = ColorRGBAf(element.color.r * lightColor.r, element.color.g * lightColor.g,
                               element.color.b * lightColor.b, element.color.a * lightColor.a);
            if (element.fade)
                color = color * b;
        }
        const UInt32 packed = ColorRGBA32(color).GetUInt32();
        *out++ = {Vector3f(x - bb, y - a, q.z), packed, umax, vmin};
        *out++ = {Vector3f(x + a, y - bb, q.z), packed, umin, vmin};
        *out++ = {Vector3f(x + bb, y + a, q.z), packed, umin, vmax};
        *out++ = {Vector3f(x - a, y + bb, q.z), packed, umax, vmax};
    }
    vbo.ReleaseChunk(vertexCount, 0);
    vbo.DrawChunk(pass);
}

// ---- The camera's flare layer ----

FlareLayer::~FlareLayer() {}

// Returns null if the component has no game object or that object has no camera.
Component* FlareLayer::GetCamera() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? gameObject->QueryComponentExactClassID(kCameraClassID) : nullptr;
}

void FlareLayer::AddToManager() { FlareManager::Get().AddCamera(GetCamera()); }

// Erasing the list is enough to stop the drawing, since RenderFlares returns when GetFades finds
// none.
void FlareLayer::RemoveFromManager() { FlareManager::Get().RemoveCamera(GetCamera()); }
