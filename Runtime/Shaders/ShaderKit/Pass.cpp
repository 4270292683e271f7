/*
 * Puts a shader pass onto the graphics device for the next draw and works out what it needs.
 * ApplyPass branches by type: a normal pass sends fog, programs, lighting, material and render
 * state in that order, while a grab pass copies screen pixels into a pooled texture and publishes
 * it globally. GetChannels, IsSupported and ReadLightModeTags read the pass's state, stages and
 * tags, so those must be filled first. Grab textures sit in a registry shared by all passes, on
 * loan from the temporary pool until ReleaseGrabTextures returns them or ForgetGrabTextures drops
 * them.
 */
#include "Runtime/Shaders/ShaderKit/Pass.h"
#include <cmath>
#include <cstring>
#include <string>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include "Runtime/Shaders/ShaderKit/Program.h"
#include "Runtime/Textures/CameraView.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace ShaderKit
{
// File-local helpers (a named namespace: the module builds in jumbo batches).
namespace passdetail
{
const UInt32 kProgramsHashSeed = 0x9747B28C;
// Hash input up to this size is built on the stack in ComputeProgramsHash; anything larger takes a
// temporary allocation.
const size_t kProgramsHashStackBytes = 1984;

// Indexed by PassLightMode, so the order must match the enum: ReadLightModeTags stores the
// position of the matching name as the mode.
const char* const kLightModeNames[kLightModeCount] = {
    "ALWAYS", "VERTEX", "VERTEXLM", "VERTEXLMRGBM", "FORWARDBASE",
    "FORWARDADD", "PREPASSBASE", "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR"};

// Both hooks are null until SetErrorShaderHooks runs, so they are tested before being called.
ErrorShaderHooks s_ErrorShaderHooks;

// The grab registry: the unnamed grab texture and the named ones.
struct NamedGrabTexture
{
    // The property index the texture is published under; at most one entry exists per name,
    // because ApplyGrabPass adds one only after a failed search.
    SInt32 name;
    RenderTexture* texture;
};
RenderTexture* s_UnnamedGrabTexture = nullptr;
// Built on the first call, so the array does not depend on the order in which static objects are
// initialized.
dynamic_array<NamedGrabTexture>& NamedGrabTextures()
{
    static dynamic_array<NamedGrabTexture> s_Named(kMemShader);
    return s_Named;
}

// The format must hold two %s, the shader name first and the pass name second.
void PrintPassUnsupported(const char* format, const char* passName)
{
    PrintConsole("WARNING: Shader ");
    PrintConsole(format, GetCurrentShaderName(), passName);
}

void ReportPassError(const std::string& message)
{
    ReportMessage(message.c_str(), 0, "", 0, kLogModeError, nullptr, 0);
}

// floor(v + 0.5), saturated.
int RoundPassPixel(float v) { return FloatToIntSaturated(std::floor(v + 0.5f)); }

// The variant a program slot draws with for the global keyword set.
void SelectPassVariants(const ShaderState& state, SubProgram* selected[kProgramSlotCount])
{
    for (int type = 0; type < kProgramSlotCount; ++type)
        selected[type] = state.programs[type] != nullptr ? state.programs[type]->GetMatchingSubProgram(g_ShaderKeywords)
                                                          : nullptr;
}

// A fragment program of GLSL kind needs its vertex half: without it the
// error shader's first pass draws instead (its programs' first variants).
bool NeedsErrorShaderPrograms(SubProgram* const selected[kProgramSlotCount])
{
    const SubProgram* fragment = selected[kShaderFragment];
    return selected[kShaderVertex] == nullptr && fragment != nullptr && fragment->GetGpuProgram() != nullptr &&
           fragment->GetGpuProgram()->GetType() == kGpuProgramGLSLES;
}

// Overwrites all slots, not just the vertex one, so the programs that draw come from the same
// pass. If the hook, the error shader or its first pass is absent, the slots all become null and
// the draw continues without programs.
void SelectErrorShaderVariants(SubProgram* selected[kProgramSlotCount])
{
    const ParsedShader* errorShader =
        s_ErrorShaderHooks.getErrorRuntimeShader != nullptr ? s_ErrorShaderHooks.getErrorRuntimeShader() : nullptr;
    const Pass* errorPass = nullptr;
    if (errorShader != nullptr && errorShader->GetSubShaderCount() > 0 &&
        !errorShader->GetActiveSubShader().passes.empty())
        errorPass = errorShader->GetActiveSubShader().passes[0];
    for (int type = 0; type < kProgramSlotCount; ++type)
    {
        const Program* program = errorPass != nullptr ? errorPass->state.programs[type] : nullptr;
        selected[type] = program != nullptr && program->GetVariantCount() > 0 ? program->GetVariant(0) : nullptr;
    }
}

// The fog mode the device's parameter sets are built for: the current one on
// the GL renderers (negative: 0), 0 elsewhere.
int GetPassFogIndex(const GfxDevice& device, int& rawFog)
{
    // The unclamped mode goes out through rawFog because CreateShaderParameters takes the mode
    // itself, while the return value indexes parameter sets and must not be negative. A mode of -1
    // gives rawFog -1 and index 0.
    const int renderer = device.GetRenderer();
    rawFog = renderer == 0 || renderer == 8 || renderer == 10 || renderer == 11 ? device.GetFogParams().mode : 0;
    return rawFog < 0 ? 0 : rawFog;
}

// Hands the chosen variants to the device in one call. A threadable device gets parameter values
// already resolved from the sheet into buffers; any other device gets the programs and parameter
// sets with null buffers.
void SetPassShaders(GfxDevice& device, SubProgram* const selected[kProgramSlotCount], const PropertySheet& sheet)
{
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    const UInt8* buffers[kShaderTypeCount] = {};
    int rawFog = 0;
    const int fog = GetPassFogIndex(device, rawFog);
    // Stays null when the device is not threadable or the cast fails, and both cases take the
    // main-thread path below.
    GfxThreadableDevice* threadable = device.IsThreadable() ? dynamic_cast<GfxThreadableDevice*>(&device) : nullptr;
    for (int type = 0; type < kProgramSlotCount; ++type)
    {
        SubProgram* variant = selected[type];
        if (variant == nullptr)
            continue;
        programs[type] = variant->GetGpuProgram();
        const GpuProgramParameters* set = variant->GetParams(fog);
        // A set that is absent or not yet built is created on demand for the current fog mode. If
        // creation yields null, the set found before is kept.
        if (threadable != nullptr && (set == nullptr || set->GetState() != GpuProgramParameters::kStateBuilt))
        {
            if (const GpuProgramParameters* built = threadable->CreateShaderParameters(variant, FogMode(rawFog)))
                set = built;
        }
        params[type] = set;
    }
    if (threadable == nullptr)
    {
        device.SetShadersMainThread(programs, params, buffers);
        return;
    }
    UInt8* owned[kShaderTypeCount] = {};
    for (int type = 0; type < kShaderTypeCount; ++type)
    {
        // Slots without parameters or with no value bytes keep a null buffer.
        if (params[type] == nullptr || params[type]->GetValuesSize() < 1)
            continue;
        GpuProgramParameters& set = *const_cast<GpuProgramParameters*>(params[type]);
        // The values are resolved here, while the property sheet is at hand, into one 16-byte
        // aligned block per program.
        owned[type] = static_cast<UInt8*>(VELMO_MALLOC_ALIGNED(kMemTempAlloc, size_t(set.GetValuesSize()), 16));
        set.PrepareValues(&sheet, owned[type], owned[type], nullptr, nullptr);
        buffers[type] = owned[type];
    }
    // The buffers are freed right after this call, so the device must be finished with them when
    // it returns.
    threadable->SetShadersThreadable(programs, params, buffers);
    for (UInt8* buffer : owned)
        VELMO_FREE(kMemTempAlloc, buffer);
}

// Returns null when there is no pool. The texture is a loan that has to go back through
// ReturnGrabTexture.
RenderTexture* GetGrabTexture(int width, int height, bool hdr)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    return pool->GetTempBuffer(width, height, 2, hdr ? 9 : 7, 0, kTempBufferReadWriteDefault, 1);
}

// Accepts null, so callers can pass the unnamed texture before any grab has happened.
void ReturnGrabTexture(RenderTexture* texture)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (pool != nullptr && texture != nullptr)
        pool->ReleaseTempBuffer(texture);
}
} // namespace passdetail

