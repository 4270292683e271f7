/*
 * Provides the inner loops that move vertex arrays by a matrix, as compile-time template variants
 * so that no layout choice is tested per vertex. A caller picks an entry by row and column, or by
 * sprite kernel index, and advances its own destination by the matching stride function, since the
 * kernels return nothing. With SSE2 the main tables hold vector forms, otherwise scalar ones; the
 * separate scalar table is the same in both builds. The loops keep no shared state, and they rely
 * on the caller for valid ranges and enough room at the destination.
 */
#include "Runtime/Core/Geometry/VertexTransformKernels.h"
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
// Left undefined without SSE2; the preprocessor then reads the name as 0 below and takes the
// scalar branch.
#define VELMO_VERTEX_KERNELS_SSE2 1
#endif

namespace
{
// Reads and writes go through memcpy: vertex records have no alignment.
inline float KernelLoadFloat(const UInt8* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// The matrix's first four columns as plain floats (the scalar forms).
struct KernelColumns
{
    // Indexed [column][row], as the floats lie in m_Data: c[1][2] is m_Data[6], and c[3] is the
    // translation column.
    float c[4][4];
    explicit KernelColumns(const Matrix4x4f& m) { std::memcpy(c, m.m_Data, sizeof(c)); }
};

// Each channel the layout lacks is removed by if constexpr, so its pointer is never touched. Row 2
// with CopyWords 3 writes 12 + 12 + 12 + 16 = 52 bytes per vertex, the figure
// GetTransformAndCopyStride(2, 3) gives. Both must change together.
template<int Row, int CopyWords>
void TransformAndCopyScalar(const UInt8* positions, const UInt8* positionsEnd, const UInt8* copySource,
                            const Matrix4x4f& matrix, UInt8* destination, int sourceStride, const UInt8* tangents)
{
    // A stride of 0 would never reach positionsEnd, and a negative one would walk away from it.
    if (sourceStride <= 0)
        return;
    const KernelColumns m(matrix);
    for (; positions < positionsEnd; positions += sourceStride)
    {
        // Only a hint: near the end of the array the address lies past the data, and a prefetch
        // there does not fault.
        __builtin_prefetch(positions + 512);
        const float x = KernelLoadFloat(positions), y = KernelLoadFloat(positions + 4), z = KernelLoadFloat(positions + 8);
        float out[3];
        // Three rows suffice because the fourth component is not stored and no perspective divide
        // takes place.
        for (int r = 0; r < 3; ++r)
            out[r] = m.c[3][r] + m.c[0][r] * x + m.c[1][r] * y + m.c[2][r] * z;
        std::memcpy(destination, out, 12);
        destination += 12;
        if constexpr (Row >= 1)
        {
            const float nx = KernelLoadFloat(positions + 12), ny = KernelLoadFloat(positions + 16),
                        nz = KernelLoadFloat(positions + 20);
            // Column 3 is left out because a direction must not pick up the translation.
            for (int r = 0; r < 3; ++r)
                out[r] = m.c[0][r] * nx + m.c[1][r] * ny + m.c[2][r] * nz;
            std::memcpy(destination, out, 12);
            destination += 12;
        }
        if constexpr (CopyWords > 0)
        {
            for (int w = 0; w < CopyWords; ++w)
            {
                UInt32 word;
                std::memcpy(&word, copySource + 4 * w, 4);
                std::memcpy(destination + 4 * w, &word, 4);
            }
            destination += 4 * CopyWords;
            // The copied block lies in the same interleaved stream as the position, so it advances
            // by the full source stride, not by the bytes copied.
            copySource += sourceStride;
        }
        if constexpr (Row == 2)
        {
            const float tx = KernelLoadFloat(tangents), ty = KernelLoadFloat(tangents + 4),
                        tz = KernelLoadFloat(tangents + 8);
            float t[4];
            for (int r = 0; r < 3; ++r)
                t[r] = m.c[0][r] * tx + m.c[1][r] * ty + m.c[2][r] * tz;
            t[3] = KernelLoadFloat(tangents + 12);
            std::memcpy(destination, t, 16);
            destination += 16;
            tangents += sourceStride;
        }
    }
}

#if VELMO_VERTEX_KERNELS_SSE2
// x, y, z of v to three floats at p (no write past them).
inline void KernelStore3(UInt8* p, __m128 v)
{
    // The first store writes x and y; movehl then brings z down to the lowest lane for the
    // single-float store. A 16-byte store would spill 4 bytes into whatever follows, past the
    // buffer's end on a last vertex that ends in this vector.
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    _mm_store_ss(reinterpret_cast<float*>(p + 8), _mm_movehl_ps(v, v));
}

// Repeats one coordinate in all four lanes, so that one multiply scales a whole matrix column by
// it.
inline __m128 KernelSplat(const UInt8* p)
{
    return _mm_set1_ps(KernelLoadFloat(p));
}

// Vector counterpart of TransformAndCopyScalar, with the same parameters and output layout, so the
// two can stand in the same table slots.
template<int Row, int CopyWords>
void TransformAndCopyVector(const UInt8* positions, const UInt8* positionsEnd, const UInt8* copySource,
                            const Matrix4x4f& matrix, UInt8* destination, int sourceStride, const UInt8* tangents)
{
    if (sourceStride <= 0)
        return;
    // Unaligned loads, so the matrix needs no 16-byte alignment.
    const __m128 c0 = _mm_loadu_ps(matrix.m_Data), c1 = _mm_loadu_ps(matrix.m_Data + 4),
                 c2 = _mm_loadu_ps(matrix.m_Data + 8), c3 = _mm_loadu_ps(matrix.m_Data + 12);
    for (; positions < positionsEnd; positions += sourceStride)
    {
        _mm_prefetch(reinterpret_cast<const char*>(positions) + 512, _MM_HINT_NTA);
        // The sum runs c3, c0 x, c1 y, c2 z from left to right, as in the scalar form. Float
        // addition is not associative, so another order could change the last bits.
        __m128 p = _mm_add_ps(c3, _mm_mul_ps(c0, KernelSplat(positions)));
        p = _mm_add_ps(p, _mm_mul_ps(c1, KernelSplat(positions + 4)));
        p = _mm_add_ps(p, _mm_mul_ps(c2, KernelSplat(positions + 8)));
        KernelStore3(destination, p);
        destination += 12;
        if constexpr (Row >= 1)
        {
            __m128 n = _mm_mul_ps(c0, KernelSplat(positions + 12));
            n = _mm_add_ps(n, _mm_mul_ps(c1, KernelSplat(positions + 16)));
            n = _mm_add_ps(n, _mm_mul_ps(c2, KernelSplat(positions + 20)));
            KernelStore3(destination, n);
            destination += 12;
        }
        // The guard also keeps column 0 from declaring a zero-length array.
        if constexpr (CopyWords > 0)
        {
            UInt8 block[4 * CopyWords];
            std::memcpy(block, copySource, sizeof(block));
            std::memcpy(destination, block, sizeof(block));
            destination += sizeof(block);
            copySource += sourceStride;
        }
        if constexpr (Row == 2)
        {
            __m128 t = _mm_mul_ps(c0, KernelSplat(tangents));
            t = _mm_add_ps(t, _mm_mul_ps(c1, KernelSplat(tangents + 4)));
            t = _mm_add_ps(t, _mm_mul_ps(c2, KernelSplat(tangents + 8)));
            KernelStore3(destination, t);
            // Copied from the source as bytes, because the fourth lane of t holds a matrix product
            // and not the tangent's w.
            std::memcpy(destination + 12, tangents + 12, 4);
            destination += 16;
            tangents += sourceStride;
        }
    }
}

// A record has its position at byte 0 and its uv at byte 12. Sprites are flat, so one normal and
// one tangent, worked out before the loop, serve all vertices.
template<bool Normal, bool Tangent>
void TransformSpriteVector(const UInt8* source, const UInt8* sourceEnd, const Matrix4x4f& matrix, UInt8* destination,
                           UInt32 color)
{
    const __m128 c0 = _mm_loadu_ps(matrix.m_Data), c1 = _mm_loadu_ps(matrix.m_Data + 4),
                 c2 = _mm_loadu_ps(matrix.m_Data + 8), c3 = _mm_loadu_ps(matrix.m_Data + 12);
    // The matrix applied to (0, 0, -1) reduces to the negated third column.
    const __m128 normal = _mm_sub_ps(_mm_setzero_ps(), c2);
    float tangent[4];
    std::memcpy(tangent, matrix.m_Data, 12);
    // Elements 3 and 15 are the w of columns 0 and 3; an affine matrix gives 0 - 1 = -1. The xyz
    // above take column 0 alone, without the translation.
    tangent[3] = matrix.m_Data[3] - matrix.m_Data[15];
    // The range must be a whole number of 20-byte records: the test looks only at a record's
    // start, so 50 bytes would run three rounds and read up to byte 60.
    for (; source < sourceEnd; source += 20)
    {
        // Summed as two pairs, unlike the copy kernels; the scalar fallback uses the same grouping
        // to keep its rounding alike.
        const __m128 a = _mm_add_ps(c3, _mm_mul_ps(c0, KernelSplat(source)));
        const __m128 b = _mm_add_ps(_mm_mul_ps(c1, KernelSplat(source + 4)), _mm_mul_ps(c2, KernelSplat(source + 8)));
        KernelStore3(destination, _mm_add_ps(a, b));
        destination += 12;
        if constexpr (Normal)
        {
            KernelStore3(destination, normal);
            destination += 12;
        }
        std::memcpy(destination, &color, 4);
        std::memcpy(destination + 4, source + 12, 8);
        // Covers colour and uv together, 4 + 8 bytes.
        destination += 12;
        if constexpr (Tangent)
        {
            std::memcpy(destination, tangent, 16);
            destination += 16;
        }
    }
}
// Both branches define this name, so the tables below need no conditional of their own.
#define VELMO_KERNEL_VECTOR TransformAndCopyVector
#else
// Without SSE2 the table holds the scalar forms.
template<bool Normal, bool Tangent>
void TransformSpriteVector(const UInt8* source, const UInt8* sourceEnd, const Matrix4x4f& matrix, UInt8* destination,
                           UInt32 color)
{
    const KernelColumns m(matrix);
    for (; source < sourceEnd; source += 20)
    {
        const float x = KernelLoadFloat(source), y = KernelLoadFloat(source + 4), z = KernelLoadFloat(source + 8);
        float out[3];
        for (int r = 0; r < 3; ++r)
            out[r] = (m.c[3][r] + m.c[0][r] * x) + (m.c[1][r] * y + m.c[2][r] * z);
        std::memcpy(destination, out, 12);
        destination += 12;
        if constexpr (Normal)
        {
            const float n[3] = {-m.c[2][0], -m.c[2][1], -m.c[2][2]};
            std::memcpy(destination, n, 12);
            destination += 12;
        }
        std::memcpy(destination, &color, 4);
        std::memcpy(destination + 4, source + 12, 8);
        destination += 12;
        if constexpr (Tangent)
        {
            const float t[4] = {m.c[0][0], m.c[0][1], m.c[0][2], m.c[0][3] - m.c[3][3]};
            std::memcpy(destination, t, 16);
            destination += 16;
        }
    }
}
#define VELMO_KERNEL_VECTOR TransformAndCopyScalar
#endif
} // namespace

// Expands to one table row, with CopyWords running from 0 to 5; its length must stay equal to
// kTransformKernelColumnCount.
#define VELMO_KERNEL_ROW(kernel, row)                                                                              \
    {                                                                                                              \
        &kernel<row, 0>, &kernel<row, 1>, &kernel<row, 2>, &kernel<row, 3>, &kernel<row, 4>, &kernel<row, 5>       \
    }

// The extern declaration in the header gives this const array external linkage; without it, the
// table would be local to this translation unit.
const TransformAndCopyVerticesFunc TransformAndCopyKernelTable[kTransformKernelRowCount][kTransformKernelColumnCount] = {
    VELMO_KERNEL_ROW(VELMO_KERNEL_VECTOR, 0), VELMO_KERNEL_ROW(VELMO_KERNEL_VECTOR, 1),
    VELMO_KERNEL_ROW(VELMO_KERNEL_VECTOR, 2)};

const TransformAndCopyVerticesFunc TransformAndCopyKernelTableScalar[kTransformKernelRowCount][kTransformKernelColumnCount] = {
    VELMO_KERNEL_ROW(TransformAndCopyScalar, 0), VELMO_KERNEL_ROW(TransformAndCopyScalar, 1),
    VELMO_KERNEL_ROW(TransformAndCopyScalar, 2)};

#undef VELMO_KERNEL_ROW
#undef VELMO_KERNEL_VECTOR

// The order must follow the kSpriteKernel enum values, which serve as indexes here and in
// GetTransformSpriteStride.
const TransformSpriteVerticesFunc TransformSpriteKernelTable[kSpriteKernelCount] = {
    &TransformSpriteVector<false, false>, &TransformSpriteVector<true, false>, &TransformSpriteVector<true, true>};

// Row 1 with column 3 gives 24 + 4 * 3 = 36 bytes. Neither index is checked, so both must be
// within the table.
int GetTransformAndCopyStride(int row, int column)
{
    static const int kRowBytes[kTransformKernelRowCount] = {12, 24, 40};
    return kRowBytes[row] + 4 * column;
}

int GetTransformSpriteStride(int kernel)
{
    // Position, colour and uv make 12 + 4 + 8 = 24; the normal adds 12 and the tangent 16 more.
    static const int kBytes[kSpriteKernelCount] = {24, 36, 52};
    return kBytes[kernel];
}

// Unlike the table kernels, this takes any positive stride and a separate uv pointer; only
// positions bounds the loop. It adds the terms straight from left to right, not in pairs, so its
// last bits can differ from theirs.
void TransformSpriteVerticesScalar(const UInt8* positions, const UInt8* positionsEnd, const UInt8* uvs,
                                   const Matrix4x4f& matrix, UInt8* destination, int sourceStride, UInt32 color)
{
    if (sourceStride <= 0)
        return;
    const KernelColumns m(matrix);
    for (; positions < positionsEnd; positions += sourceStride, uvs += sourceStride)
    {
        const float x = KernelLoadFloat(positions), y = KernelLoadFloat(positions + 4), z = KernelLoadFloat(positions + 8);
        float out[3];
        for (int r = 0; r < 3; ++r)
            out[r] = m.c[3][r] + m.c[0][r] * x + m.c[1][r] * y + m.c[2][r] * z;
        std::memcpy(destination, out, 12);
        std::memcpy(destination + 12, &color, 4);
        std::memcpy(destination + 16, uvs, 8);
        destination += 24;
    }
}
