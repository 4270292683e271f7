/*
 * Records which vertex channel feeds each shader input component, in an array by component and two
 * bit masks, and tracks whether the pairs follow the standard wiring. Bind can only clear that
 * flag; Unbind recomputes it from the array, since removing an odd pair may leave only standard
 * ones.
 */
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include <cstring>
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"

namespace
{
// Indexed by channel: vertex (0) feeds component 1, normal (1) feeds 3, colour (2) feeds 2.
const int kStandardComponents[kShaderChannelCount] = {1, 3, 2, 5, 6, 7};
}

ChannelAssigns::ChannelAssigns() : m_TargetMap(0), m_SourceMap(0), m_DirectlyWired(true)
{
    // Works because the elements are single bytes: 0xFF reads as -1, no channel.
    std::memset(m_Channels, -1, sizeof(m_Channels));
}

int ChannelAssigns::GetStandardComponent(int channel)
{
    return channel >= 0 && channel < kShaderChannelCount ? kStandardComponents[channel] : -1;
}

void ChannelAssigns::Bind(int channel, int component)
{
    if (channel < 0 || channel >= kShaderChannelCount || component < 0 || component >= kVertexCompCount)
    {
        ReportShaderPropertyError(
            FormatString("Cannot bind vertex channel %d to shader input %d", channel, component).c_str());
        return;
    }
    // Component 0 gets no array entry and no target bit, only the source bit below. It is no
    // channel's standard component, so such a pair also clears m_DirectlyWired.
    if (component != 0)
    {
        m_Channels[component] = static_cast<SInt8>(channel);
        m_TargetMap |= 1u << component;
    }
    m_SourceMap |= 1u << channel;
    if (m_DirectlyWired)
        m_DirectlyWired = kStandardComponents[channel] == component;
}

void ChannelAssigns::Unbind(int component)
{
    if (component < 0 || component >= kVertexCompCount)
        return;
    m_TargetMap &= ~(1u << component);
    m_Channels[component] = -1;
    RecalculateIsDirectlyWired();
}

void ChannelAssigns::RecalculateIsDirectlyWired()
{
    m_DirectlyWired = true;
    for (int component = 0; component < kVertexCompCount; ++component)
        if (m_Channels[component] != -1 && kStandardComponents[m_Channels[component]] != component)
            m_DirectlyWired = false;
}

int ChannelAssigns::GetSourceForTarget(int component) const
{
    return component >= 0 && component < kVertexCompCount ? m_Channels[component] : -1;
}

bool ChannelAssigns::operator==(const ChannelAssigns& other) const
{
    // m_DirectlyWired takes no part in the comparison.
    return m_TargetMap == other.m_TargetMap && m_SourceMap == other.m_SourceMap &&
           std::memcmp(m_Channels, other.m_Channels, sizeof(m_Channels)) == 0;
}

int GetShaderChannelFromName(const char* name)
{
    static const char* const kNames[kShaderChannelCount] = {"VERTEX",   "NORMAL",    "COLOR",
                                                            "TEXCOORD", "TEXCOORD1", "TANGENT"};
    if (name == nullptr)
        return -1;
    // Folded by hand for ASCII letters only, so the locale plays no part. texcoord gives 3, while
    // texcoord0 matches no entry and gives -1.
    EngineString upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    for (int i = 0; i < kShaderChannelCount; ++i)
        if (upper == kNames[i])
            return i;
    return -1;
}
