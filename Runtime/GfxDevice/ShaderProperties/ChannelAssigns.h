#pragma once
// Which vertex channel feeds each shader input component, and whether the
// whole assignment follows the standard wiring (so a mesh's buffer binds as is).
#include "Runtime/Core/Misc/BaseTypes.h"

enum ShaderChannel : int
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTangent = 5,
    kShaderChannelCount = 6,
};

enum : int
{
    kVertexCompCount = 29,
};

class ChannelAssigns
{
public:
    ChannelAssigns();

    // Feeds component from channel; bad channels or components are reported and skipped.
    void Bind(int channel, int component);
    void Unbind(int component);
    void RecalculateIsDirectlyWired();

    UInt32 GetTargetMap() const { return m_TargetMap; }
    UInt32 GetSourceMap() const { return m_SourceMap; }
    // The channel feeding component, or -1.
    int GetSourceForTarget(int component) const;
    bool IsDirectlyWired() const { return m_DirectlyWired; }
    bool IsEmpty() const { return m_TargetMap == 0; }

    bool operator==(const ChannelAssigns& other) const;
    bool operator!=(const ChannelAssigns& other) const { return !(*this == other); }

    // The component the channel feeds when directly wired.
    static int GetStandardComponent(int channel);

private:
    UInt32 m_TargetMap;
    UInt32 m_SourceMap;
    SInt8 m_Channels[kVertexCompCount];
    bool m_DirectlyWired;
};

// "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT" (any ASCII case): 0-5, else -1.
int GetShaderChannelFromName(const char* name);
