/*
 * Writes the light data of forward rendering into the device's built-in shader parameters and
 * switches the matching keywords. SetupForwardBaseLights fills in the spherical harmonics, the
 * vertex lights and the main directional light, while SetupForwardAddLight sets one light for an
 * additive pass. Both go through a shared table of parameter slots that is looked up once and then
 * only read. The remaining functions serve the same loops: fixed-function lights, the scissor and
 * world matrix, and the check whether a pass may run under the soft vegetation setting.
 */
#include "Runtime/Camera/ForwardLightConstants.h"
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/CameraSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include "Runtime/Shaders/ShaderKit/Pass.h"
#include "Runtime/Shaders/ShaderKit/SubShader.h"

namespace
{
// The built-in slots, looked up once.
struct ForwardParamSlots
{
    int lightColor[4];
    int posX, posY, posZ, atten;
    int worldSpaceLightPos, lightColor0;
    int sh[7]; // SHAr, SHAg, SHAb, SHBr, SHBg, SHBb, SHC
    int lightMatrix;
};

// The table is built on the first call, which InitializeForwardLightConstants makes early so that
// no draw pays for the name lookups.
const ForwardParamSlots& Slots()
{
    static ForwardParamSlots slots = [] {
        ForwardParamSlots s;
        static const char* const kColors[4] = {"velmo_LightColor0", "velmo_LightColor1", "velmo_LightColor2",
                                               "velmo_LightColor3"};
        for (int i = 0; i < 4; ++i)
            s.lightColor[i] = FindBuiltinVectorParam(kColors[i]);
        s.posX = FindBuiltinVectorParam("velmo_4LightPosX0");
        s.posY = FindBuiltinVectorParam("velmo_4LightPosY0");
        s.posZ = FindBuiltinVectorParam("velmo_4LightPosZ0");
        s.atten = FindBuiltinVectorParam("velmo_4LightAtten0");
        s.worldSpaceLightPos = FindBuiltinVectorParam("_WorldSpaceLightPos0");
        s.lightColor0 = FindBuiltinVectorParam("_LightColor0");
        static const char* const kSH[7] = {"velmo_SHAr", "velmo_SHAg", "velmo_SHAb", "velmo_SHBr",
                                           "velmo_SHBg", "velmo_SHBb", "velmo_SHC"};
        for (int i = 0; i < 7; ++i)
            s.sh[i] = FindBuiltinVectorParam(kSH[i]);
        s.lightMatrix = FindBuiltinMatrixParam("_LightMatrix0");
        return s;
    }();
    return slots;
}

int VertexLightKeyword()
{
    static const int keyword = ShaderKeywordRegistry::GetKeywordIndex("VERTEXLIGHT_ON");
    return keyword;
}

// A negative slot means the parameter has no place to go, and the write is dropped.
void SetVectorSlot(BuiltinShaderParamValues& params, int slot, const Vector4f& value)
{
    if (slot >= 0)
        params.SetVectorParam(slot, value);
}

void SetLightMatrixAndKeyword(Light& light, float fade)
{
    Matrix4x4f lightMatrix;
    light.SetupLightTextureMatrix(light.GetWorldToLocalMatrix(), lightMatrix);
    const int slot = Slots().lightMatrix;
    // The matrix maps positions into the light's texture, so it is uploaded only for a light that
    // has one.
    if (slot >= 0 && light.GetLightTextureKind() != kLightTextureNone)
        GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(slot, lightMatrix);
    light.SetLightKeyword();
    light.SetPropertiesForPass(fade);
}
} // namespace

// The rotation is orthonormal: the world-to-local rows are the light's axes in world space.
Vector3f LightDirectionToLight(const Light& light)
{
    // Row 2 is the light's z axis, the way it shines, and negating it points back to the light. An
    // unrotated light has the row (0, 0, 1) and yields (0, 0, -1).
    const Matrix4x4f& m = light.GetWorldToLocalMatrix();
    return Vector3f(-m.Get(2, 0), -m.Get(2, 1), -m.Get(2, 2));
}

void InitializeForwardLightConstants()
{
    Slots();
    VertexLightKeyword();
    static FastPropertyName lightTexture("_LightTexture0");
    (void)lightTexture;
}

