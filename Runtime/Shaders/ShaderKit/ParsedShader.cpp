/*
 * Completes a parsed shader for rendering: it takes in the fallback's subshaders, removes those
 * that fail validation and chooses the active subshader and queue. ResolveFallback has to run
 * before ResolveDependencies if the cloned subshaders are to be validated against this shader's
 * defaults. ChooseSubShader then works on the list that remains, and its results are what the
 * queue and tag getters read. The object owns its subshaders and one reference to its default
 * sheet.
 */
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"

namespace ShaderKit
{
namespace parsedshaderdetail
{
struct QueueName
{
    const char* name;
    int value;
};
// Names are in upper case because ParseQueue raises the text before comparing. None is a prefix of
// another, so the order of the entries does not matter.
const QueueName kQueueNames[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};

// A signed base-10 integer at text (leading blanks allowed), saturated to 32 bits;
// false when no digit was read.
bool ParseQueueOffset(const char* text, long long& value)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // At most one sign is taken, so "+-5" and "+ 5" both fail here, as does an empty rest.
    if (*text < '0' || *text > '9')
        return false;
    long long magnitude = 0;
    // The cap keeps a long run of digits from overflowing, yet lies beyond the 32-bit range, so
    // the clamp below still saturates. Text after the digits is ignored.
    for (; *text >= '0' && *text <= '9'; ++text)
        magnitude = std::min<long long>(magnitude * 10 + (*text - '0'), 1LL << 32);
    value = std::clamp<long long>(negative ? -magnitude : magnitude, INT_MIN, INT_MAX);
    return true;
}

void ReportUndefinedQueue(const EngineString& text)
{
    const std::string message = "Undefined Queue: '" + text + "'";
    ReportMessage(message.c_str(), 0, "", 0, kLogModeError, nullptr, 0);
}
} // namespace parsedshaderdetail

// Reads a queue name with an optional offset, in either case: "Geometry+10" becomes "GEOMETRY+10",
// matches 2000 and gives 2010. The sign may be missing, so "Geometry10" gives 2010 too. On false,
// queue is left untouched.
bool ParseQueue(const char* text, int& queue)
{
    if (text == nullptr)
        return false;
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    for (const parsedshaderdetail::QueueName& entry : parsedshaderdetail::kQueueNames)
    {
        const size_t length = std::strlen(entry.name);
        if (upper.size() < length || upper.compare(0, length, entry.name) != 0)
            continue;
        if (upper.size() == length)
        {
            queue = entry.value;
            return true;
        }
        long long offset = 0;
        if (parsedshaderdetail::ParseQueueOffset(upper.c_str() + length, offset))
        {
            queue = int(std::clamp<long long>(entry.value + offset, INT_MIN, INT_MAX));
            return true;
        }
    }
    return false;
}

ParsedShader::~ParsedShader()
{
    SetDefaults(nullptr);
    for (SubShader* subShader : subShaders)
        VELMO_DELETE(subShader, kMemShader);
}

// Takes over the caller's reference: the old sheet is released and the new one is not retained.
void ParsedShader::SetDefaults(PropertySheet* sheet)
{
    if (defaults != nullptr)
        defaults->Release();
    defaults = sheet;
}

void ParsedShader::ChooseSubShader()
{
    for (SubShader* subShader : subShaders)
        subShader->AnalyzePasses();
    // A lod of -1 means the shader sets no limit of its own, so the global one applies.
    const int limit = lod != -1 ? lod : GetGlobalMaximumShaderLOD();

    activeSubShader = -1;
    for (int path = 0; path < kRenderPathCount; ++path)
    {
        bestForPath[path] = -1;
        for (int i = 0; i < GetSubShaderCount(); ++i)
        {
            const SubShader& subShader = *subShaders[size_t(i)];
            // With a limit of 200 and subshaders of lod 300, 200 and 100, index 0 is passed over
            // and index 1 becomes active, whichever paths it serves.
            if (subShader.lod > limit)
                continue;
            if (activeSubShader == -1)
                activeSubShader = i;
            if (subShader.renderPaths & (1 << path))
            {
                bestForPath[path] = i;
                break;
            }
        }
    }
    // A path is served by the subshader that an earlier path chose first.
    for (int path : {0, 2, 3})
    {
        if (bestForPath[path] == -1)
            continue;
        for (int earlier = 0; earlier < path; ++earlier)
        {
            // If path 1 chose subshader 0 and path 2 chose subshader 1, path 2 is reset to -1.
            // Equal choices both stay.
            if (bestForPath[earlier] != -1 && bestForPath[earlier] < bestForPath[path])
            {
                bestForPath[path] = -1;
                break;
            }
        }
    }
    // When the limit rules out every subshader, the first is used anyway. An empty list gets 0 as
    // well, hence the test for it before the active one is read.
    if (activeSubShader == -1)
        activeSubShader = 0;

    queue = kGeometryQueue;
    ignoreProjector = false;
    if (subShaders.empty())
        return;
    const SubShader& active = GetActiveSubShader();
    const ShaderTag queueValue = active.GetTag(GetShaderTag("QUEUE"));
    if (queueValue != -1)
    {
        const EngineString text = GetShaderTagName(queueValue);
        // A name that is not known leaves the geometry queue set above, as ParseQueue writes only
        // on success.
        if (!ParseQueue(text.c_str(), queue))
            parsedshaderdetail::ReportUndefinedQueue(text);
    }
    const ShaderTag projector = active.GetTag(GetShaderTag("IGNOREPROJECTOR"));
    ignoreProjector = projector != -1 && projector == GetShaderTag("true");
}

