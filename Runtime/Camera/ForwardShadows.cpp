// The forward loop's shadow maps and the shader values its receivers read them through.
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Textures/RenderTexture.h"

namespace forwardshadows
{
// Built-in slots by name, looked up once.
struct ShadowParamSlots
{
    // A slot stays at -1 until its lookup succeeds, and the writes test for 0 or more, so a
    // parameter without a slot is passed over.
    int world2Shadow = -1;
    int lightPositionRange = -1;
    int lightmapFade = -1;
    int lightShadowData = -1;
    int fadeCenterAndType = -1;
    int offsets[4] = {-1, -1, -1, -1};
    bool found = false;
};

// The matrix slot alone decides whether the lookup is finished: while it is negative, every call
// looks all the names up again, and once it is found the vector slots stay as they were at that
// moment.
const ShadowParamSlots& GetSlots()
{
    static ShadowParamSlots slots;
    if (!slots.found)
    {
        slots.world2Shadow = FindBuiltinMatrixParam("_World2Shadow");
        slots.lightPositionRange = FindBuiltinVectorParam("_LightPositionRange");
        slots.lightmapFade = FindBuiltinVectorParam("velmo_LightmapFade");
        slots.lightShadowData = FindBuiltinVectorParam("_LightShadowData");
        slots.fadeCenterAndType = FindBuiltinVectorParam("velmo_ShadowFadeCenterAndType");
        const char* offsetNames[4] = {"_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3"};
        for (int i = 0; i < 4; ++i)
            slots.offsets[i] = FindBuiltinVectorParam(offsetNames[i]);
        // The tables exist once property names are interned; until then look again.
        slots.found = slots.world2Shadow >= 0;
    }
    return slots;
}

void SetVector(BuiltinShaderParamValues& values, int slot, const Vector4f& value)
{
    if (slot >= 0)
        values.SetVectorParam(slot, value);
}
} // namespace forwardshadows

// Publishes one light's shadow values for its receivers: the matrix and vectors go to the device's
// built-in parameters, the map to the global property sheet. Both places are shared, so a call for
// another light overwrites them.
void SetLightShadowProps(const ShadowCullData& cullData, const Light& light, RenderTexture* shadowMap,
                         const Matrix4x4f& shadowMatrix, bool noShadowFade)
{
    using namespace forwardshadows;
    const ShadowParamSlots& slots = GetSlots();
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();

    if (slots.world2Shadow >= 0)
        values.SetMatrixParam(slots.world2Shadow, shadowMatrix);
    static FastPropertyName s_ShadowMapTexture("_ShadowMapTexture");
    if (ShaderKit::g_GlobalProperties != nullptr)
        ShaderKit::g_GlobalProperties->SetTexture(s_ShadowMapTexture.index, shadowMap);

    if (light.GetType() == kLightPoint)
    {
        const Vector3f& p = light.GetWorldPosition();
        const float range = light.GetRange();
        // The fourth component is the reciprocal of the range: a range of 10 gives 0.1, and a
        // range of 0 gives 0 instead of a division by zero.
        SetVector(values, slots.lightPositionRange, Vector4f(p.x, p.y, p.z, range != 0.0f ? 1.0f / range : 0.0f));
    }

    Vector4f data(0.0f, 0.0f, 0.0f, 0.0f);
    Vector4f fadeCenterAndType(0.0f, 0.0f, 0.0f, 0.0f);
    CalculateLightShadowFade(cullData, light, light.GetShadows().m_Strength, data, fadeCenterAndType);
    // Written before noShadowFade clears z and w below, so this slot keeps the fade even when
    // _LightShadowData loses it.
    SetVector(values, slots.lightmapFade, data);
    if (noShadowFade)
    {
        data.z = 0.0f;
        data.w = 0.0f;
    }
    SetVector(values, slots.lightShadowData, data);
    SetVector(values, slots.fadeCenterAndType, fadeCenterAndType);

    // The offsets come from the map's size, so without a map the four slots keep what they held.
    if (shadowMap != nullptr)
    {
        Vector4f offsets[4];
        CalculateShadowOffsets(shadowMap->GetWidth(), shadowMap->GetHeight(), offsets);
        for (int i = 0; i < 4; ++i)
            SetVector(values, slots.offsets[i], offsets[i]);
    }
}

// Leaves the map and its matrix in the entry. A directional light with screen-space shadows gets a
// second step, in which CollectShadows turns the cascaded map into the one the entry keeps.
void ForwardShaderRenderLoop::RenderLightShadowMaps(ShadowedLightEntry& entry, ShadowCullData& cullData,
                                                   bool softShadows, bool dualForward, bool clearFirst)
{
    // Cleared ahead of the early return, so an entry without a light does not carry a map from
    // earlier use.
    entry.shadowMap = nullptr;
    if (entry.light == nullptr || entry.light->light == nullptr)
        return;
    const Light& light = *entry.light->light;
    const int shadowType = light.GetShadows().m_Type;
    SetShadowKeywords(light.GetType(), shadowType, false, softShadows);
    GetGfxDevice().SetViewMatrix(m_Context.worldToCamera.GetPtr());

    Matrix4x4f matrices[kMaxShadowCascades];
    entry.shadowMap = RenderShadowMap(cullData, *entry.light, entry.receiverBounds, !dualForward, matrices);
    // The entry keeps the first matrix alone; CollectShadows below still needs the whole array,
    // along with the split distances and spheres.
    entry.shadowMatrix = matrices[0];

    // If no map was rendered, the collect step is skipped and the shadow keywords are switched
    // off, as for lights that are not directional.
    if (gGraphicsCaps.useScreenSpaceShadows && entry.shadowMap != nullptr &&
        light.GetType() == kLightDirectional)
    {
        SetShadowKeywords(kLightDirectional, shadowType, false, softShadows);
        entry.shadowMap = CollectShadows(entry.shadowMap, light, matrices, cullData.splits.distances,
                                         cullData.splitSphereCentersAndSquaredRadii, softShadows, dualForward,
                                         clearFirst);
    }
    else
        SetNoShadowKeywords();
}
