// Fixed-function lighting, material, colour, fog and alpha values of both
// OpenGL ES devices: what the operations store, and the built-in values the
// generated and hand-written programs read.
#include <algorithm>
#include <cmath>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
enum { kFFLightLimit = 4 }; // lights 0..3 reach built-in values

const float kFFFogExpScale = 1.442695f;     // 1 / ln 2: exp(x) = exp2(x / ln 2)
const float kFFFogExp2Scale = 1.2011224f;   // its square root, for (density x depth)^2

// The alpha of the input is ignored in favour of the argument.
void FFCopyColorOpaque(float out[4], const float in[4], float alpha)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    out[3] = alpha;
}

Vector4f FFValueVector(const float v[4])
{
    return Vector4f(v[0], v[1], v[2], v[3]);
}
} // namespace

// Converts a light to eye space with the view matrix held in values at this moment, so that matrix
// must be set first, and a later view change does not move lights already stored. The slots are
// addressed as first parameter plus index, which needs the parameters of lights 0 to 3 to be
// consecutive. Other indices are ignored.
void SetupVertexLightParams(BuiltinShaderParamValues& values, int index, const GfxVertexLight& light)
{
    if (index < 0 || index >= kFFLightLimit)
        return;
    const Matrix4x4f& view = values.GetMatrixParam(kShaderMatView);
    values.SetVectorParam(kShaderVecLightColor0 + index, FFValueVector(light.color));

    const Vector3f position(light.position[0], light.position[1], light.position[2]);
    // The w component tells the two cases apart: 0 for a direction, negated so that it points
    // towards the light, and 1 for a position.
    if (light.type == 1) // directional: the position is the direction
    {
        const Vector3f direction = view.MultiplyVector3(position);
        values.SetVectorParam(kShaderVecLightPosition0 + index, Vector4f(-direction.x, -direction.y, -direction.z, 0));
    }
    else
    {
        const Vector3f eye = view.MultiplyPoint3(position);
        values.SetVectorParam(kShaderVecLightPosition0 + index, Vector4f(eye.x, eye.y, eye.z, 1));
    }

    const float rangeSquared = light.range * light.range;
    // The angle, not the light type, decides whether the spot values are computed.
    if (light.spotAngle > 0.0f)
    {
        const Vector3f spot = view.MultiplyVector3(
            Vector3f(light.spotDirection[0], light.spotDirection[1], light.spotDirection[2]));
        values.SetVectorParam(kShaderVecSpotDirection0 + index, Vector4f(-spot.x, -spot.y, -spot.z, 0));
        // spotAngle is the full cone in degrees. For 60 the outer cosine is cos 30 = 0.866 and the
        // inner one cos 15 = 0.966, so the second component is about 10. With c the cosine to the
        // axis, (c - outer) times it runs from 0 at the cone's edge to 1 at half that angle. The
        // zero check avoids a division for cones too narrow to tell the cosines apart.
        const float angle = light.spotAngle / 360.0f * 2.0f * 3.14159265f;
        const float outer = std::cos(angle * 0.5f);
        const float difference = std::cos(angle * 0.25f) - outer;
        values.SetVectorParam(kShaderVecLightAtten0 + index,
                              Vector4f(outer, difference != 0.0f ? 1.0f / difference : 1.0f, light.quadAtten,
                                       rangeSquared));
    }
    else
    {
        // No cosine lies below -1, so this cone takes in every direction.
        values.SetVectorParam(kShaderVecSpotDirection0 + index, Vector4f(0, 0, 1, 0));
        values.SetVectorParam(kShaderVecLightAtten0 + index, Vector4f(-1, 1, light.quadAtten, rangeSquared));
    }
}

// Only records the modes; material values reach the programs through ApplyFixedFunctionValues.
void GfxDeviceGLES::SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial)
{
    m_State.lightingOn = UInt8(on);
    m_State.separateSpecular = UInt8(separateSpecular);
    m_State.colorMaterial = UInt8(colorMaterial);
}

void GfxDeviceGLES::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                const float emissive[4], float shininess)
{
    // Diffuse is the one colour whose alpha is kept; the others are stored opaque.
    std::copy(diffuse, diffuse + 4, m_State.matDiffuse);
    FFCopyColorOpaque(m_State.matAmbient, ambient, 1.0f);
    FFCopyColorOpaque(m_State.matSpecular, specular, 1.0f);
    FFCopyColorOpaque(m_State.matEmissive, emissive, 1.0f);
    // Maps 0..1 to 0..128 with clamping: 0.5 gives 64, 2 gives 128 and -1 gives 0.
    const float limited = std::min(shininess, 1.0f);
    m_State.matShininess = limited < 0.0f ? 0.0f : limited * 128.0f;
}