const char* GetLightModeName(int lightMode)
{
    return lightMode >= 0 && lightMode < kLightModeCount ? passdetail::kLightModeNames[lightMode] : nullptr;
}

Pass* Pass::Create(int type) { return VELMO_NEW(Pass, kMemShader)(type); }

Pass::Pass(int passType) : type(passType) {}

// The combiners belong to the device, so they are deleted through it, and only while one is
// present.
Pass::~Pass()
{
    if (combiners != nullptr && IsGfxDevicePresent())
        GetGfxDevice().DeleteTextureCombiners(combiners);
}

// The count is a plain integer, not an atomic one. The caller must not touch the pass after giving
// up its own reference, since this call may have destroyed it.
void Pass::Release()
{
    if (--m_ReferenceCount == 0)
        VELMO_DELETE(this, kMemShader);
}

// The mask is ORed in, so channels of a program set earlier in the slot remain in programChannels
// after it is replaced.
UInt32 Pass::SetProgram(int slot, Program* program)
{
    const UInt32 mask = state.SetProgram(slot, program);
    programChannels |= mask;
    return mask;
}

// The pass stays usable: with combiners reset to null, the next IsSupported or ApplyNormalPass
// creates them again on the device present then. The pointer is cleared even when no device is
// there to delete them.
void Pass::ReleaseGpuResources()
{
    state.ReleasePrograms();
    if (combiners != nullptr && IsGfxDevicePresent())
        GetGfxDevice().DeleteTextureCombiners(combiners);
    combiners = nullptr;
}

