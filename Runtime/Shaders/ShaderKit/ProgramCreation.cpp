/*
 * Turns one parsed Program block into the runtime Program of a pass slot. CreateProgram groups the
 * block's sub-programs by keyword mask, builds each acceptable one through CreateSubProgram, then
 * hands the survivors to the Program, so selection happens before the Program sees a variant.
 * CreateSubProgram lets the device compile the text first and afterwards adds what the parser
 * recorded: channels, parameters, constant buffers, textures and buffers. Out-of-range parser
 * numbers are reported and skipped one entry at a time. The PassPropertyNames passed through every
 * step collects the names for the whole pass.
 */
#include "Runtime/Shaders/ShaderKit/ProgramCreation.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"
#include "Runtime/Shaders/ShaderKit/ParserShader.h"

namespace
{
// Graphics interface names by renderer type; two end in a space, which belongs to the name.
const char* const kSubProgramPlatformNames[] = {
    "opengl", "d3d9", "d3d11", "ps3", nullptr, nullptr, "xbox360", nullptr, "gles ", "flash", "glesdesktop ",
    nullptr,  "psp2", "ps4",   "xboxone",
};
// Fifteen entries, so valid renderer types are 0 to 14; ShouldSkipSubProgram checks this bound
// before indexing.
const int kSubProgramPlatformCount = int(sizeof(kSubProgramPlatformNames) / sizeof(kSubProgramPlatformNames[0]));

// Stands in for the renderer when there is no device. On this type CreateProgram omits the native
// shadow check, and Program keeps even variants whose GPU program is unsupported.
const int kAnyProgramTextRenderer = 4;
const int kProgramMaxTextureUnits = 16;
const int kProgramMaxParamIndex = 65535;

// Without a device nothing is created, so every text counts as taken.
int GetProgramCreationRenderer()
{
    return IsGfxDevicePresent() ? int(GetGfxDevice().GetRenderer()) : kAnyProgramTextRenderer;
}

// Builds that CreateProgram drops never reach a Program, so they are destroyed here, in the same
// two ways the Program destructor uses.
void DestroyCreatedSubProgram(ShaderKit::SubProgram* subProgram)
{
    if (IsGfxDevicePresent())
        GetGfxDevice().DestroySubProgram(subProgram);
    else
        delete subProgram;
}

bool IsProgramValueInRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// Numbers from the text reach the device's buffers; the parser refuses them
// out of range, and what reaches here otherwise is refused again.
void ReportProgramParameterRange(const EngineString& name)
{
    ReportShaderPropertyError(FormatString("Program parameter '%s' is out of range", name.c_str()).c_str());
}

// All builds sharing one keyword mask, split by outcome and kept in source order. The pointers are
// owned by the group until CreateProgram destroys them or passes them to the Program.
struct ProgramVariantGroup
{
    ShaderKeywordSet mask;
    std::vector<ShaderKit::SubProgram*> usable;
    std::vector<ShaderKit::SubProgram*> unusable;
};
} // namespace

bool ShouldSkipSubProgram(int rendererType, const char* label)
{
    if (label == nullptr)
        return false;
    if (rendererType < 0 || rendererType >= kSubProgramPlatformCount)
        return false;
    const char* name = kSubProgramPlatformNames[rendererType];
    if (name == nullptr)
        return false;
    // A plain substring search, so the trailing space in a name matters: for renderer 8, "gles "
    // is not found in "glesdesktop ", and that block is skipped rather than mistaken for a gles
    // one.
    return std::strstr(label, name) == nullptr;
}

