/*
 * Draws a texture as a nine-slice quad in a camera's rect, placed by the transform in viewport
 * units and adjusted by a pixel inset. The material comes from a shared function, while each
 * object owns a property sheet that holds its texture and UV scale. That sheet depends on the
 * recorded texture size and mip limit, which have to be stored before it is built. Drawing
 * compares them with the texture's present values, rebuilds the sheet if they differ, then rounds
 * the rect to pixels and draws the grid once per shader pass.
 */
#include "Runtime/IMGUI/GUITexture.h"
#include <algorithm>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/PowerOfTwo.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/IMGUI/GUITextureDrawing.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"

IMPLEMENT_OBJECT_CLASS(GUITexture)

namespace
{
// 0 counts as a power of two.
bool SideIsPowerOfTwoOrZero(int v) { return v == 0 || IsPowerOfTwo(v); }

// Used as a shift count on texture sizes: a limit of 1 halves them. Textures without mipmaps have
// no smaller level to drop to, so theirs is 0.
int QualityLimitOf(const Texture& texture) { return texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0; }

// Clamped to 0..1 (NaN as 0), scaled and rounded.
UInt8 ColorComponentToByte(float v)
{
    // NaN fails the comparison and ends as 0. A value of 0.5 becomes 127.5 and rounds to 128.
    const float clamped = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
    return static_cast<UInt8>(clamped * 255.0f + 0.5f);
}
} // namespace

GUITexture::GUITexture(MemLabelId label, int mode)
    : GUIElement(label, mode), m_RecordedLimit(Texture::GetMasterTextureLimit())
{
}

GUITexture::~GUITexture() { ReleasePropertySheet(); }

// The material is not tied to one object, so it is dropped for the class and not in the
// destructor.
void GUITexture::CleanupClass() { ResetGUITextureMaterial(); }

void GUITexture::Reset()
{
    GUIElement::Reset();
    // Written without rebuilding the sheet, which holds no colour: DrawQuad puts the colour into
    // the vertices.
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    SetBorders(0, 0, 0, 0);
    m_PixelInset = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

void GUITexture::PostLoad(int mode)
{
    GUIElement::PostLoad(mode);
    // The recorded size is not refreshed here, so the first draw may find a difference and build
    // the sheet again.
    BuildPropertySheet();
}

Texture* GUITexture::GetTexture() const { return m_Texture; }

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = texture;
    // The size and limit are recorded before the build, because BuildPropertySheet reads the
    // recorded size to tell whether the image is padded.
    if (texture != nullptr)
    {
        m_RecordedWidth = texture->GetDataWidth();
        m_RecordedHeight = texture->GetDataHeight();
        m_RecordedLimit = QualityLimitOf(*texture);
    }
    else
        m_RecordedLimit = Texture::GetMasterTextureLimit();
    BuildPropertySheet();
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    BuildPropertySheet();
}

void GUITexture::ReleasePropertySheet()
{
    if (m_PropertySheet != nullptr)
        m_PropertySheet->Release();
    // Clearing the pointer makes a second release harmless and tells RenderGUIElement to build a
    // new sheet.
    m_PropertySheet = nullptr;
}

void GUITexture::BuildPropertySheet()
{
    Material* material = GetGUITextureMaterial();
    Texture* texture = m_Texture;
    if (texture == nullptr)
        return;
    ReleasePropertySheet();
    const int dimension = texture->GetDimension();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    // Without a material or shader the sheet stays null, and the next draw tries again.
    m_PropertySheet = shader != nullptr ? shader->MakeProperties() : nullptr;
    if (m_PropertySheet == nullptr)
        return;

    static const FastPropertyName s_MainTex("_MainTex");
    m_PropertySheet->SetTexture(s_MainTex.index, texture);
    ShaderKit::TextureProperty* property = m_PropertySheet->GetTextureProperty(s_MainTex.index);
    // The sheet is kept with its texture set; just the scale and offset stay as the shader made
    // them.
    if (property == nullptr || property->texEnv == nullptr || !property->scaleOffset.IsSet())
        return;
    float* scaleOffset = property->scaleOffset.Resolve();
    if (scaleOffset == nullptr)
        return;
    float sx = 1.0f, sy = 1.0f;
    const bool recordedPowerOfTwo = SideIsPowerOfTwoOrZero(m_RecordedWidth) && SideIsPowerOfTwoOrZero(m_RecordedHeight);
    if (dimension == kTexDim2D && !recordedPowerOfTwo && !texture->KeepsNonPowerOfTwoSize())
    {
        // Stored padded to a power of two: only part of the stored texture is the image.
        const int limit = QualityLimitOf(*texture);
        // An image of 100 by 60 stored as 128 by 64 gives 0.78125 and 0.9375. Both sizes are
        // shifted by the same limit, so a limit of 1 gives 50 / 64, the same share. A stored side
        // shifted down to 0 uses 1 instead of dividing by zero.
        const int gw = texture->GetGLWidth() >> limit;
        const int gh = texture->GetGLHeight() >> limit;
        const float fx = gw >= 1 ? float(texture->GetDataWidth() >> limit) / float(gw) : 1.0f;
        const float fy = gh >= 1 ? float(texture->GetDataHeight() >> limit) / float(gh) : 1.0f;
        sx = fx * texture->GetUVScaleX();
        sy = fy * texture->GetUVScaleY();
        property->texEnv->SetRawTexture(texture->GetTextureID(), sx, sy);
    }
    // The first two values scale the UVs and the last two offset them; the image starts at the UV
    // origin, so the offset is zero.
    scaleOffset[0] = sx;
    scaleOffset[1] = sy;
    scaleOffset[2] = 0.0f;
    scaleOffset[3] = 0.0f;
}

