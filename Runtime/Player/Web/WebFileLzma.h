#pragma once
// The LZMA SDK's headers beside the engine's types: its Types.h names its
// 64-bit integers as the engine does, with other types, so they are renamed
// here (no SDK function the engine calls takes them).
#define UInt64 LzmaSdkUInt64
#define Int64 LzmaSdkInt64
#include <lzma/LzmaDec.h>
#if defined(VELMO_LZMA_ENCODER)
#include <lzma/LzmaEnc.h>
#endif
#undef UInt64
#undef Int64
