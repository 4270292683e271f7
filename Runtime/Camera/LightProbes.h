#pragma once
// Light probe interpolation: baked lighting as nine RGB spherical-harmonics
// coefficients per probe, blended over the tetrahedron (inner cell) or the
// extruded hull triangle (outer cell) that holds a position. The cells are
// found by walking neighbours from the renderer's last cell. The probe set is
// no class of its own: whoever builds one installs it (SetLightProbeSet).
// Main thread only.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

constexpr int kLightProbeCoefficientCount = 27; // nine coefficients as red, green, blue

// An inner cell: four probes, terms[0..8] the column-major 3x3 matrix from
// (p - probe 3) to the first three weights. An outer cell: the fourth index is
// negative (-1 a cubic, other values a quadratic) and the terms give the
// extrusion polynomial's coefficients as functions of p: coefficient k (of t^2,
// t^1, t^0) = terms[3k..3k+2] . p + terms[9+k]; a cubic is monic.
struct LightProbeCell
{
    SInt32 indices[4];
    SInt32 neighbors[4]; // neighbour k lies across the face opposite vertex k; -1 none
    float terms[12];
};

struct LightProbeSet
{
    dynamic_array<Vector3f> positions;
    dynamic_array<float> coefficients; // kLightProbeCoefficientCount per probe
    dynamic_array<Vector3f> hullRays;  // per probe: the outward extrusion direction
    dynamic_array<LightProbeCell> cells;

    int GetCellCount() const { return int(cells.size()); }
};

// The installed set, or null (nothing is interpolated).
LightProbeSet* GetLightProbeSet();
void SetLightProbeSet(LightProbeSet* set);

// Builders of cell terms (the tools that make probe sets, and tests).
void ComputeInnerCellTerms(const LightProbeSet& set, LightProbeCell& cell);
void ComputeOuterCellTerms(const LightProbeSet& set, LightProbeCell& cell);

// Weights of p in the cell; for an outer cell also the extrusion parameter.
void GetCellWeights(const LightProbeSet& set, const Vector3f& p, int cell, float outWeights[4], float& outT);
// Walks from cellIndex (0 when out of range) to the cell holding p; cellIndex
// becomes the last cell visited, -1 when the walk left the cells. steps
// counts the cells whose weights were computed.
void FindLightProbeCell(const LightProbeSet& set, const Vector3f& p, int& cellIndex, float outWeights[4], float& outT,
                        int& outSteps);
// The blended coefficients at p (zeros when no cell holds it). A cell index
// out of range starts from rendererCell when given; rendererCell receives
// the cell found.
void InterpolateLightProbes(const LightProbeSet& set, const Vector3f& p, int* rendererCell,
                            float outCoefficients[kLightProbeCoefficientCount], int& cellIndex, float outWeights[4],
                            int& outSteps);
