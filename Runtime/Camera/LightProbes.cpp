/*
 * Finds which light probe cell holds a point and blends the coefficients of that cell's probes
 * there. Cells are either tetrahedra of four probes or open outer cells, where a hull triangle is
 * pushed along its probes' rays; a negative fourth index marks the outer kind. The two term
 * functions must fill a cell's terms before GetCellWeights reads them. InterpolateLightProbes
 * starts from a remembered cell, FindLightProbeCell walks from neighbour to neighbour guided by
 * the signs of the weights, and the final weights scale the coefficients. The set is passed in by
 * the caller; the global pointer is only stored and handed out.
 */
#include "Runtime/Camera/LightProbes.h"
#include <cmath>
#include "Runtime/Core/Math/Matrix3x3f.h"

namespace lightprobes
{
// Null until SetLightProbeSet is called. Nothing here deletes the set, so its lifetime is the
// caller's business.
LightProbeSet* g_LightProbeSet = nullptr;

inline bool InRange(int index, int count) { return index >= 0 && index < count; }

// Checks the first count indices against both positions and hullRays, so even a tetrahedron's
// probes need a hullRays entry. Pass 3 for an outer cell, whose fourth index is a marker.
inline bool ProbesValid(const LightProbeSet& set, const LightProbeCell& cell, int count)
{
    const int probes = int(set.positions.size());
    for (int k = 0; k < count; ++k)
        if (!InRange(cell.indices[k], probes) || !InRange(cell.indices[k], int(set.hullRays.size())))
            return false;
    return true;
}

// The real root of the monic cubic t^3 + A t^2 + B t + C.
double SolveMonicCubic(double A, double B, double C)
{
    // Substituting t = y - a removes the square term and leaves y^3 + 3 p3 y + 2 q2 = 0. The sign
    // of D then tells one real root (D > 0) from three (D < 0).
    const double a = A / 3.0;
    const double p3 = B / 3.0 - a * a;
    const double q2 = C / 2.0 + a * a * a - a * B / 2.0;
    const double D = p3 * p3 * p3 + q2 * q2;
    if (D >= 0.0)
    {
        const double s = std::cbrt(std::sqrt(D) - q2);
        // With s = 0 the depressed cubic is y^3 = -2 q2.
        if (std::fabs(s) < 1e-12)
            return std::cbrt(-2.0 * q2) - a;
        return s - a - p3 / s;
    }
    // D < 0 forces p3 < 0, so r and k are positive and the division is defined. Of the three roots
    // this gives the largest: for A = -6, B = 11, C = -6 (roots 1, 2, 3), a = -2, p3 = -1/3 and q2
    // = 0, so the result is 1.1547 * cos(30°) + 2 = 3.
    const double r = std::sqrt(-p3 * p3 * p3);
    // Rounding can push the ratio just past 1, where acos would return NaN.
    const double c = std::fmax(-1.0, std::fmin(1.0, -q2 / r));
    const double theta = std::acos(c);
    const double k = std::cbrt(r);
    return (k - p3 / k) * std::cos(theta / 3.0) - a;
}

// Falls back to the linear equation when A is nearly zero, and to 0 when there is no usable
// solution. For A > 0 it picks the larger root: 1, -1, -6 gives (5 + 1) / 2 = 3.
double SolveQuadratic(double A, double B, double C)
{
    if (std::fabs(A) < 1e-5)
        return std::fabs(B) > 1e-5 ? -C / B : 0.0;
    const double discriminant = B * B - 4.0 * A * C;
    if (discriminant < 0.0)
        return 0.0;
    return (std::sqrt(discriminant) - B) / (2.0 * A);
}

// Barycentric coordinates of p (projected) in the triangle a b c.
void Barycentric(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p, float out[3])
{
    const Vector3f e0 = b - a, e1 = c - a, d = p - a;
    const float d00 = Dot(e0, e0), d01 = Dot(e0, e1), d11 = Dot(e1, e1);
    const float d20 = Dot(d, e0), d21 = Dot(d, e1);
    const float denominator = d00 * d11 - d01 * d01;
    // A triangle without area has no unique coordinates, so the first corner takes the full
    // weight.
    if (std::fabs(denominator) < 1e-12f)
    {
        out[0] = 1.0f;
        out[1] = out[2] = 0.0f;
        return;
    }
    const float v = (d11 * d20 - d01 * d21) / denominator;
    const float w = (d00 * d21 - d01 * d20) / denominator;
    out[0] = 1.0f - v - w;
    out[1] = v;
    out[2] = w;
}
} // namespace lightprobes

LightProbeSet* GetLightProbeSet() { return lightprobes::g_LightProbeSet; }
void SetLightProbeSet(LightProbeSet* set) { lightprobes::g_LightProbeSet = set; }