// Folds the basis constants into the coefficients so that a shader needs only a few dot products
// with the normal. The first index of sh is the coefficient, the second the colour channel. The
// divisor s is the square root of pi; a0 comes to about 0.282, a1 to 0.326, a6 to 0.079, b to
// 0.273 and c to 0.137.
void SetSHConstants(const float sh[kSHCoefficientCount][3], BuiltinShaderParamValues& params)
{
    const float s = 1.7724539f;
    const float sqrt3 = 1.7320508f, sqrt5 = 2.236068f, sqrt15 = 3.8729835f;
    const float a1 = sqrt3 / (3.0f * s);
    const float a0 = 1.0f / (2.0f * s);
    const float a6 = sqrt5 / (16.0f * s);
    const float b = sqrt15 / (8.0f * s);
    const float c = sqrt15 / (16.0f * s);
    const ForwardParamSlots& slots = Slots();
    for (int i = 0; i < 3; ++i)
    {
        // The linear terms go in x, y, z order, hence coefficients 3, 1, 2, and w holds the
        // constant. Coefficient 6 belongs to 3z² - 1: its -1 is subtracted here in w, and its 3z²
        // part is the z component of the next vector. The two must change together.
        SetVectorSlot(params, slots.sh[i],
                      Vector4f(-a1 * sh[3][i], -a1 * sh[1][i], a1 * sh[2][i], a0 * sh[0][i] - a6 * sh[6][i]));
        SetVectorSlot(params, slots.sh[3 + i],
                      Vector4f(b * sh[4][i], -b * sh[5][i], 3.0f * a6 * sh[6][i], -b * sh[7][i]));
    }
    // The last term, x² - y², has the same factor for all channels, so one vector carries red,
    // green and blue.
    SetVectorSlot(params, slots.sh[6], Vector4f(c * sh[8][0], c * sh[8][1], c * sh[8][2], 1.0f));
}

void SetupForwardBaseLights(const ForwardLightsBlock& block)
{
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& params = device.GetBuiltinParamValues();
    SetSHConstants(block.sh, params);

    // The arrays below have four elements, so the limit must not exceed four.
    const int n = block.vertexLightCount < kMaxForwardVertexLights ? block.vertexLightCount : kMaxForwardVertexLights;
    const ForwardParamSlots& slots = Slots();
    // With the keyword off, the vertex light slots can keep their old values.
    if (n <= 0)
        g_ShaderKeywords.Disable(VertexLightKeyword());
    else
    {
        const bool linear = IsActiveColorSpaceLinear();
        const ActiveLight* const* lights = block.GetVertexLights();
        // The faded last pixel light is also the first vertex light only when the
        // selection put it there (a directional one fades through SH instead).
        const bool firstIsFadedPixelLight =
            block.lightCount > 0 && block.GetLights()[block.lightCount - 1] == lights[0];
        // Unused places keep a black colour, so they add no light, and an attenuation of 1.
        float x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0}, z[4] = {0, 0, 0, 0}, atten[4] = {1, 1, 1, 1};
        Vector4f colors[4] = {Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0)};
        for (int i = 0; i < n; ++i)
        {
            const Light& light = *lights[i]->light;
            const ColorRGBAf color = GammaToActiveColorSpace(light.GetColor(), linear);
            float factor = 2.0f * light.GetIntensity();
            // A pixel light fading out hands the rest of its strength to the vertex lights: a
            // blend of 0.3 leaves 0.7 here. The last vertex light is scaled by its own blend so
            // that it does not pop in or out. A single light that is both first and last gets only
            // the first factor.
            if (i == 0 && block.lastAddLightBlend != 1.0f && firstIsFadedPixelLight)
                factor *= 1.0f - block.lastAddLightBlend;
            else if (i == n - 1)
                factor *= block.lastVertexLightBlend;
            colors[i] = Vector4f(color.r * factor, color.g * factor, color.b * factor, color.a * factor);
            const Vector3f& p = light.GetWorldPosition();
            x[i] = p.x;
            y[i] = p.y;
            z[i] = p.z;
            atten[i] = light.GetAttenuationFactor();
        }
        SetVectorSlot(params, slots.posX, Vector4f(x[0], x[1], x[2], x[3]));
        SetVectorSlot(params, slots.posY, Vector4f(y[0], y[1], y[2], y[3]));
        SetVectorSlot(params, slots.posZ, Vector4f(z[0], z[1], z[2], z[3]));
        SetVectorSlot(params, slots.atten, Vector4f(atten[0], atten[1], atten[2], atten[3]));
        for (int i = 0; i < 4; ++i)
            SetVectorSlot(params, slots.lightColor[i], colors[i]);
        g_ShaderKeywords.Enable(VertexLightKeyword());
    }

    // Without a main light only the colour is set, to black; the position slot and the light
    // keyword stay as they were.
    if (block.mainLight == nullptr || block.mainLight->light == nullptr)
    {
        SetVectorSlot(params, slots.lightColor0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        return;
    }
    Light& main = *block.mainLight->light;
    const Vector3f d = LightDirectionToLight(main);
    // A w of 0 marks the vector as a direction; SetupForwardAddLight writes 1 for a position,
    // which lets one shader formula serve both kinds.
    SetVectorSlot(params, slots.worldSpaceLightPos, Vector4f(d.x, d.y, d.z, 0.0f));
    SetLightMatrixAndKeyword(main, 1.0f);
}

