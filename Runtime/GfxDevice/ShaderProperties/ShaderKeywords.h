#pragma once
// Shader keywords: names get small indices once per process (the built-ins
// first, at most 64), and sets of keywords are 64-bit masks. Main thread only.
#include "Runtime/Core/Misc/BaseTypes.h"

enum : int
{
    kMaxShaderKeywords = 64,
    kBuiltinShaderKeywordCount = 19,
};

// 64 keyword bits, low word first; index 64 (a full registry's answer) is no bit.
struct ShaderKeywordSet
{
    UInt32 words[2] = {0, 0};

    void Enable(int keyword)
    {
        if (keyword >= 0 && keyword < kMaxShaderKeywords)
            words[keyword >> 5] |= 1u << (keyword & 31);
    }
    void Disable(int keyword)
    {
        if (keyword >= 0 && keyword < kMaxShaderKeywords)
            words[keyword >> 5] &= ~(1u << (keyword & 31));
    }
    bool IsEnabled(int keyword) const
    {
        return keyword >= 0 && keyword < kMaxShaderKeywords && (words[keyword >> 5] & (1u << (keyword & 31))) != 0;
    }
    void Merge(const ShaderKeywordSet& other)
    {
        words[0] |= other.words[0];
        words[1] |= other.words[1];
    }
    UInt64 GetMask() const { return static_cast<UInt64>(words[1]) << 32 | words[0]; }
    bool operator==(const ShaderKeywordSet& other) const
    {
        return words[0] == other.words[0] && words[1] == other.words[1];
    }
    bool operator!=(const ShaderKeywordSet& other) const { return !(*this == other); }
};

namespace ShaderKeywordRegistry
{
// Makes the registry with the 19 built-ins ("SPOT" 0 ... "HDR_LIGHT_PREPASS_ON" 18); nothing when it exists.
void Create();
// The name's index; a new name takes the next one while fewer than 64 exist, else 64 (not remembered).
// Creates the registry first when needed. Null gives 64.
int GetKeywordIndex(const char* name);
// The number of registered names (0 before the registry exists).
int GetKeywordCount();
void Destroy();
} // namespace ShaderKeywordRegistry

// The set of every name in names[0..count); names beyond the 64th contribute nothing.
ShaderKeywordSet MakeShaderKeywordSet(const char* const* names, int count);

// The keywords enabled for the next draw (zero at start).
extern ShaderKeywordSet g_ShaderKeywords;
