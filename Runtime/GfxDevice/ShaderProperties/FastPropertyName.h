#pragma once
// Shader property names as interned 32-bit indices. Names the device supplies
// carry their kind in bits 30-31 and their built-in table index in bits 0-29;
// every other name gets the next ordinal. Interning and the name lookups take
// a lock (the loading thread interns the property names of materials it reads).
#include "Runtime/Core/Misc/BaseTypes.h"

enum : UInt32
{
    kBuiltinNameKindMask = 0xC0000000u,
    kBuiltinNameIndexMask = 0x3FFFFFFFu,
    kBuiltinVectorNameBits = 0x40000000u,
    kBuiltinMatrixNameBits = 0x80000000u,
    kBuiltinTexEnvNameBits = 0xC0000000u,
};

struct FastPropertyName
{
    SInt32 index = -1;

    FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { Init(name); }

    // Interns name and returns (and keeps) its index; null gives -1.
    int Init(const char* name);
    const char* GetName() const { return GetName(index); }
    bool IsValid() const { return index != -1; }
    bool operator==(const FastPropertyName& other) const { return index == other.index; }
    bool operator<(const FastPropertyName& other) const { return index < other.index; }

    // The name text, or "<noninit>" for -1 and for ordinals never handed out.
    static const char* GetName(int index);
    // CRC-32 (zlib's) of the name's bytes, low 28 bits (null: 0).
    static UInt32 HashName(const char* name);
    // The index whose name hashes to hash (the last in name order), or -1.
    static int FindByHash(UInt32 hash);
    // Frees the names, the map and the built-in name tables; interning starts
    // again with a new map, the ordinal counter continues.
    static void Cleanup();
};

inline UInt32 GetBuiltinNameKind(int index) { return static_cast<UInt32>(index) & kBuiltinNameKindMask; }
inline bool IsBuiltinName(int index) { return index != -1 && GetBuiltinNameKind(index) != 0; }
inline bool IsBuiltinVectorName(int index) { return GetBuiltinNameKind(index) == kBuiltinVectorNameBits; }
inline bool IsBuiltinMatrixName(int index) { return GetBuiltinNameKind(index) == kBuiltinMatrixNameBits; }
inline bool IsBuiltinTexEnvName(int index)
{
    return index != -1 && GetBuiltinNameKind(index) == kBuiltinTexEnvNameBits;
}
inline int GetBuiltinNameIndex(int index)
{
    return static_cast<int>(static_cast<UInt32>(index) & kBuiltinNameIndexMask);
}
