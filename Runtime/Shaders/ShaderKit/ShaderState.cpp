/*
 * Turns a pass's render state, where a value may be a literal or bound to a material property,
 * into device state objects, and holds the references to the pass's GPU programs.
 * CollectStateProperties lists the bound names; ComputeStatePropertiesHash reduces a name list's
 * current values to a number. GetOrCreateDeviceStates resolves the values against a sheet and
 * appends the device objects under a key, and FindDeviceStates reads them back. IsStateSupported
 * judges the first entry, so that entry has to exist before the blend checks mean anything.
 */
#include "Runtime/Shaders/ShaderKit/ShaderState.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Shaders/ShaderKit/Program.h"

namespace ShaderKit
{
// File-local helpers (a named namespace: the module builds in jumbo batches).
namespace shaderstate
{
const UInt32 kStateHashSeed = 0x9747B28C;
// Hash buffers up to this size stay on the stack.
const size_t kStateHashStackBytes = 1984;

// Conversion saturates, so a huge material value ends at the integer limit instead of overflowing.
int ResolveStateInt(const FloatVal& value, const PropertySheet* sheet)
{
    return FloatToIntSaturated(ResolveFloatVal(value, sheet));
}

// A material can hold any float, so the range is enforced here: with maximum 10, 12.7 becomes 12
// and then 10, and -3 becomes 0.
int ResolveStateIntClamped(const FloatVal& value, const PropertySheet* sheet, int maximum)
{
    return std::clamp(ResolveStateInt(value, sheet), 0, maximum);
}

// Built-in names are left out along with -1, so only names a sheet supplies as ordinary properties
// take part in the state hash.
bool IsPlainPropertyName(SInt32 name) { return name != -1 && !IsBuiltinName(name); }

// Tells whether a factor multiplies a colour by itself: factor 3 or 6 on the source side, 2 or 4
// on the destination side. The same number is harmless on the other side, hence the flag.
bool IsSourceColorFactor(int factor, bool source)
{
    // SrcColor and OneMinusSrcColor as source, DstColor and OneMinusDstColor as destination.
    return source ? factor == 3 || factor == 6 : factor == 2 || factor == 4;
}

// Operations outside 1 to 4 pass here; the logic operations are checked separately in
// IsStateSupported.
bool BlendOpSupported(int op)
{
    if (op == 1 || op == 2)
        return gGraphicsCaps.hasBlendSubtract;
    if (op == 3 || op == 4)
        return gGraphicsCaps.hasBlendMinMax;
    return true;
}
} // namespace shaderstate

// Compares with the initial values, so a face written out as Always with all operations 0 counts
// as unset. A bound name makes it set whatever its literal is, because the sheet may supply
// another value.
bool StencilFaceVal::IsSet() const
{
    return func.value != 8.0f || passOp.value != 0.0f || failOp.value != 0.0f || zFailOp.value != 0.0f ||
           func.propertyIndex != -1 || passOp.propertyIndex != -1 || failOp.propertyIndex != -1 ||
           zFailOp.propertyIndex != -1;
}

ShaderState::ShaderState()
{
    // These five colours start with w at 1; fogColor is not among them and keeps the default of
    // its type.
    for (VectorVal* v : {&color, &diffuse, &ambient, &specular, &emission})
        v->w.value = 1.0f;
}

ShaderState::~ShaderState() { ReleasePrograms(); }

// The key alone decides whether an entry exists; the sheet is not compared. Callers must therefore
// use a key that changes whenever a bound value changes, or the older objects are kept.
void ShaderState::GetOrCreateDeviceStates(SInt32 key, const PropertySheet* sheet)
{
    for (const DeviceStateSet& entry : deviceStates)
        if (entry.key == key)
            return;

    GfxBlendState b;
    b.srcBlend = shaderstate::ResolveStateIntClamped(blend.srcBlend, sheet, 10);
    b.dstBlend = shaderstate::ResolveStateIntClamped(blend.dstBlend, sheet, 10);
    b.srcBlendAlpha = shaderstate::ResolveStateIntClamped(blend.srcBlendAlpha, sheet, 10);
    b.dstBlendAlpha = shaderstate::ResolveStateIntClamped(blend.dstBlendAlpha, sheet, 10);
    b.blendOp = shaderstate::ResolveStateIntClamped(blend.blendOp, sheet, 20);
    b.blendOpAlpha = shaderstate::ResolveStateIntClamped(blend.blendOpAlpha, sheet, 20);
    b.renderTargetWriteMask = shaderstate::ResolveStateIntClamped(blend.colorMask, sheet, 15);
    b.alphaTest = shaderstate::ResolveStateIntClamped(blend.alphaTestFunc, sheet, 8);
    b.alphaToMask = shaderstate::ResolveStateInt(blend.alphaToMask, sheet) != 0;

    GfxDepthState d;
    d.depthWrite = shaderstate::ResolveStateInt(depth.zWrite, sheet) != 0;
    d.depthFunc = shaderstate::ResolveStateIntClamped(depth.zTest, sheet, 8);

    GfxRasterState r;
    r.cullMode = shaderstate::ResolveStateIntClamped(raster.cullMode, sheet, 2);
    r.depthBias = shaderstate::ResolveStateInt(raster.depthBias, sheet);
    r.slopeScaledDepthBias = ResolveFloatVal(raster.slopeScaledDepthBias, sheet);

    GfxStencilState s;
    s.stencilEnable = false;
    s.readMask = UInt8(shaderstate::ResolveStateInt(stencil.readMask, sheet));
    s.writeMask = UInt8(shaderstate::ResolveStateInt(stencil.writeMask, sheet));
    // Compare function 8 (Always) stays on a face that is not set, so enabling stencil for one
    // face does not reject pixels on the other.
    s.frontFunc = s.backFunc = 8;
    // The general face stands for the faces that culling leaves visible.
    const StencilFaceVal* front = &stencil.faces[kStencilFaceFront];
    const StencilFaceVal* back = &stencil.faces[kStencilFaceBack];
    const StencilFaceVal& general = stencil.faces[kStencilFaceGeneral];
    // A set general face replaces a specific one. With cullMode 1 it takes the back, with 0 both,
    // and with 2 the front, leaving the other face with its own values.
    if (general.IsSet())
    {
        if (r.cullMode == 1)
            back = &general;
        else if (r.cullMode == 0)
            front = back = &general;
        else
            front = &general;
    }
    if (front->IsSet())
    {
        s.frontFunc = shaderstate::ResolveStateIntClamped(front->func, sheet, 8);
        s.frontPassOp = shaderstate::ResolveStateIntClamped(front->passOp, sheet, 7);
        s.frontFailOp = shaderstate::ResolveStateIntClamped(front->failOp, sheet, 7);
        s.frontZFailOp = shaderstate::ResolveStateIntClamped(front->zFailOp, sheet, 7);
        s.stencilEnable = true;
    }
    if (back->IsSet())
    {
        s.backFunc = shaderstate::ResolveStateIntClamped(back->func, sheet, 8);
        s.backPassOp = shaderstate::ResolveStateIntClamped(back->passOp, sheet, 7);
        s.backFailOp = shaderstate::ResolveStateIntClamped(back->failOp, sheet, 7);
        s.backZFailOp = shaderstate::ResolveStateIntClamped(back->zFailOp, sheet, 7);
        s.stencilEnable = true;
    }

    GfxDevice& device = GetGfxDevice();
    DeviceStateSet entry;
    entry.key = key;
    entry.blend = device.CreateBlendState(b);
    entry.depth = device.CreateDepthState(d);
    entry.raster = device.CreateRasterState(r);
    entry.stencil = device.CreateStencilState(s);
    deviceStates.push_back(entry);
}

// The result points into deviceStates, so it should not be kept across a GetOrCreateDeviceStates
// call that may append and move the array.
const DeviceStateSet* ShaderState::FindDeviceStates(SInt32 key) const
{
    for (const DeviceStateSet& entry : deviceStates)
        if (entry.key == key)
            return &entry;
    return deviceStates.empty() ? nullptr : &deviceStates[0];
}

// Rebuilds the list from scratch, so it can be called again after the state changes. Its order
// follows the visiting order below, and the hash depends on that order. Values outside the blend,
// depth, raster and stencil groups, such as stencilRef and the fog values, are not visited, as no
// device object is built from them.
void ShaderState::CollectStateProperties(const PropertySheet* defaults, dynamic_array<SInt32>& shaderList)
{
    stateProperties.clear();
    stateUsesUndeclaredProperties = false;
    const FloatVal* values[] = {
        &blend.alphaTestFunc, &blend.srcBlend, &blend.dstBlend, &blend.srcBlendAlpha, &blend.dstBlendAlpha,
        &blend.colorMask, &blend.alphaToMask, &blend.blendOp, &blend.blendOpAlpha, &depth.zWrite, &depth.zTest,
        &raster.cullMode, &raster.depthBias, &raster.slopeScaledDepthBias, &stencil.readMask, &stencil.writeMask};
    auto visit = [&](const FloatVal& value) {
        const SInt32 name = value.propertyIndex;
        if (!shaderstate::IsPlainPropertyName(name))
            return;
        if (std::find(stateProperties.begin(), stateProperties.end(), name) == stateProperties.end())
            stateProperties.push_back(name);
        // Without a default sheet, any plain name counts as undeclared.
        if (defaults == nullptr || defaults->GetFloats().count(name) == 0)
            stateUsesUndeclaredProperties = true;
    };
    for (const FloatVal* value : values)
        visit(*value);
    for (const StencilFaceVal& face : stencil.faces)
    {
        visit(face.func);
        visit(face.passOp);
        visit(face.failOp);
        visit(face.zFailOp);
    }
    // The shader's list is shared between states, so names already there keep their place and only
    // new ones go to the end.
    for (SInt32 name : stateProperties)
        if (std::find(shaderList.begin(), shaderList.end(), name) == shaderList.end())
            shaderList.push_back(name);
}

UInt32 ShaderState::SetProgram(int type, Program* program)
{
    if (type <= 0 || type >= kProgramSlotCount || program == nullptr)
        return 0;
    // The flag is never cleared in this class's code: one unsupported program makes
    // IsStateSupported false from then on, even if another program is installed later.
    if (!program->IsSupported())
    {
        hasUnsupportedProgram = true;
        return 0;
    }
    // The new reference is taken before the old one is dropped, so installing the program already
    // in the slot cannot free it.
    program->AddRef();
    if (programs[type] != nullptr)
        programs[type]->Release();
    programs[type] = program;
    return program->ComputeChannelsAndShadowFlag();
}

void ShaderState::ReleasePrograms()
{
    for (Program*& program : programs)
    {
        if (program != nullptr)
            program->Release();
        // Clearing the slot makes a second call harmless, such as the destructor running after an
        // explicit release.
        program = nullptr;
    }
}

bool ShaderState::UsesShadowKeywords() const
{
    return std::any_of(std::begin(programs), std::end(programs),
                       [](const Program* p) { return p != nullptr && p->UsesShadowKeywords(); });
}

bool ShaderState::IsStateSupported() const
{
    if (hasUnsupportedProgram)
        return false;
    // With no entry there is nothing to check, and the pass counts as supported.
    if (deviceStates.empty() || deviceStates[0].blend == nullptr)
        return true;
    const GfxBlendState& b = deviceStates[0].blend->sourceState;
    // Only the colour factors are tested for squaring; the alpha factors matter to the next check.
    if ((shaderstate::IsSourceColorFactor(b.srcBlend, true) || shaderstate::IsSourceColorFactor(b.dstBlend, false)) &&
        !gGraphicsCaps.hasBlendSquare)
        return false;
    // Without separate alpha blending, the alpha factors and operation must equal the colour ones.
    // Source 5 with alpha source 1, for example, is refused.
    if (!gGraphicsCaps.hasSeparateAlphaBlend &&
        (b.srcBlendAlpha != b.srcBlend || b.dstBlendAlpha != b.dstBlend || b.blendOpAlpha != b.blendOp))
        return false;
    if (!shaderstate::BlendOpSupported(b.blendOp) || !shaderstate::BlendOpSupported(b.blendOpAlpha))
        return false;
    if (b.blendOp >= 5 && b.blendOp <= 20 && !gGraphicsCaps.hasBlendLogicOps)
        return false;
    return true;
}

// Hashes bit patterns, so 0.0 and -0.0 give different results, and so do the same values under a
// different name order. Compare hashes only between calls with the same list.
UInt32 ComputeStatePropertiesHash(const dynamic_array<SInt32>& names, const PropertySheet* sheet)
{
    if (names.empty())
        return 0;
    const size_t size = names.size() * sizeof(UInt32);
    alignas(16) UInt8 stackBuffer[shaderstate::kStateHashStackBytes];
    // 1984 bytes hold 496 four-byte values; a longer list takes a temporary heap block, freed
    // below only when it was used.
    UInt8* buffer =
        size <= sizeof(stackBuffer) ? stackBuffer : static_cast<UInt8*>(VELMO_MALLOC_ALIGNED(kMemTempAlloc, size, 16));
    for (size_t i = 0; i < names.size(); ++i)
    {
        int source = 0;
        std::memcpy(buffer + i * sizeof(UInt32), FindFloatValue(sheet, names[i], source), sizeof(UInt32));
    }
    const UInt32 hash = MurmurHash2A(buffer, size, shaderstate::kStateHashSeed);
    if (buffer != stackBuffer)
        VELMO_FREE(kMemTempAlloc, buffer);
    return hash;
}
} // namespace ShaderKit