namespace ShaderKit
{
void AddProgramParameters(GpuProgramParameters& params, const std::vector<ParserMatrixParameter>& matrices,
                          const std::vector<ParserValueParameter>& values, int constantBuffer,
                          PassPropertyNames& names)
{
    for (const ParserValueParameter& value : values)
    {
        // A refused parameter is left out alone; the loop goes on, so the others are still added
        // and the variant is still built.
        if (!IsProgramValueInRange(value.index, 0, kProgramMaxParamIndex) ||
            !IsProgramValueInRange(value.componentCount, 1, 4))
        {
            ReportProgramParameterRange(value.name);
            continue;
        }
        params.AddVectorParam(value.index, value.type, value.componentCount, value.name.c_str(), constantBuffer,
                              &names);
    }
    for (const ParserMatrixParameter& matrix : matrices)
    {
        if (!IsProgramValueInRange(matrix.index, 0, kProgramMaxParamIndex) ||
            !IsProgramValueInRange(matrix.rowCount, 1, 4))
        {
            ReportProgramParameterRange(matrix.name);
            continue;
        }
        params.AddMatrixParam(matrix.index, matrix.name.c_str(), matrix.rowCount, 4, constantBuffer, &names);
    }
}

void CopyChannelBindings(const ParserChannelBindings& bindings, ChannelAssigns& out)
{
    // Starting from a fresh object drops earlier bindings, so nothing from a previous use of out
    // survives.
    out = ChannelAssigns();
    // One bit per source that feeds a real component. With source[1] = 0, the other components
    // negative and sourceMask 0b101, source 0 goes to component 1 and sets bit 0; the second loop
    // then binds only source 2 to component 0.
    UInt32 targetSources = 0;
    for (int component = 1; component < kVertexCompCount; ++component)
    {
        const int source = bindings.source[component];
        // An unknown channel name leaves a negative source: nothing to bind.
        if (source < 0 || source >= kShaderChannelCount)
            continue;
        out.Bind(source, component);
        targetSources |= 1u << source;
    }
    // Sources bound to component 0 feed no input but are still read from the mesh.
    for (int source = 0; source < kShaderChannelCount; ++source)
        if ((bindings.sourceMask & (1u << source)) != 0 && (targetSources & (1u << source)) == 0)
            out.Bind(source, 0);
    // Has to follow the last Bind, since the flag describes the finished set of bindings.
    out.RecalculateIsDirectlyWired();
}

SubProgram* CreateSubProgram(const ParserSubProgram& parsed, ShaderErrors& errors, PassPropertyNames& names)
{
    SubProgram* subProgram = new SubProgram(parsed.text.c_str(), errors, &names);
    ChannelAssigns& channels = subProgram->GetChannels();
    // Channels already set when the device built the variant take precedence; the parsed bindings
    // are used only when no component is bound yet. If those bind nothing either, the vertex
    // channel is bound to its standard component so that the target map is not left empty.
    if (channels.GetTargetMap() == 0)
    {
        CopyChannelBindings(parsed.channels, channels);
        if (channels.GetTargetMap() == 0)
            channels.Bind(kShaderChannelVertex, ChannelAssigns::GetStandardComponent(kShaderChannelVertex));
    }

    GpuProgramParameters& params = *subProgram->GetParams(0);
    AddProgramParameters(params, parsed.matrixParameters, parsed.valueParameters, -1, names);
    for (const ParserConstantBuffer& buffer : parsed.constantBuffers)
    {
        // Refusing a buffer also drops the parameters inside it, because they are added only after
        // the buffer has a number.
        if (!IsProgramValueInRange(buffer.size, 0, kProgramMaxParamIndex))
        {
            ReportProgramParameterRange(buffer.name);
            continue;
        }
        // Rounds up to a multiple of 16: 20 becomes 32, 32 stays 32, and the largest accepted
        // size, 65535, becomes 65536.
        const int size = (buffer.size + 15) & ~15;
        // Stays -1 when no binding names this buffer. The search does not stop at a match, so the
        // last of several bindings with the same name wins.
        int bindPoint = -1;
        for (const ParserConstantBufferBinding& binding : parsed.constantBufferBindings)
            if (binding.name == buffer.name)
                bindPoint = binding.index;
        const int nameIndex = FastPropertyName(buffer.name.c_str()).index;
        if (IsGfxDevicePresent())
            GetGfxDevice().RegisterConstantBuffer(nameIndex, size);
        // The device's own reflection may have added buffers first: use the number this one gets.
        const int number = params.AddConstantBuffer(buffer.name.c_str(), size, bindPoint);
        AddProgramParameters(params, buffer.matrixParameters, buffer.valueParameters, number, names);
    }
    params.Build();

    for (const ParserTextureParameter& texture : parsed.textureParameters)
    {
        if (!IsProgramValueInRange(texture.unit, 0, kProgramMaxTextureUnits - 1))
        {
            ReportProgramParameterRange(texture.name);
            continue;
        }
        params.AddTextureParam(texture.unit, texture.samplerUnit, texture.name.c_str(), texture.dimension, &names);
    }
    // At least one and at most 16 units count, whatever the device reports. With 8 units, a
    // variant holding 9 texture parameters is marked unsupported, and CreateProgram then files it
    // as unusable.
    const int units = std::clamp(gGraphicsCaps.maxTexUnits, 1, kProgramMaxTextureUnits);
    GpuProgram* gpuProgram = subProgram->GetGpuProgram();
    if (gpuProgram != nullptr && int(params.GetTextureParams().size()) > units)
        gpuProgram->SetNotSupported(true);

    for (const ParserBufferParameter& buffer : parsed.bufferParameters)
    {
        if (!IsProgramValueInRange(buffer.index, 0, kProgramMaxParamIndex))
        {
            ReportProgramParameterRange(buffer.name);
            continue;
        }
        params.AddBufferParam(buffer.index, buffer.name.c_str(), &names);
    }
    // Adding textures and buffers marks the set changed again; appliers take a built set as finished.
    params.Build();
    return subProgram;
}

Program* CreateProgram(const ParserProgram& parsed, int slot, int gpuProgramID, ShaderErrors& errors,
                       PassPropertyNames& names)
{
    // The keyword index is looked up on the first call and reused by later ones.
    static const int shadowsNative = ShaderKeywordRegistry::GetKeywordIndex("SHADOWS_NATIVE");
    const int renderer = GetProgramCreationRenderer();

    std::vector<ProgramVariantGroup> groups;
    for (const std::unique_ptr<ParserSubProgram>& subProgram : parsed.subPrograms)
    {
        if (subProgram == nullptr)
            continue;
        const ShaderKeywordSet& mask = subProgram->keywordMask;
        // The search is linear and the groups keep first-seen order, which is also the order in
        // which variants enter the Program.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&mask](const ProgramVariantGroup& each) { return each.mask == mask; });
        if (group == groups.end())
        {
            groups.push_back(ProgramVariantGroup{mask, {}, {}});
            // push_back may move the vector's storage, so the iterator is taken again instead of
            // reusing the old one.
            group = groups.end() - 1;
        }
        // Variants for native shadow maps are not built when the device has none. The group may
        // then stay empty, which adds nothing to the Program and does not count as a rejection.
        if (renderer != kAnyProgramTextRenderer && !gGraphicsCaps.hasNativeShadowMaps &&
            mask.IsEnabled(shadowsNative))
            continue;
        if (!IsProgramTextSupported(subProgram->text.c_str(), renderer))
            continue;
        SubProgram* built = CreateSubProgram(*subProgram, errors, names);
        GpuProgram* gpuProgram = built->GetGpuProgram();
        // A build without a GPU program counts as unusable, like one that reports itself
        // unsupported.
        if (gpuProgram != nullptr && gpuProgram->IsSupported())
            group->usable.push_back(built);
        else
            group->unusable.push_back(built);
    }

    size_t count = 0;
    for (ProgramVariantGroup& group : groups)
    {
        // Unusable builds are destroyed only if the group has a usable one; otherwise the chosen
        // list is the empty one and nothing is destroyed. A mask with one good and one failed
        // build keeps the good one. A mask with only failed builds passes them on, so that, except
        // on renderer type 4, the Program records a rejection and reports itself unsupported.
        std::vector<SubProgram*>& dropped = group.usable.empty() ? group.usable : group.unusable;
        for (SubProgram* subProgram : dropped)
            DestroyCreatedSubProgram(subProgram);
        dropped.clear();
        // Counted after the clear, so the total is exactly the number of AddSubProgram calls
        // below.
        count += group.usable.size() + group.unusable.size();
    }

    Program* program = VELMO_NEW(Program, kMemShader)(int(count), slot);
    program->SetGpuProgramID(gpuProgramID);
    for (const ProgramVariantGroup& group : groups)
    {
        // Usable builds of one mask are added in source order; they score equally, so the Program
        // picks the earliest.
        for (SubProgram* subProgram : group.usable)
            program->AddSubProgram(subProgram, group.mask);
        for (SubProgram* subProgram : group.unusable)
            program->AddSubProgram(subProgram, group.mask);
    }
    return program;
}
} // namespace ShaderKit