ShaderTag Pass::GetTag(ShaderTag tagName) const
{
    const ShaderTagMap::const_iterator it = tags.find(tagName);
    return it != tags.end() ? it->second : -1;
}

// ---- Applying

const ChannelAssigns* Pass::ApplyPass(UInt32 stateKey, const PropertySheet& sheet, Shader* shader)
{
    // Types other than normal and grab fall through and leave the device untouched.
    if (type == kPassNormal)
        return ApplyNormalPass(stateKey, sheet, shader);
    if (type == kPassGrab)
        ApplyGrabPass();
    return nullptr;
}

const ChannelAssigns* Pass::ApplyNormalPass(UInt32 stateKey, const PropertySheet& sheet, Shader* shader)
{
    GfxDevice& device = GetGfxDevice();

    // A fogMode of -1 means the pass leaves fog to the scene. Fog is set before the programs
    // because SetPassShaders chooses parameter sets by the fog mode it reads back from the device.
    const int fog = state.fogMode == -1 ? GetCameraViews().GetSceneFogMode() : state.fogMode;
    if (fog != kFogDisabled)
        ApplyFogWithProperties(fog, state.fogStart, state.fogEnd, state.fogDensity, state.fogColor, &sheet);
    else
        device.DisableFog();

    SubProgram* selected[kProgramSlotCount];
    passdetail::SelectPassVariants(state, selected);
    // Must run before SetPassShaders and the final return, so that both the programs and the
    // returned channels come from the replacement variants. Queuing the shader does not depend on
    // whether replacements were found.
    if (passdetail::NeedsErrorShaderPrograms(selected))
    {
        passdetail::SelectErrorShaderVariants(selected);
        if (passdetail::s_ErrorShaderHooks.queueForErrorShader != nullptr)
            passdetail::s_ErrorShaderHooks.queueForErrorShader(shader);
    }
    passdetail::SetPassShaders(device, selected, sheet);

    device.SetFFLighting(state.lightingOn, state.separateSpecular, ColorMaterialMode(state.colorMaterialMode));
    // Vertex programs can read the material values too, so these are sent even with lighting off
    // when the pass has a vertex program.
    if (state.lightingOn || state.programs[kShaderVertex] != nullptr)
        ApplyMaterialWithProperties(state.ambient, state.diffuse, state.specular, state.emission, state.shininess,
                                    &sheet);
    ApplyColorWithProperties(state.color, &sheet);

    SInt32 key = SInt32(stateKey);
    // stateKey does not cover properties the shader left undeclared, so the key is recomputed from
    // the values of the state's properties in the sheet, and the matching device states are made
    // if absent.
    if (state.stateUsesUndeclaredProperties)
    {
        key = SInt32(ComputeStatePropertiesHash(state.stateProperties, &sheet));
        state.GetOrCreateDeviceStates(key, &sheet);
    }
    // Looked up afresh after any creation, since the calls below use the entry directly and need
    // one to exist under this key.
    const DeviceStateSet* states = state.FindDeviceStates(key);
    if (states == nullptr)
    {
        // The build makes the first entry; a pass made by hand gets it here.
        state.GetOrCreateDeviceStates(key, &sheet);
        states = state.FindDeviceStates(key);
    }
    // The alpha reference and, below, the stencil reference are passed next to the state objects
    // and resolved from the sheet at each apply, so changing them needs no new device state.
    ApplyBlendStateWithProperties(states->blend, state.alphaTestRef, &sheet);
    device.SetDepthState(states->depth);
    device.SetRasterState(states->raster);
    if (IsGlobalStencilSwitchOn())
        device.SetStencilState(states->stencil, FloatToIntSaturated(ResolveFloatVal(state.stencilRef, &sheet)));
    // Asked of the device after SetPassShaders, so the answer reflects the programs just set.
    // Without an active fragment program the texture stages do the shading through the combiners.
    if (!device.IsShaderActive(kShaderFragment))
    {
        if (combiners == nullptr) // built while no device was there
            combiners = device.CreateTextureCombiners(GetStageCount(), stages.data());
        device.SetTextureCombiners(combiners, &sheet);
    }

    // Points into the variant or into this pass, so the result is valid only as long as its owner
    // lives. Going by the selected variant keeps the channels in step with the program that really
    // draws, including an error shader's.
    return selected[kShaderVertex] != nullptr ? &selected[kShaderVertex]->GetChannels() : &channels;
}