// Stores the inverse column by column, ready to turn an offset from the fourth probe into the
// first three weights. The four indices must be valid; they are not checked here.
void ComputeInnerCellTerms(const LightProbeSet& set, LightProbeCell& cell)
{
    const Vector3f& p3 = set.positions[cell.indices[3]];
    const Vector3f c0 = set.positions[cell.indices[0]] - p3;
    const Vector3f c1 = set.positions[cell.indices[1]] - p3;
    const Vector3f c2 = set.positions[cell.indices[2]] - p3;
    // Inverse of the matrix with columns c0 c1 c2 (rows: the cross products over the determinant).
    const Vector3f r0 = Cross(c1, c2), r1 = Cross(c2, c0), r2 = Cross(c0, c1);
    const float determinant = Dot(c0, r0);
    // Flat tetrahedra get all-zero terms instead of a division by zero; GetCellWeights then yields
    // 0, 0, 0, 1.
    const float inv = std::fabs(determinant) > 1e-12f ? 1.0f / determinant : 0.0f;
    for (int column = 0; column < 3; ++column)
    {
        cell.terms[column * 3 + 0] = r0[column] * inv;
        cell.terms[column * 3 + 1] = r1[column] * inv;
        cell.terms[column * 3 + 2] = r2[column] * inv;
    }
    cell.terms[9] = cell.terms[10] = cell.terms[11] = 0.0f;
}

// Expands the plane equation into powers of t, leaving p open: terms 0-2, 3-5 and 6-8 are dotted
// with p, and 9-11 added, to give the t^2, t and constant coefficients. The t^3 coefficient does
// not depend on p, so it can be divided out in advance.
void ComputeOuterCellTerms(const LightProbeSet& set, LightProbeCell& cell)
{
    // (B(t) - A(t)) x (C(t) - A(t)) . (p - A(t)) = 0 with X(t) = P + t R.
    const Vector3f P0 = set.positions[cell.indices[0]], R0 = set.hullRays[cell.indices[0]];
    const Vector3f e1 = set.positions[cell.indices[1]] - P0, f1 = set.hullRays[cell.indices[1]] - R0;
    const Vector3f e2 = set.positions[cell.indices[2]] - P0, f2 = set.hullRays[cell.indices[2]] - R0;
    const Vector3f N0 = Cross(e1, e2);
    const Vector3f N1 = Cross(e1, f2) + Cross(f1, e2);
    const Vector3f N2 = Cross(f1, f2);
    const float c3 = -Dot(N2, R0);
    const Vector3f vectors[3] = {N2, N1, N0};
    const float constants[3] = {-Dot(N2, P0) - Dot(N1, R0), -Dot(N1, P0) - Dot(N0, R0), -Dot(N0, P0)};
    const bool cubic = std::fabs(c3) > 1e-6f;
    const float scale = cubic ? 1.0f / c3 : 1.0f;
    for (int k = 0; k < 3; ++k)
    {
        for (int i = 0; i < 3; ++i)
            cell.terms[k * 3 + i] = vectors[k][i] * scale;
        cell.terms[9 + k] = constants[k] * scale;
    }
    // Records which solver GetCellWeights must use: -1 for the monic cubic, -2 when the cubic term
    // vanished and the terms were left unscaled.
    cell.indices[3] = cubic ? -1 : -2;
}

void GetCellWeights(const LightProbeSet& set, const Vector3f& p, int cellIndex, float outWeights[4], float& outT)
{
    using namespace lightprobes;
    outT = 0.0f;
    const LightProbeCell& cell = set.cells[cellIndex];
    if (cell.indices[3] >= 0)
    {
        if (!ProbesValid(set, cell, 4))
        {
            outWeights[0] = outWeights[1] = outWeights[2] = 0.0f;
            outWeights[3] = -1.0f;
            return;
        }
        // With edges of length 2 along the axes, an offset of (3, 0, 0) gives weights 1.5, 0, 0
        // and -0.5; the negative one sends the search across face 3.
        const Vector3f v = p - set.positions[cell.indices[3]];
        const float* m = cell.terms;
        outWeights[0] = m[0] * v.x + m[3] * v.y + m[6] * v.z;
        outWeights[1] = m[1] * v.x + m[4] * v.y + m[7] * v.z;
        outWeights[2] = m[2] * v.x + m[5] * v.y + m[8] * v.z;
        outWeights[3] = 1.0f - outWeights[0] - outWeights[1] - outWeights[2];
        return;
    }
    const Vector3f P0 = ProbesValid(set, cell, 3) ? set.positions[cell.indices[0]] : Vector3f();
    // The validity test must come first, since it keeps the position reads in range. The sign test
    // relies on the triangle's winding making its normal point out of the hull.
    if (!ProbesValid(set, cell, 3) ||
        Dot(Cross(set.positions[cell.indices[1]] - P0, set.positions[cell.indices[2]] - P0), p - P0) < 0.0f)
    {
        // Inside the hull: move on.
        outWeights[0] = outWeights[1] = outWeights[2] = 0.0f;
        // A lone negative fourth weight makes FindLightProbeCell step to neighbors[3].
        outWeights[3] = -1.0f;
        return;
    }
    double coefficient[3];
    for (int k = 0; k < 3; ++k)
        coefficient[k] = double(cell.terms[k * 3]) * p.x + double(cell.terms[k * 3 + 1]) * p.y +
                         double(cell.terms[k * 3 + 2]) * p.z + double(cell.terms[9 + k]);
    // The solution t is how far along the rays the triangle must move for its plane to pass
    // through p.
    const double t = cell.indices[3] == -1 ? SolveMonicCubic(coefficient[0], coefficient[1], coefficient[2])
                                           : SolveQuadratic(coefficient[0], coefficient[1], coefficient[2]);
    outT = float(t);
    Vector3f corners[3];
    for (int k = 0; k < 3; ++k)
        corners[k] = set.positions[cell.indices[k]] + set.hullRays[cell.indices[k]] * outT;
    Barycentric(corners[0], corners[1], corners[2], p, outWeights);
    outWeights[3] = 0.0f;
}