// The fade is passed on to the light's own pass properties; position and matrix do not depend on
// it.
void SetupForwardAddLight(Light& light, float fade)
{
    BuiltinShaderParamValues& params = GetGfxDevice().GetBuiltinParamValues();
    if (light.GetType() == kLightDirectional)
    {
        const Vector3f d = LightDirectionToLight(light);
        SetVectorSlot(params, Slots().worldSpaceLightPos, Vector4f(d.x, d.y, d.z, 0.0f));
    }
    else
    {
        const Vector3f& p = light.GetWorldPosition();
        SetVectorSlot(params, Slots().worldSpaceLightPos, Vector4f(p.x, p.y, p.z, 1.0f));
    }
    SetLightMatrixAndKeyword(light, fade);
}

void SetupFixedFunctionLights(int count, const ActiveLight* const* lights)
{
    GfxDevice& device = GetGfxDevice();
    // Lights past the device's limit are dropped from the end, so the caller's order decides which
    // survive. A negative count is treated as none.
    int n = count < gGraphicsCaps.maxLights ? count : gGraphicsCaps.maxLights;
    if (n < 0)
        n = 0;
    for (int i = 0; i < n; ++i)
    {
        const ActiveLight& active = *lights[i];
        device.SetLight(i, active.light->GetDeviceLight(active.fade));
    }
    // Called even when n is 0, so that lights from an earlier object do not stay on.
    device.DisableLights(n);
}

// The rectangle is read only if the scissor was enabled before.
void RestoreScissor(bool wasEnabled, const int previousRect[4], GfxDevice& device)
{
    if (wasEnabled)
        device.SetScissorRect(previousRect[0], previousRect[1], previousRect[2], previousRect[3]);
    else
        device.DisableScissor();
}

void ApplyWorldMatrixToDevice(const Matrix4x4f& matrix, TransformType transformType)
{
    GetGfxDevice().SetWorldMatrixAndType(matrix.m_Data, transformType);
}

bool GetSoftVegetation() { return GetCameraSettings().softVegetation; }

bool IsPassAllowedBySoftVegetation(int passIndex, Material& material)
{
    Shader* shader = material.GetShader();
    ShaderKit::ParsedShader* parsed = shader ? shader->GetShaderKitShader() : nullptr;
    // A pass that cannot be looked up has no requirements to fail, so it is allowed, as is one
    // with an index out of range below.
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
        return true;
    ShaderKit::SubShader& sub = parsed->GetActiveSubShader();
    if (passIndex < 0 || size_t(passIndex) >= sub.passes.size())
        return true;
    // Only the low 16 bits hold requirements; the rest of the field is masked off.
    const UInt32 requirements = UInt32(sub.passes[size_t(passIndex)]->lightModeAndOptions) & 0xFFFFu;
    const UInt32 soft = GetSoftVegetation() ? 1u : 0u;
    // Soft vegetation satisfies bit 0, and any other required bit refuses the pass. A requirement
    // of 1 gives 1 & 0xFFFE = 0 with the setting on, so the pass runs, and 1 & 0xFFFF = 1 with it
    // off, so it does not. A requirement of 2 is refused either way.
    return (requirements & (soft ^ 0xFFFFu)) == 0;
}