// The colour goes to immediate mode at once, but to the built-in values only when
// ApplyFixedFunctionValues runs for a fixed-function draw.
void GfxDeviceGLES::SetColor(const float color[4])
{
    std::copy(color, color + 4, m_State.ffColor);
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

// Unlike the material colours, this built-in value is written right away, whether or not lighting
// is on.
void GfxDeviceGLES::SetAmbient(const float ambient[4])
{
    std::copy(ambient, ambient + 4, m_State.lightModelAmbient);
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient, FFValueVector(ambient));
}

void GfxDeviceGLES::SetLight(int index, const GfxVertexLight& light)
{
    if (index < 0 || index >= kFFLightLimit)
        return;
    // The recorded type and the built-in values describe the same light, so both are updated
    // together.
    m_State.lightTypes[index] = light.type;
    SetupVertexLightParams(m_BuiltinParamValues, index, light);
}

// firstLight doubles as the number of lights left on. With 2, and maxLights of at least 2, lights
// 2 and 3 turn black and get a harmless direction with w = 0; their spot and attenuation values
// stay as they were.
void GfxDeviceGLES::DisableLights(int firstLight)
{
    const int count = std::max(0, std::min(gGraphicsCaps.maxLights, firstLight));
    m_State.activeLightCount = count;
    if (count >= kFFLightLimit)
        return;
    for (int light = count; light < kFFLightLimit; ++light)
    {
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + light, Vector4f(0, 0, 0, 0));
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightPosition0 + light, Vector4f(0, 0, 1, 0));
    }
}

void GfxDeviceGLES::EnableFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
}

void GfxDeviceGLES::DisableFog()
{
    // Colour, start and end survive disabling; only mode and density change.
    if (m_FogParams.mode == kFogDisabled)
        return;
    m_FogParams.mode = kFogDisabled;
    m_FogParams.density = 0.0f;
}

// Moves recorded state into the built-in values before a draw. Material is written only with
// lighting on and fog only when a mode is active, so otherwise older values remain in place. The
// vertex colour and texture constants are written for fixed-function draws alone.
void GfxDeviceGLES::ApplyFixedFunctionValues(bool fixedFunction)
{
    BuiltinShaderParamValues& values = m_BuiltinParamValues;
    const GLESDeviceState& s = m_State;
    if (s.lightingOn)
    {
        values.SetVectorParam(kShaderVecFFMatEmission, FFValueVector(s.matEmissive));
        values.SetVectorParam(kShaderVecFFMatAmbient, FFValueVector(s.matAmbient));
        values.SetVectorParam(kShaderVecFFMatDiffuse, FFValueVector(s.matDiffuse));
        values.SetVectorParam(kShaderVecFFMatSpecular, FFValueVector(s.matSpecular));
        const float shininess = s.matShininess;
        values.SetVectorParam(kShaderVecFFMatShininess, Vector4f(shininess, shininess, shininess, shininess));
    }
    // The unset mode -1 counts as no fog.
    if (m_FogParams.mode >= kFogLinear)
    {
        const GfxFogParams& fog = m_FogParams;
        values.SetVectorParam(kShaderVecFFFogColor, FFValueVector(fog.color));
        float z = 0.0f, w = 0.0f;
        if (fog.mode == kFogLinear)
        {
            const float range = fog.end - fog.start;
            // Linear fog becomes depth * z + w, which equals (end - depth) / (end - start). Start
            // 10 and end 60 give z = -0.02 and w = 1.2, hence 0.5 at depth 35. A nearly empty
            // range would divide by about zero, so z and w both become 0.
            const float inverse = std::fabs(range) <= 0.0001f ? 0.0f : 1.0f / range;
            z = -inverse;
            w = fog.end * inverse;
        }
        // Density 0.01 gives about 0.0120 and 0.0144. At depth 100 the second product is 1.443,
        // and 2 to the power -1.443 is about 0.368, the same as exp(-1).
        values.SetVectorParam(kShaderVecFFFogParams,
                              Vector4f(fog.density * kFFFogExp2Scale, fog.density * kFFFogExpScale, z, w));
    }
    values.SetVectorParam(kShaderVecFFAlphaTestRef, Vector4f(s.alphaRef, s.alphaRef, s.alphaRef, s.alphaRef));
    if (!fixedFunction)
        return;
    values.SetVectorParam(kShaderVecFFColor, FFValueVector(s.ffColor));
    // The device tracks 16 units, but the fixed-function key covers only 8.
    const int units = std::min(s.activeTextureUnitCount, 8);
    for (int unit = 0; unit < units; ++unit)
        values.SetVectorParam(kShaderVecFFTextureEnvColor0 + unit, FFValueVector(s.textureUnits[unit].constantColor));
}