// Grabs if needed, publishes the texture, then gives its global entry a matrix that projects it
// onto the screen. Without a current camera view nothing happens.
void Pass::ApplyGrabPass()
{
    CameraView view;
    if (!GetCameraViews().GetCurrentView(view))
        return;

    int width, height;
    // The size follows the active render texture if there is one, otherwise the view's pixel
    // rectangle rounded to whole pixels.
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        width = active->GetWidth();
        height = active->GetHeight();
    }
    else
    {
        width = passdetail::RoundPassPixel(view.pixelRect.width);
        height = passdetail::RoundPassPixel(view.pixelRect.height);
    }
    const bool hdr = view.hdr;

    RenderTexture* texture = nullptr;
    bool grabbed = false;
    if (grabTextureName == -1)
    {
        // The old texture goes back first, so the pool can hand the same one out again. An unnamed
        // grab is repeated at each apply, so the pass sees what has been drawn so far; if the pool
        // gives nothing, the static becomes null instead of keeping the returned texture.
        passdetail::ReturnGrabTexture(passdetail::s_UnnamedGrabTexture);
        passdetail::s_UnnamedGrabTexture = texture = passdetail::GetGrabTexture(width, height, hdr);
        grabbed = true;
    }
    else
    {
        // A named texture is grabbed once and then shared by later passes with the same name until
        // the registry is emptied. A failed request is not registered, so the next such pass tries
        // again.
        for (const passdetail::NamedGrabTexture& named : passdetail::NamedGrabTextures())
            if (named.name == grabTextureName)
                texture = named.texture;
        if (texture == nullptr)
        {
            texture = passdetail::GetGrabTexture(width, height, hdr);
            if (texture != nullptr)
                passdetail::NamedGrabTextures().push_back(passdetail::NamedGrabTexture{grabTextureName, texture});
            grabbed = true;
        }
    }
    if (texture == nullptr)
        return;

    if (grabbed)
    {
        const Rectf& rect = view.renderRect;
        const int x = passdetail::RoundPassPixel(rect.x), y = passdetail::RoundPassPixel(rect.y);
        // Edges are rounded, not the width, so neighbouring rectangles meet without a gap or
        // overlap. With x 10.4 and width 10.2 the edges become 10 and 21, a width of 11, where
        // rounding the width alone would give 10.
        const int right = passdetail::RoundPassPixel(rect.x + rect.width);
        const int top = passdetail::RoundPassPixel(rect.y + rect.height);
        texture->GrabPixels(x, y, right - x, top - y);
        texture->SetTexelHeightSign(false);
    }

    // Publishing and the matrix setup below also run for a reused named texture, because the
    // projection may differ from the one at grab time.
    const int name = grabTextureName != -1 ? grabTextureName : FastPropertyName("_GrabTexture").index;
    texture->SetFilterMode(1);
    texture->SetGlobalShaderProperty(name);
    TexEnv* texEnv = g_GlobalProperties != nullptr ? g_GlobalProperties->GetTexEnv(name) : nullptr;
    if (texEnv == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // With w = 1, a sign of +0.5 maps clip y -1 to 0 and 1 to 1, while -0.5 flips it, so -1 maps
    // to 1 and 1 to 0.
    const float s = device.GetInvertProjectionMatrix() || device.UsesOpenGLTextureCoords() ? 0.5f : -0.5f;
    // Clip space to texture space, rows as written: x and z halved and offset, y by s.
    Matrix4x4f toTexture;
    toTexture.SetZero();
    toTexture.Get(0, 0) = 0.5f;
    // The offset sits in the w column, so it survives the later divide by w: x = 2 with w = 2
    // gives 1 + 1 = 2, and 2 / 2 = 1, the right edge.
    toTexture.Get(0, 3) = 0.5f;
    toTexture.Get(1, 1) = s;
    toTexture.Get(1, 3) = 0.5f;
    toTexture.Get(2, 2) = 0.5f;
    toTexture.Get(2, 3) = 0.5f;
    toTexture.Get(3, 3) = 1.0f;
    // The projection applies first, taking eye-space positions to clip space. This fits the
    // eye-linear generation set below, which feeds eye-space positions to the matrix.
    const Matrix4x4f matrix = toTexture * view.projection;
    texEnv->SetMatrix(matrix.GetPtr());
    texEnv->SetTexGenMode(kTexGenEyeLinear);
}

