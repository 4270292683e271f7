/*
 * Manages the ordered, reference-counted passes of one shader alternative and derives from them
 * what a renderer needs to choose it. Passes come in through AddPass or InsertPassFirst;
 * ValidatePasses then drops what the device cannot run and may reject the whole subshader.
 * AnalyzePasses reads the remaining passes and the tags, so it belongs after validation and after
 * the tags are filled. Passes may be shared with clones and other subshaders, so each holder keeps
 * its own reference.
 */
#include "Runtime/Shaders/ShaderKit/SubShader.h"
#include <cstring>
#include <string>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"

namespace ShaderKit
{
namespace subshaderdetail
{
// The format must fit the arguments: two %s when passName is given, one when it is null.
void PrintSubShaderUnsupported(const char* format, const char* passName = nullptr)
{
    PrintConsole("WARNING: Shader ");
    if (passName != nullptr)
        PrintConsole(format, GetCurrentShaderName(), passName);
    else
        PrintConsole(format, GetCurrentShaderName());
}

// Compares interned numbers, so letter case does not matter. The -1 test keeps a pass without the
// tag from matching.
bool PassHasLightModeTag(const Pass& pass, const char* lightModeName)
{
    const ShaderTag value = pass.GetTag(GetShaderTag("LIGHTMODE"));
    return value != -1 && value == GetShaderTag(lightModeName);
}
} // namespace subshaderdetail

bool IsShadowPass(const Pass& pass)
{
    return subshaderdetail::PassHasLightModeTag(pass, "SHADOWCASTER") ||
           subshaderdetail::PassHasLightModeTag(pass, "SHADOWCOLLECTOR");
}

SubShader::~SubShader()
{
    for (Pass* pass : passes)
        pass->Release();
}

SubShader* SubShader::Clone() const
{
    SubShader* copy = VELMO_NEW(SubShader, kMemShader);
    copy->passes.reserve(passes.size());
    for (Pass* pass : passes)
    {
        pass->Retain();
        copy->passes.push_back(pass);
    }
    // Counts the whole array instead of copying passCount, which may be lower after validation.
    copy->passCount = int(passes.size());
    copy->tags = tags;
    copy->channels = channels;
    copy->lod = lod;
    copy->castShadows = castShadows;
    copy->shadowCasterPass = shadowCasterPass;
    copy->shadowCollectorPass = shadowCollectorPass;
    return copy;
}

// No Retain here: the reference the caller held becomes the subshader's, and the destructor drops
// it.
void SubShader::AddPass(Pass* pass)
{
    passes.push_back(pass);
    ++passCount;
}

void SubShader::InsertPassFirst(Pass* pass)
{
    pass->Retain();
    passes.insert(passes.begin(), pass);
    ++passCount;
}

// The name need not be null-terminated, and unlike tags it must match in letter case. Each
// collected pass carries a reference that the receiver has to release or hand on, for instance to
// AddPass.
void SubShader::CollectPassesNamed(const char* name, size_t length, dynamic_array<Pass*>& out) const
{
    for (Pass* pass : passes)
    {
        if (pass->name.size() == length && std::memcmp(pass->name.data(), name, length) == 0)
        {
            pass->Retain();
            out.push_back(pass);
        }
    }
}

bool SubShader::ValidatePasses(const PropertySheet& sheet)
{
    if (passes.empty())
        return true;
    bool removedAny = false;
    size_t index = 0;
    while (index < passes.size())
    {
        Pass* pass = passes[index];
        if (pass->IsSupported(sheet))
        {
            ++index;
            continue;
        }
        if (IsShadowPass(*pass))
        {
            --passCount;
            ++index;
            continue;
        }
        // On a fixed-function device an unsupported pass rejects the subshader at once, unless it
        // is a VertexLMRGBM pass. That one is dropped quietly and does not set removedAny.
        if (gGraphicsCaps.hasFixedFunction)
        {
            if (!subshaderdetail::PassHasLightModeTag(*pass, "VertexLMRGBM"))
                return false;
            pass->Release();
            // The index stays put after an erase, because the next pass has moved into this
            // position.
            passes.erase(passes.begin() + index);
            --passCount;
            continue;
        }
        // Printed before the Release, since the name belongs to the pass and may go with it.
        subshaderdetail::PrintSubShaderUnsupported("Unsupported: '%s' - Pass '%s' removed.\n", pass->name.c_str());
        pass->Release();
        passes.erase(passes.begin() + index);
        --passCount;
        removedAny = true;
    }
    if (!removedAny)
        return true;
    if (passes.empty())
    {
        subshaderdetail::PrintSubShaderUnsupported("Unsupported: '%s' - All passes removed\n");
        return false;
    }
    // After a removal the subshader survives only if every remaining pass is a shadow pass. An
    // unsupported pass beside a working shadow caster gives true; beside a working ordinary pass
    // it gives false.
    for (Pass* pass : passes)
    {
        if (!IsShadowPass(*pass))
        {
            subshaderdetail::PrintSubShaderUnsupported("Unsupported: '%s' - Has unsupported passes\n");
            return false;
        }
    }
    onlyShadowPassesLeft = true;
    return true;
}

void SubShader::ComputeChannels(const PropertySheet* sheet)
{
    channels = 0;
    for (Pass* pass : passes)
        channels |= pass->GetChannels(sheet);
}

void SubShader::AnalyzePasses()
{
    renderPaths = 0;
    forwardAddShadows = false;
    bool sawAlways = false;
    const ShaderTag shadowSupport = GetShaderTag("SHADOWSUPPORT");
    for (Pass* pass : passes)
    {
        switch (pass->ReadLightModeTags())
        {
        case kLightModeAlways: sawAlways = true; break;
        case kLightModeVertex: renderPaths |= kRenderPathVertexLit; break;
        case kLightModeVertexLM:
        case kLightModeVertexLMRGBM: renderPaths |= kRenderPathVertexLightmapped; break;
        case kLightModeForwardBase: renderPaths |= kRenderPathForward; break;
        case kLightModePrePassBase:
        case kLightModePrePassFinal: renderPaths |= kRenderPathDeferred; break;
        case kLightModeForwardAdd:
            hasForwardAdd = true;
            // Any value of the SHADOWSUPPORT tag counts; only its presence is tested.
            if (pass->UsesShadowKeywords() || pass->GetTag(shadowSupport) != -1)
                forwardAddShadows = true;
            break;
        default: break;
        }
    }
    // Always passes matter only when no other pass named a path; the result is then 1 | 4 = 5,
    // vertex-lit and forward.
    if (renderPaths == 0 && sawAlways)
        renderPaths = kRenderPathVertexLit | kRenderPathForward;
    shadowCasterPass = FindPassWithLightMode(kLightModeShadowCaster);
    shadowCollectorPass = FindPassWithLightMode(kLightModeShadowCollector);
    const ShaderTag noShadows = GetTag(GetShaderTag("ForceNoShadowCasting"));
    // Tag values ignore letter case, so "True" works too. Casting is only switched off here, never
    // back on.
    if (noShadows != -1 && noShadows == GetShaderTag("true"))
        castShadows = false;
    queue = -1;
    const ShaderTag queueValue = GetTag(GetShaderTag("QUEUE"));
    // Without a QUEUE tag the queue stays -1, which leaves the choice to the shader.
    if (queueValue != -1)
    {
        const EngineString text = GetShaderTagName(queueValue);
        if (!ParseQueue(text.c_str(), queue))
        {
            const std::string message = "Undefined Queue: '" + text + "'";
            ReportMessage(message.c_str(), 0, "", 0, kLogModeError, nullptr, 0);
        }
    }
}

int SubShader::FindPassWithLightMode(int lightMode) const
{
    // A mode without a name has no tag to look for, so the answer is -1.
    const char* modeName = GetLightModeName(lightMode);
    if (modeName == nullptr)
        return -1;
    for (int i = 0; i < passCount && size_t(i) < passes.size(); ++i)
        if (subshaderdetail::PassHasLightModeTag(*passes[size_t(i)], modeName))
            return i;
    return -1;
}

// Tag numbers count from 0, so -1 cannot be mistaken for a real value.
ShaderTag SubShader::GetTag(ShaderTag tagName) const
{
    const ShaderTagMap::const_iterator it = tags.find(tagName);
    return it != tags.end() ? it->second : -1;
}

void SubShader::ReleaseGpuResources()
{
    // Passes are shared, so any other subshader holding the same pass is affected as well.
    for (Pass* pass : passes)
        pass->ReleaseGpuResources();
}
} // namespace ShaderKit
