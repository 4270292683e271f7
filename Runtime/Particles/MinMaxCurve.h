#pragma once
// The value type of every numeric particle property: a constant, a curve, or a
// random blend between two curves or two constants, times a multiplier. Curves
// of at most three keys spanning 0..1 also get a two-segment polynomial form
// (the fast path of the per-particle loops); PolynomialCurve is the general
// polynomial form (up to 8 segments) that modules build on the stack.
#include <utility>
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Misc/BaseTypes.h"

enum MinMaxCurveState
{
    kMinMaxCurveConstant = 0,
    kMinMaxCurveCurve = 1,
    kMinMaxCurveRandomBetweenCurves = 2,
    kMinMaxCurveRandomBetweenConstants = 3,
};

// Two cubic segments split at splitTime; segment 1 runs in local time t - splitTime.
struct OptimizedPolynomialCurve
{
    bool BuildOptimizedCurve(const AnimationCurve& curve, float scale);
    // Inline: the per-particle loops call it. Exactly at splitTime segment 0 holds.
    float Evaluate(float t) const
    {
        const float* s = segments[0];
        if (t > splitTime)
        {
            s = segments[1];
            t -= splitTime;
        }
        return s[3] + t * (s[2] + t * (s[1] + t * s[0]));
    }
    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
    // Over normalised time 0..1, from (0, 0).
    std::pair<float, float> FindMinMaxIntegrated() const;
    std::pair<float, float> FindMinMaxDoubleIntegrated() const;

    float segments[2][4] = {}; // each: coefficients of t^3, t^2, t, 1
    float splitTime = 1.0f;
    float integralAtSplit = 0.0f;
};

bool CanBuildOptimizedCurve(const AnimationCurve& curve);

// Up to 8 cubic segments, each in its local time.
struct PolynomialCurve
{
    static constexpr int kMaxSegments = 8;

    void BuildCurve(const AnimationCurve& curve, float scale);
    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
    std::pair<float, float> FindMinMaxIntegrated() const;
    std::pair<float, float> FindMinMaxDoubleIntegrated() const;

    float segments[kMaxSegments][4] = {};
    float integrationCache[kMaxSegments] = {};
    float doubleIntegrationCache[kMaxSegments] = {};
    float segmentEndTimes[kMaxSegments] = {};
    int segmentCount = 1;
};

bool IsValidPolynomialCurve(const AnimationCurve& curve);

// The real roots of a x^3 + b x^2 + c x + d (double precision); returns how many (0 to 3).
int SolveCubic(double a, double b, double c, double d, double roots[3]);

// The max/min pair at the start of a MinMaxCurve, copied out by modules that integrate it.
struct MinMaxOptimizedPolyCurves
{
    void Integrate();
    void DoubleIntegrate();
    // (smaller of the minima, larger of the maxima).
    std::pair<float, float> FindMinMaxIntegrated() const;
    std::pair<float, float> FindMinMaxDoubleIntegrated() const;

    OptimizedPolynomialCurve max;
    OptimizedPolynomialCurve min;
};

class MinMaxCurve;

// The general pair, built on the stack when a MinMaxCurve has no optimized form.
struct MinMaxPolyCurves
{
    void BuildCurves(const MinMaxCurve& curve);
    void Integrate();
    void DoubleIntegrate();
    std::pair<float, float> FindMinMaxIntegrated() const;
    std::pair<float, float> FindMinMaxDoubleIntegrated() const;

    PolynomialCurve max;
    PolynomialCurve min;
};

class MinMaxCurve
{
public:
    static const char* GetTypeString() { return "MinMaxCurve"; }

    MinMaxCurve();

    // time: normalised; random: the weight of the max side, 0..1.
    float Evaluate(float time, float random) const;
    // Rebuilds both polynomials with the scalar folded in; whether both fit.
    bool BuildCurves();
    std::pair<float, float> FindMinMax() const;
    std::pair<float, float> FindMinMaxIntegrated() const;
    std::pair<float, float> FindMinMaxDoubleIntegrated() const;
    bool FitsPolynomialCurves() const;

    float GetScalar() const { return scalar; }
    // Stores the scalar and rebuilds the polynomials; isOptimizedCurve stays as it was.
    void SetScalar(float value);
    int GetMode() const { return minMaxState; }

    // Bad stored data reads as the field's default, silently: a non-finite
    // scalar becomes defaultScalar, bad curves as in RepairCurves. Rebuilds the
    // fast form. The modules call it from theirs with the field's default.
    void CheckConsistency(float defaultScalar = 1.0f);
    // A curve with a non-finite key (a +infinity slope steps a segment and is
    // kept) or decreasing key times becomes the default curve. Every read does it.
    void RepairCurves();

    // "scalar", "maxCurve", "minCurve", "minMaxState", alignment to 4; a read repairs the curves and rebuilds the fast form.
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    MinMaxOptimizedPolyCurves polyCurves; // run-time only
    float scalar = 1.0f;
    SInt16 minMaxState = kMinMaxCurveConstant;
    bool isOptimizedCurve = false; // run-time only
    AnimationCurve maxCurve;
    AnimationCurve minCurve;
};

template<class TransferFunction>
void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar, "scalar");
    transfer.Transfer(maxCurve, "maxCurve");
    transfer.Transfer(minCurve, "minCurve");
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        RepairCurves();
        isOptimizedCurve = BuildCurves();
    }
}
