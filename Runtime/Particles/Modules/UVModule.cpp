#include "Runtime/Particles/Modules/UVModule.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include "Runtime/Particles/Modules/ModuleEvaluation.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
// Sheet positions stay below 1 (a tile index of floor(position x tiles) stays on the
// sheet): the fraction of a tiny negative value and the last row's end both round to 1.
constexpr float kLastPositionBelowOne = 0x1.fffffep-1f;
inline float BelowOne(float position) { return std::min(position, kLastPositionBelowOne); }
} // namespace

void UVModule::Update(const ParticleSystemParticles& ps, float* frames, size_t fromIndex, size_t toIndex) const
{
    if (animationType != kUVAnimationWholeSheet && animationType != kUVAnimationSingleRow)
        return;
    const float cyclesPerLife = cycles;
    if (animationType == kUVAnimationWholeSheet)
    {
        for (size_t i = fromIndex; i < toIndex; ++i)
        {
            const float r = ParticleRandom01(ps.randomSeed[i], kParticleRandomOffsetSheetFrame);
            const float x = cyclesPerLife * frameOverTime.Evaluate(NormalizedAge(ps, i), r);
            frames[i] = BelowOne(x - std::floor(x));
        }
        return;
    }

    // The tile count in 64 bits: two stored counts near the int limit must not overflow.
    const int columns = std::max(tilesX, 1), rows = std::max(tilesY, 1);
    const int64_t tileCount = int64_t(columns) * int64_t(rows);
    const float rowHeight = float(columns) * (1.0f / float(tileCount));
    const float lastRow = float(rows - 1);
    if (randomRow)
    {
        for (size_t i = fromIndex; i < toIndex; ++i)
        {
            const float r = ParticleRandom01(ps.randomSeed[i], kParticleRandomOffsetSheetFrame);
            const float x = cyclesPerLife * frameOverTime.Evaluate(NormalizedAge(ps, i), r);
            const float f = x - std::floor(x);
            // A draw of exactly 1 would pick the row past the last one.
            const float row =
                std::min(std::floor(float(rows) * ParticleRandom01(ps.randomSeed[i], kParticleRandomOffsetSheetRow)),
                         lastRow);
            const float start = rowHeight * row;
            frames[i] = BelowOne((1.0f - f) * start + f * (rowHeight + start));
        }
        return;
    }
    const float start = rowHeight * std::floor(float(rows) * (rowHeight * float(rowIndex)));
    for (size_t i = fromIndex; i < toIndex; ++i)
    {
        const float r = ParticleRandom01(ps.randomSeed[i], kParticleRandomOffsetSheetFrame);
        const float x = cyclesPerLife * frameOverTime.Evaluate(NormalizedAge(ps, i), r);
        const float f = x - std::floor(x);
        frames[i] = BelowOne((rowHeight + start) * f + start * (1.0f - f));
    }
}

void UVModule::GetNumTiles(int& outTilesX, int& outTilesY) const
{
    outTilesX = tilesX;
    outTilesY = tilesY;
}

void UVModule::CheckConsistency()
{
    animationType = std::clamp(animationType, int(kUVAnimationWholeSheet), int(kUVAnimationSingleRow));
    if (tilesX < 2)
        tilesX = 1;
    if (tilesY < 2)
        tilesY = 1;
    // Non-finite counts as the default; whole cycles only.
    cycles = std::isfinite(cycles) ? std::trunc(cycles) : 1.0f;
    if (cycles < 2.0f)
        cycles = 1.0f;
    rowIndex = std::clamp(rowIndex, 0, tilesY - 1);
    frameOverTime.CheckConsistency();
    frameOverTime.SetScalar(std::clamp(frameOverTime.scalar, 0.0f, 1.0f));
}