// ---- Support and channels

bool Pass::IsSupported(const PropertySheet& defaults)
{
    if (type == kPassUse)
        return false;
    if (type == kPassGrab)
        return RenderTexture::IsUsable() && gGraphicsCaps.npotRenderTextureLevel >= 1 && gGraphicsCaps.hasGrabPass;

    // Without fixed function both halves are required; a pass with just a vertex or just a
    // fragment program is refused.
    if (!gGraphicsCaps.hasFixedFunction && !(state.HasProgram(kShaderVertex) && state.HasProgram(kShaderFragment)))
    {
        passdetail::PrintPassUnsupported(
            "Unsupported: '%s' - Pass '%s' has no shader programs (Fixed-Function not supported)\n", name.c_str());
        return false;
    }
    if (!state.IsStateSupported())
    {
        passdetail::PrintPassUnsupported("Unsupported: '%s' - Pass '%s' shader state not supported\n", name.c_str());
        return false;
    }
    // Tools parse without a device: the combiners are made at the first apply.
    if (combiners != nullptr || !IsGfxDevicePresent())
        return true;
    // Kept for later applies and for repeated support checks, which return early once the
    // combiners exist.
    combiners = GetGfxDevice().CreateTextureCombiners(GetStageCount(), stages.data());
    if (combiners == nullptr)
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Invalid texture combiner\n", GetCurrentShaderName());
        return false;
    }
    return true;
}