// The position is the centre and the scale the size, both as fractions of the camera's rect.
// Without a transform both are 0 and just the pixel inset remains.
Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    GameObject* go = GetGameObjectOrNull();
    const Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(0.0f, 0.0f, 0.0f);
    const float cw = cameraRect.width, ch = cameraRect.height;
    const Rectf& inset = m_PixelInset;
    const float x = inset.x + cw * (p.x - s.x / 2.0f);
    // The right edge takes the inset's x and width, so the inset moves the rect and also widens
    // it. With a camera 800 wide, position 0.5, scale 0.25 and an inset of x 10 and width 20, the
    // edges are 310 and 530: 200 from the scale plus 20.
    const float xMax = cw * (p.x + s.x / 2.0f) + inset.x + inset.width;
    const float y = inset.y + ch * (p.y - s.y / 2.0f);
    const float yMax = ch * (p.y + s.y / 2.0f) + inset.y + inset.height;
    return Rectf(x, y, xMax - x, yMax - y);
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect)
{
    Texture* texture = m_Texture;
    if (texture == nullptr || !IsGfxDevicePresent())
        return;
    const int width = texture->GetDataWidth();
    const int height = texture->GetDataHeight();
    const int limit = QualityLimitOf(*texture);
    // Catches a texture whose size or mip limit changed without SetTexture, and a sheet that could
    // not be built earlier.
    if (width != m_RecordedWidth || height != m_RecordedHeight || limit != m_RecordedLimit ||
        m_PropertySheet == nullptr)
    {
        m_RecordedWidth = width;
        m_RecordedHeight = height;
        m_RecordedLimit = limit;
        BuildPropertySheet();
    }

    GfxDevice& device = GetGfxDevice();
    DeviceMVPMatricesState saved(device);
    LoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), device, true, false);
    DrawQuad(GetScreenRect(cameraRect));
}

// Expects the pixel matrices set up by RenderGUIElement, with the rect in camera pixels.
void GUITexture::DrawQuad(const Rectf& rect)
{
    Material* material = GetGUITextureMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    Texture* texture = m_Texture;
    if (shader == nullptr || texture == nullptr || m_PropertySheet == nullptr)
        return;
    const ColorRGBA32 color(ColorComponentToByte(m_Color.r), ColorComponentToByte(m_Color.g),
                            ColorComponentToByte(m_Color.b), ColorComponentToByte(m_Color.a));
    // Turns borders from texels into UVs. On a texture 64 wide, a left border of 16 ends at U 0.25
    // and covers 16 screen pixels, so the borders keep their size while the middle stretches.
    const float invW = 1.0f / float(texture->GetDataWidth());
    const float invH = 1.0f / float(texture->GetDataHeight());
    // Both edges are rounded, not an edge and a width, so rects that share an edge meet on the
    // same pixel with no gap.
    const int x0 = RoundGUITexturePixel(rect.x);
    const int x1 = RoundGUITexturePixel(rect.x + rect.width);
    const int y0 = RoundGUITexturePixel(rect.y);
    const int y1 = RoundGUITexturePixel(rect.y + rect.height);
    // Y grows upwards here: the first row is the bottom edge and shows the bottom texel rows.
    const GUITextureGridLines lines = {
        {float(x0), float(x0 + m_LeftBorder), float(x1 - m_RightBorder), float(x1)},
        {0.0f, float(m_LeftBorder) * invW, 1.0f - float(m_RightBorder) * invW, 1.0f},
        {float(y0), float(y0 + m_BottomBorder), float(y1 - m_TopBorder), float(y1)},
        {0.0f, float(m_BottomBorder) * invH, 1.0f - float(m_TopBorder) * invH, 1.0f}};
    if (!WriteGUITextureNineSliceGrid(lines, color))
        return;

    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    const int passCount = shader->GetPassCount();
    // The grid is written once and drawn again for each pass. The object's own sheet supplies the
    // texture, which lets the material be shared; a pass that yields no channels is skipped.
    for (int pass = 0; pass < passCount; ++pass)
        if (const ChannelAssigns* channels = shader->ApplyPass(0, pass, material->GetStateHash(), *m_PropertySheet))
            vbo.DrawChunk(*channels);
}