void FindLightProbeCell(const LightProbeSet& set, const Vector3f& p, int& cellIndex, float outWeights[4], float& outT,
                        int& outSteps)
{
    const int count = set.GetCellCount();
    int current = lightprobes::InRange(cellIndex, count) ? cellIndex : 0;
    int previous = -1, beforePrevious = -1;
    int steps = 0;
    outT = 0.0f;
    outWeights[0] = outWeights[1] = outWeights[2] = outWeights[3] = 0.0f;
    // The step limit ends the walk even if the neighbour links form a longer loop.
    while (steps < count)
    {
        ++steps;
        GetCellWeights(set, p, current, outWeights, outT);
        if (outWeights[0] >= 0.0f && outWeights[1] >= 0.0f && outWeights[2] >= 0.0f && outWeights[3] >= 0.0f)
            break;
        // Tested after the weights are computed, so on this exit they belong to the current cell,
        // though at least one is not >= 0.
        if (current == beforePrevious)
            break; // bouncing between two cells
        // Crosses the face opposite the most negative weight: 0.6, -0.3, 0.9, -0.2 picks face 1.
        // On a tie the later index wins.
        int face = 3;
        if (outWeights[0] < outWeights[1] && outWeights[0] < outWeights[2] && outWeights[0] < outWeights[3])
            face = 0;
        else if (outWeights[1] < outWeights[2] && outWeights[1] < outWeights[3])
            face = 1;
        else if (outWeights[2] < outWeights[3])
            face = 2;
        const int next = set.cells[current].neighbors[face];
        beforePrevious = previous;
        previous = current;
        if (!lightprobes::InRange(next, count))
        {
            // Left the cells: no cell holds p.
            current = -1;
            break;
        }
        current = next;
    }
    cellIndex = current;
    outSteps = steps;
}

void InterpolateLightProbes(const LightProbeSet& set, const Vector3f& p, int* rendererCell,
                            float outCoefficients[kLightProbeCoefficientCount], int& cellIndex, float outWeights[4],
                            int& outSteps)
{
    for (int i = 0; i < kLightProbeCoefficientCount; ++i)
        outCoefficients[i] = 0.0f;
    outSteps = 0;
    const int count = set.GetCellCount();
    if (count == 0)
    {
        cellIndex = -1;
        outWeights[0] = outWeights[1] = outWeights[2] = outWeights[3] = 0.0f;
        return;
    }
    // The caller's own index takes precedence over the renderer's remembered one; if neither is in
    // range, the search starts at cell 0.
    if (!lightprobes::InRange(cellIndex, count) && rendererCell)
        cellIndex = *rendererCell;
    float t = 0.0f;
    FindLightProbeCell(set, p, cellIndex, outWeights, t, outSteps);
    // Without a cell the coefficients stay zero, and the renderer keeps its earlier cell as the
    // next starting point.
    if (!lightprobes::InRange(cellIndex, count))
        return;
    if (rendererCell)
        *rendererCell = cellIndex;
    const LightProbeCell& cell = set.cells[cellIndex];
    const int vertices = cell.indices[3] >= 0 ? 4 : 3;
    const int probes = int(set.coefficients.size()) / kLightProbeCoefficientCount;
    for (int k = 0; k < vertices; ++k)
    {
        const int probe = cell.indices[k];
        // A probe without a full block of coefficients adds nothing, and the other weights are not
        // rescaled to make up for it.
        if (!lightprobes::InRange(probe, probes))
            continue;
        const float* source = set.coefficients.data() + size_t(probe) * kLightProbeCoefficientCount;
        for (int i = 0; i < kLightProbeCoefficientCount; ++i)
            outCoefficients[i] += outWeights[k] * source[i];
    }
}