// Needs the tags and state.lightingOn to be final, because an absent LIGHTMODE tag falls back to
// Vertex for a lit pass and Always for an unlit one. The tag's text is compared without regard to
// case.
int Pass::ReadLightModeTags()
{
    int lightMode = state.lightingOn ? kLightModeVertex : kLightModeAlways;
    const ShaderTag modeValue = GetTag(GetShaderTag("LIGHTMODE"));
    if (modeValue != -1)
    {
        const EngineString text = GetShaderTagName(modeValue);
        lightMode = -1;
        for (int i = 0; i < kLightModeCount && lightMode == -1; ++i)
            if (StrICmp(text.c_str(), passdetail::kLightModeNames[i]) == 0)
                lightMode = i;
        if (lightMode == -1)
        {
            passdetail::ReportPassError("Invalid lightMode: " + text);
            lightMode = kLightModeAlways;
        }
    }
    int options = 0;
    const ShaderTag optionsValue = GetTag(GetShaderTag("REQUIREOPTIONS"));
    if (optionsValue != -1)
    {
        EngineString text = GetShaderTagName(optionsValue);
        // Upper-casing makes the search below ignore case, and a substring search lets the option
        // stand among others in the same tag.
        for (char& c : text)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        if (text.find("SOFTVEGETATION") != EngineString::npos)
            options = 1;
    }
    // For example, ForwardBase with the option set gives (4 << 16) | 1 = 0x40001, from which
    // GetLightMode shifts out 4.
    lightModeAndOptions = (lightMode << 16) | options;
    return lightMode;
}

// Call after the programs are set, since they decide the branch and supply programChannels. The
// first call on an empty mapping fills it; later calls find no all-texcoords binding left to
// expand, so the mapping settles.
UInt32 Pass::GetChannels(const PropertySheet* sheet)
{
    const int kTargetVertex = 1, kTargetColor = 2, kTargetNormal = 3, kTargetAllTexCoords = 4, kTargetTexCoord0 = 5;
    if (channels.IsEmpty())
    {
        channels.Bind(kShaderChannelVertex, kTargetVertex);
        if (state.lightingOn)
            channels.Bind(kShaderChannelNormal, kTargetNormal);
        if (state.colorMaterialMode != 0)
            channels.Bind(kShaderChannelColor, kTargetColor);
        for (int i = 0; i < GetStageCount(); ++i)
        {
            int dimension = 0, texGen = 0;
            FindTextureDimensionAndTexGen(sheet, stages[size_t(i)].textureName, dimension, texGen);
            // Sphere and cube generation compute coordinates from the normal, and object
            // generation needs just the position bound above. The remaining modes read the first
            // texcoord set: stage 2 binds it to target 5 + 2 = 7.
            if (texGen == kTexGenSphereMap || texGen == kTexGenCubeReflect || texGen == kTexGenCubeNormal)
                channels.Bind(kShaderChannelNormal, kTargetNormal);
            else if (texGen != kTexGenObject)
                channels.Bind(kShaderChannelTexCoord0, kTargetTexCoord0 + i);
        }
        // With no vertex program to declare inputs, the fragment program's textures determine
        // which coordinate sets must be fed.
        if (state.HasProgram(kShaderFragment) && !state.HasProgram(kShaderVertex))
            state.programs[kShaderFragment]->BindTextureChannels(channels, sheet);
    }
    else if (state.HasProgram(kShaderVertex))
        channels.Unbind(kTargetAllTexCoords);
    else
    {
        // Splits a binding to all texcoords into one per stage, leaving out stages whose
        // coordinates are generated. The combined target is then removed so it cannot override
        // them.
        const int source = channels.GetSourceForTarget(kTargetAllTexCoords);
        if (source != -1)
        {
            for (int i = 0; i < GetStageCount(); ++i)
            {
                int dimension = 0, texGen = 0;
                FindTextureDimensionAndTexGen(sheet, stages[size_t(i)].textureName, dimension, texGen);
                if (texGen <= kTexGenDisabled)
                    channels.Bind(source, kTargetTexCoord0 + i);
            }
            channels.Unbind(kTargetAllTexCoords);
            channels.Bind(kShaderChannelVertex, kTargetVertex);
        }
    }
    return channels.GetSourceMap() | programChannels;
}