ShaderTag ParsedShader::GetTag(ShaderTag tagName, bool activeOnly) const
{
    if (activeOnly)
        return subShaders.empty() ? -1 : GetActiveSubShader().GetTag(tagName);
    for (const SubShader* subShader : subShaders)
    {
        const ShaderTag value = subShader->GetTag(tagName);
        if (value != -1)
            return value;
    }
    return -1;
}

int ParsedShader::GetSubShaderQueue(int index) const
{
    if (index < 0 || index >= GetSubShaderCount())
        return queue;
    const int own = subShaders[size_t(index)]->queue;
    // A subshader's own queue of -1 means it follows the form's.
    return own != -1 ? own : queue;
}

const char* ParsedShader::FindDependency(const char* dependencyName) const
{
    if (dependencyName == nullptr)
        return nullptr;
    // The pointer returned belongs to the list entry and lasts only as long as that entry is
    // unchanged.
    for (const ShaderDependency& dependency : dependencies)
        if (dependency.name == dependencyName)
            return dependency.shaderName.c_str();
    return nullptr;
}

PropertySheet* ParsedShader::CreateDefaultSheetCopy() const
{
    if (defaults == nullptr)
        return VELMO_NEW(PropertySheet, kMemShader)();
    return VELMO_NEW(PropertySheet, kMemShader)(*defaults);
}

void ParsedShader::ResolveFallback(const ShaderByNameLookup& lookup)
{
    if (fallbackName.empty())
        return;
    const ParsedShader* fallback = nullptr;
    if (!lookup || !lookup(fallbackName.c_str(), fallback))
    {
        PrintConsole("Shader '%s': fallback shader '%s' not found\n", GetCurrentShaderName(), fallbackName.c_str());
        return;
    }
    // A fallback without a runtime form (unloaded, or being built) brings nothing.
    if (fallback == nullptr)
        return;
    // Count and capacity are fixed before the loop, so it would end and keep its elements in place
    // even if the fallback were this same form.
    const size_t count = fallback->subShaders.size();
    subShaders.reserve(subShaders.size() + count);
    // Cloned because each form deletes its own subshaders. Being appended, they come after this
    // shader's own, which ChooseSubShader therefore tries first.
    for (size_t i = 0; i < count; ++i)
        subShaders.push_back(fallback->subShaders[i]->Clone());
}

void ParsedShader::ResolveDependencies(const ShaderByNameLookup& lookup)
{
    for (const ShaderDependency& dependency : dependencies)
    {
        const ParsedShader* found = nullptr;
        // A missing dependency only brings a message; the form found is not kept.
        if (!lookup || !lookup(dependency.shaderName.c_str(), found))
            PrintConsole("Shader '%s': dependency '%s' shader '%s' not found\n", GetCurrentShaderName(),
                         dependency.name.c_str(), dependency.shaderName.c_str());
    }

    const PropertySheet emptyDefaults;
    const PropertySheet& sheet = defaults != nullptr ? *defaults : emptyDefaults;
    // Goes backwards so that an erase does not shift the entries still to be checked.
    for (size_t i = subShaders.size(); i-- > 0;)
    {
        if (!subShaders[i]->ValidatePasses(sheet))
        {
            VELMO_DELETE(subShaders[i], kMemShader);
            subShaders.erase(subShaders.begin() + std::ptrdiff_t(i));
        }
    }
    for (SubShader* subShader : subShaders)
    {
        subShader->ComputeChannels(&sheet);
        // Only the first passCount passes add their properties; the size test guards against a
        // count larger than the list.
        for (int i = 0; i < subShader->passCount && size_t(i) < subShader->passes.size(); ++i)
            subShader->passes[size_t(i)]->CollectStateProperties(&sheet, stateProperties);
    }
}

void ParsedShader::ReleaseGpuResources()
{
    for (SubShader* subShader : subShaders)
        subShader->ReleaseGpuResources();
}

void ParsedShader::PrecreateDeviceStates(SInt32 key, const PropertySheet* sheet)
{
    // Covers the inactive subshaders too, so a later change of choice finds its states for this
    // key already made.
    for (SubShader* subShader : subShaders)
        for (Pass* pass : subShader->passes)
            pass->GetOrCreateDeviceStates(key, sheet);
}
} // namespace ShaderKit