UInt32 Pass::ComputeProgramsHash(const ShaderKeywordSet& keywordSet, const PropertySheet* sheet) const
{
    SubProgram* selected[kProgramSlotCount];
    passdetail::SelectPassVariants(state, selected);
    // The pass's identity is its whole address: 8 bytes here.
    const Pass* self = this;
    // Must add up exactly the bytes written below, because the whole of size is hashed; a mismatch
    // would hash uninitialized bytes or overrun the buffer.
    size_t size = sizeof(self) + sizeof(keywordSet.words);
    for (SubProgram* variant : selected)
        if (variant != nullptr && variant->GetParams(0) != nullptr)
            size += size_t(variant->GetParams(0)->GetValuesSize());

    alignas(16) UInt8 stackBuffer[passdetail::kProgramsHashStackBytes];
    UInt8* buffer =
        size <= sizeof(stackBuffer) ? stackBuffer : static_cast<UInt8*>(VELMO_MALLOC_ALIGNED(kMemTempAlloc, size, 16));
    UInt8* write = buffer;
    // Hashing the address tells passes with equal values apart, but makes the result meaningful
    // only within this run and while the pass lives.
    std::memcpy(write, &self, sizeof(self));
    write += sizeof(self);
    std::memcpy(write, keywordSet.words, sizeof(keywordSet.words));
    write += sizeof(keywordSet.words);
    for (SubProgram* variant : selected)
    {
        GpuProgramParameters* params = variant != nullptr ? variant->GetParams(0) : nullptr;
        if (params != nullptr && params->GetValuesSize() > 0)
        {
            params->PrepareValues(sheet, write, buffer, nullptr, nullptr);
            write += params->GetValuesSize();
        }
    }
    const UInt32 hash = MurmurHash2A(buffer, size, passdetail::kProgramsHashSeed);
    if (buffer != stackBuffer)
        VELMO_FREE(kMemTempAlloc, buffer);
    return hash;
}

// ---- Process-wide

void SetErrorShaderHooks(const ErrorShaderHooks& hooks) { passdetail::s_ErrorShaderHooks = hooks; }

void ReleaseGrabTextures()
{
    // Pointers are dropped along with the loans; a named entry left behind would make a later grab
    // pass reuse a texture the pool may have given to someone else.
    passdetail::ReturnGrabTexture(passdetail::s_UnnamedGrabTexture);
    passdetail::s_UnnamedGrabTexture = nullptr;
    for (const passdetail::NamedGrabTexture& named : passdetail::NamedGrabTextures())
        passdetail::ReturnGrabTexture(named.texture);
    passdetail::NamedGrabTextures().clear();
    passdetail::NamedGrabTextures().shrink_to_fit();
}

void ForgetGrabTextures()
{
    // The textures may already be destroyed, so the pointers are dropped without being followed.
    passdetail::s_UnnamedGrabTexture = nullptr;
    passdetail::NamedGrabTextures().clear();
    passdetail::NamedGrabTextures().shrink_to_fit();
}

RenderTexture* GetUnnamedGrabTexture() { return passdetail::s_UnnamedGrabTexture; }
int GetNamedGrabTextureCount() { return int(passdetail::NamedGrabTextures().size()); }
} // namespace ShaderKit
