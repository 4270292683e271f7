/*
 * Turns keyframe curves and their scalar into cubic segments that can be integrated once or twice
 * over time and searched for their value ranges. CheckConsistency repairs the scalar and keys,
 * then tries the compact two-segment form and records the outcome in isOptimizedCurve. Without
 * that form, evaluation falls back to the keyframe curves, and the integrated ranges to a freshly
 * built PolynomialCurve pair. Integrate and DoubleIntegrate overwrite the coefficients in place,
 * so a built curve takes one of them, once, and only the matching evaluator is then meaningful.
 * The scalar is multiplied into the coefficients, so a change of scalar or keys calls for a
 * rebuild.
 */
#include "Runtime/Particles/MinMaxCurve.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
typedef AnimationCurve::Cache SegmentCache;

// Coefficients of t^3, t^2, t, 1 of the segment between keys lhs and rhs,
// exactly as the curve's own evaluation cache holds them.
void SegmentCoefficients(const AnimationCurve& curve, int lhs, int rhs, float out[4])
{
    SegmentCache cache;
    curve.CalculateCacheData(cache, lhs, rhs, 0.0f);
    for (int i = 0; i < 4; ++i)
        out[i] = cache.coeff[i];
}

void SetConstant(float out[4], float value)
{
    // Slot 3 is the term without t, so a constant needs only that one and the three higher powers
    // stay zero.
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = value;
}

void AddToRange(std::pair<float, float>& range, float value)
{
    range.first = std::min(range.first, value);
    range.second = std::max(range.second, value);
}

std::pair<float, float> MergeRanges(const std::pair<float, float>& a, const std::pair<float, float>& b)
{
    return {std::min(a.first, b.first), std::max(a.second, b.second)};
}

// c0 + x (c1 + x (c2 + x c3)) with the slots holding c3, c2, c1, c0.
float EvaluateCubic(const float s[4], float x)
{
    return s[3] + x * (s[2] + x * (s[1] + x * s[0]));
}

// x (k1 + x (k2 + x (k3 + x k4))) with the slots holding k4..k1.
float EvaluateIntegratedSegment(const float s[4], float x)
{
    return x * (s[3] + x * (s[2] + x * (s[1] + x * s[0])));
}

// x^2 (k1 + x (k2 + x (k3 + x k4))).
float EvaluateDoubleIntegratedSegment(const float s[4], float x)
{
    return x * x * (s[3] + x * (s[2] + x * (s[1] + x * s[0])));
}

// The integral of a not yet integrated segment over [0, length].
float SegmentIntegral(const float s[4], float length)
{
    // Works on the plain coefficients, so it must run before IntegrateSegment or
    // DoubleIntegrateSegment changes them. A ramp with s[2] = 3 and the rest zero gives 2 * (2 *
    // 1.5) = 6 over a length of 2.
    return length * (s[3] + length * (s[2] / 2.0f + length * (s[1] / 3.0f + s[0] / 4.0f * length)));
}

void IntegrateSegment(float s[4])
{
    // Divides each coefficient by its new power; the power itself is raised by the extra factor x
    // in EvaluateIntegratedSegment. s[3] stays as it is, since a constant c integrates to c * x.
    s[0] *= 0.25f;
    s[1] *= 1.0f / 3.0f;
    s[2] *= 0.5f;
}

void DoubleIntegrateSegment(float s[4])
{
    // Integrating x^n twice divides by (n + 1)(n + 2): 4 * 5 for the cubic term down to 1 * 2 for
    // the constant. The missing x^2 is supplied by EvaluateDoubleIntegratedSegment.
    s[0] /= 20.0f;
    s[1] /= 12.0f;
    s[2] /= 6.0f;
    s[3] /= 2.0f;
}

// Adds the extrema of an integrated segment over [start, end) and its value at end.
template<class Evaluator>
void AddIntegratedSegmentRange(std::pair<float, float>& range, const float s[4], float start, float end, const Evaluator& evaluate)
{
    double roots[3];
    // The derivative of the integral is the curve before integration, so these roots are the times
    // where that curve crosses zero. They count from the segment's own start, hence the shift by
    // start below.
    int count = SolveCubic(4.0 * s[0], 3.0 * s[1], 2.0 * s[2], s[3], roots);
    for (int i = 0; i < count; ++i)
    {
        double at = start + roots[i];
        if (start <= at && at < end)
            AddToRange(range, evaluate(static_cast<float>(at)));
    }
    // The end is added whether or not a root lies there. The start needs no such step, because it
    // is the end of the previous segment, or time 0, whose value 0 the callers put in the range
    // first.
    AddToRange(range, evaluate(end));
}

// Estimates the range from twenty samples, 0.05 apart, instead of solving for the extrema. The
// range begins at zero because the double integral is zero at time 0.
template<class Evaluator>
std::pair<float, float> SampleDoubleIntegrated(const Evaluator& evaluate)
{
    std::pair<float, float> range(0.0f, 0.0f);
    float t = 0.0f;
    for (int i = 0; i < 20; ++i)
    {
        t += 0.05f;
        AddToRange(range, evaluate(t));
    }
    return range;
}

// Value range of one keyframe curve: the keys and the extrema inside each segment.
void AddCurveRange(std::pair<float, float>& range, const AnimationCurve& curve)
{
    int n = curve.GetKeyCount();
    if (n == 0)
        return;
    // The first key is added here and each later one as the end of its segment, so a curve with a
    // single key still yields a range.
    AddToRange(range, curve.GetKey(0).value);
    for (int i = 0; i + 1 < n; ++i)
    {
        float c[4];
        SegmentCoefficients(curve, i, i + 1, c);
        float t0 = curve.GetKey(i).time, t1 = curve.GetKey(i + 1).time;
        // Roots of the derivative 3 c3 x^2 + 2 c2 x + c1.
        float a = 3.0f * c[0], b = 2.0f * c[1], d = c[2];
        float roots[2];
        int count = 0;
        // With almost no cubic term the derivative is a straight line with at most one root, and
        // dividing by 2a would blow up. If b is tiny too, the segment is close to a straight line
        // and its ends suffice.
        if (std::fabs(a) < 0.00001f)
        {
            if (std::fabs(b) > 0.00001f)
                roots[count++] = -d / b;
        }
        else
        {
            float disc = b * b - 4.0f * a * d;
            if (disc >= 0.0f)
            {
                float root = std::sqrt(disc);
                roots[count++] = (root - b) / (2.0f * a);
                roots[count++] = (-root - b) / (2.0f * a);
            }
        }
        for (int r = 0; r < count; ++r)
        {
            // Roots are measured from key i, so only those from 0 up to the segment's length
            // count; the others belong to the polynomial outside the segment.
            if (roots[r] >= 0.0f && t0 + roots[r] < t1)
                AddToRange(range, EvaluateCubic(c, roots[r]));
        }
        AddToRange(range, EvaluateCubic(c, t1 - t0));
    }
}

bool UsesMinCurve(int mode)
{
    return mode == kMinMaxCurveRandomBetweenCurves || mode == kMinMaxCurveRandomBetweenConstants;
}

float FirstKeyValue(const AnimationCurve& curve)
{
    // In the random-between-constants mode each constant is kept as the value of its curve's first
    // key. An empty curve counts as 0.
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

// Finite times and values, slopes finite or +infinity (a stepped segment),
// times never decreasing.
bool IsUsableCurve(const AnimationCurve& curve)
{
    int n = curve.GetKeyCount();
    for (int i = 0; i < n; ++i)
    {
        const Keyframe& key = curve.GetKey(i);
        if (!std::isfinite(key.time) || !std::isfinite(key.value))
            return false;
        for (float slope : {key.inSlope, key.outSlope})
        {
            // NaN and minus infinity both fail this test; only plus infinity is let through among
            // the non-finite slopes.
            if (!std::isfinite(slope) && slope != std::numeric_limits<float>::infinity())
                return false;
        }
        if (i > 0 && key.time < curve.GetKey(i - 1).time)
            return false;
    }
    return true;
}

void SetTwoKeyCurve(AnimationCurve& curve, float value)
{
    // Keys at exactly 0 and 1 meet the test in CanBuildOptimizedCurve, so a curve reset here can
    // always take the compact form. The keys are pushed straight into m_Curve, so the evaluation
    // cache has to be dropped by hand.
    curve = AnimationCurve();
    curve.m_Curve.push_back(Keyframe(0.0f, value));
    curve.m_Curve.push_back(Keyframe(1.0f, value));
    curve.InvalidateCache();
}
} // namespace

// ---------------------------------------------------------------------------
// OptimizedPolynomialCurve

bool CanBuildOptimizedCurve(const AnimationCurve& curve)
{
    int n = curve.GetKeyCount();
    // There are two segments, so three keys are the limit. A curve with no key or one key is
    // constant and its key time is irrelevant; with two or three, the outer keys must sit at 0 and
    // 1 to within 0.0001.
    if (n > 3)
        return false;
    if (n <= 1)
        return true;
    return std::fabs(curve.GetKey(0).time) < 0.0001f && std::fabs(curve.GetKey(n - 1).time - 1.0f) < 0.0001f;
}

bool OptimizedPolynomialCurve::BuildOptimizedCurve(const AnimationCurve& curve, float scale)
{
    // A refusal comes before any field is written, so the segments keep what they held before.
    if (!CanBuildOptimizedCurve(curve))
        return false;

    for (float(&segment)[4] : segments)
        SetConstant(segment, 0.0f);
    splitTime = 1.0f;
    integralAtSplit = 0.0f;

    int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    if (n == 1)
    {
        SetConstant(segments[0], scale * curve.GetKey(0).value);
        SetConstant(segments[1], scale * curve.GetKey(0).value);
        return true;
    }

    SegmentCoefficients(curve, 0, 1, segments[0]);
    if (n == 3)
    {
        SegmentCoefficients(curve, 1, 2, segments[1]);
        // The second segment's polynomial counts time from the middle key, which is why the
        // evaluators subtract splitTime before using it.
        splitTime = curve.GetKey(1).time;
    }
    else
        std::copy(segments[0], segments[0] + 4, segments[1]);

    for (float(&segment)[4] : segments)
        for (float& c : segment)
            c *= scale;
    return true;
}

void OptimizedPolynomialCurve::Integrate()
{
    for (float(&segment)[4] : segments)
        IntegrateSegment(segment);
}

void OptimizedPolynomialCurve::DoubleIntegrate()
{
    // Must come first: SegmentIntegral needs the coefficients that the loop below divides.
    integralAtSplit = SegmentIntegral(segments[0], splitTime);
    for (float(&segment)[4] : segments)
        DoubleIntegrateSegment(segment);
}

float OptimizedPolynomialCurve::EvaluateIntegrated(float t) const
{
    // Time is split into the part spent in each segment. For a constant 2 with splitTime 0.5 and t
    // = 0.75, v = 0.5 and u = 0.25 give 1 + 0.5 = 1.5. Before the split u is 0 and the second term
    // vanishes.
    float v = std::min(t, splitTime);
    float u = std::max(t - splitTime, 0.0f);
    return EvaluateIntegratedSegment(segments[0], v) + EvaluateIntegratedSegment(segments[1], u);
}

float OptimizedPolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    float v = std::min(t, splitTime);
    float u = std::max(t - splitTime, 0.0f);
    // The last term carries on the single integral reached at the split, which keeps adding up for
    // the time u. For a constant 2 split at 0.5, t = 1 gives 0.25 + 0.25 + 0.5 * 1 = 1.
    return EvaluateDoubleIntegratedSegment(segments[0], v) + EvaluateDoubleIntegratedSegment(segments[1], u) + u * integralAtSplit;
}

std::pair<float, float> OptimizedPolynomialCurve::FindMinMaxIntegrated() const
{
    std::pair<float, float> range(0.0f, 0.0f);
    auto evaluate = [this](float t) { return EvaluateIntegrated(t); };
    AddIntegratedSegmentRange(range, segments[0], 0.0f, splitTime, evaluate);
    AddIntegratedSegmentRange(range, segments[1], splitTime, 1.0f, evaluate);
    return range;
}

std::pair<float, float> OptimizedPolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    return SampleDoubleIntegrated([this](float t) { return EvaluateDoubleIntegrated(t); });
}

// ---------------------------------------------------------------------------
// PolynomialCurve

bool IsValidPolynomialCurve(const AnimationCurve& curve)
{
    int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    // Each gap between keys takes a segment, plus a flat one when the first key is not at 0 and
    // another when the last is not at 1. Keys at 0.2, 0.5 and 0.8 need 2 + 1 + 1 = 4.
    int needed = (n - 1) + (curve.GetKey(0).time != 0.0f ? 1 : 0) + (curve.GetKey(n - 1).time != 1.0f ? 1 : 0);
    return needed <= PolynomialCurve::kMaxSegments;
}

void PolynomialCurve::BuildCurve(const AnimationCurve& curve, float scale)
{
    for (float(&segment)[4] : segments)
        SetConstant(segment, 0.0f);
    for (int i = 0; i < kMaxSegments; ++i)
    {
        integrationCache[i] = 0.0f;
        doubleIntegrationCache[i] = 0.0f;
        segmentEndTimes[i] = 0.0f;
    }
    // Starts as one zero segment covering the whole range, which is the complete result for an
    // empty curve.
    segmentCount = 1;
    segmentEndTimes[0] = 1.01f;

    int n = curve.GetKeyCount();
    if (n == 0)
        return;
    if (n == 1)
    {
        SetConstant(segments[0], scale * curve.GetKey(0).value);
        return;
    }

    // A curve needing more than the eight segments is cut off there; callers
    // check IsValidPolynomialCurve first.
    int count = 0;
    const Keyframe& first = curve.GetKey(0);
    const Keyframe& last = curve.GetKey(n - 1);
    // Holds the first value from time 0 up to the first key. Keys at 0.2 and 0.6 thus make three
    // segments: flat to 0.2, the cubic to 0.6, and the last value held to the end.
    if (first.time != 0.0f)
    {
        SetConstant(segments[count], first.value);
        segmentEndTimes[count++] = first.time;
    }
    for (int i = 0; i + 1 < n && count < kMaxSegments; ++i)
    {
        SegmentCoefficients(curve, i, i + 1, segments[count]);
        segmentEndTimes[count++] = curve.GetKey(i + 1).time;
    }
    if (last.time != 1.0f && count < kMaxSegments)
    {
        SetConstant(segments[count], last.value);
        segmentEndTimes[count++] = 1.0f;
    }

    segmentCount = count;
    // Time 1.0 always falls inside the curve.
    segmentEndTimes[count - 1] = 1.01f;
    for (int i = 0; i < count; ++i)
        for (float& c : segments[i])
            c *= scale;
}

namespace
{
float SegmentStart(const PolynomialCurve& curve, int i)
{
    return i == 0 ? 0.0f : curve.segmentEndTimes[i - 1];
}

// The first segment ending at or after t; the last one past the end.
int FindPolynomialSegment(const PolynomialCurve& curve, float t)
{
    // Bounds the count to the array size, so the index returned is valid whatever segmentCount
    // holds.
    int count = std::clamp(curve.segmentCount, 1, PolynomialCurve::kMaxSegments);
    for (int i = 0; i < count; ++i)
        if (curve.segmentEndTimes[i] >= t)
            return i;
    return count - 1;
}

void FillIntegrationCache(PolynomialCurve& curve)
{
    // Entry i becomes the integral of all segments before i, so the coefficients must not be
    // integrated yet. If the first segment is a constant 2 ending at 0.2, entry 1 is 0.4. The last
    // segment's length is not used, so its end time of 1.01 adds nothing.
    curve.integrationCache[0] = 0.0f;
    for (int i = 1; i < curve.segmentCount; ++i)
    {
        float length = curve.segmentEndTimes[i - 1] - SegmentStart(curve, i - 1);
        curve.integrationCache[i] = curve.integrationCache[i - 1] + SegmentIntegral(curve.segments[i - 1], length);
    }
}
} // namespace

void PolynomialCurve::Integrate()
{
    segmentCount = std::clamp(segmentCount, 1, kMaxSegments);
    FillIntegrationCache(*this);
    for (int i = 0; i < segmentCount; ++i)
        IntegrateSegment(segments[i]);
}

void PolynomialCurve::DoubleIntegrate()
{
    segmentCount = std::clamp(segmentCount, 1, kMaxSegments);
    // Has to precede DoubleIntegrateSegment, while the loop after it relies on the coefficients
    // already being divided.
    FillIntegrationCache(*this);
    for (int i = 0; i < segmentCount; ++i)
        DoubleIntegrateSegment(segments[i]);
    doubleIntegrationCache[0] = 0.0f;
    for (int i = 1; i < segmentCount; ++i)
    {
        float length = std::max(segmentEndTimes[i - 1] - SegmentStart(*this, i - 1), 0.0f);
        const float* s = segments[i - 1];
        // Adds three parts: the double integral so far, the earlier single integral carried across
        // this segment's length, and the segment's own double integral.
        doubleIntegrationCache[i] = doubleIntegrationCache[i - 1] + length * integrationCache[i - 1] +
            length * length * (s[3] + length * (s[2] + length * (s[1] + length * s[0])));
    }
}

float PolynomialCurve::EvaluateIntegrated(float t) const
{
    int i = FindPolynomialSegment(*this, t);
    float x = t - SegmentStart(*this, i);
    return integrationCache[i] + EvaluateIntegratedSegment(segments[i], x);
}

float PolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    int i = FindPolynomialSegment(*this, t);
    float x = t - SegmentStart(*this, i);
    return doubleIntegrationCache[i] + x * integrationCache[i] + EvaluateDoubleIntegratedSegment(segments[i], x);
}

std::pair<float, float> PolynomialCurve::FindMinMaxIntegrated() const
{
    std::pair<float, float> range(0.0f, 0.0f);
    auto evaluate = [this](float t) { return EvaluateIntegrated(t); };
    int count = std::clamp(segmentCount, 1, kMaxSegments);
    for (int i = 0; i < count; ++i)
        AddIntegratedSegmentRange(range, segments[i], SegmentStart(*this, i), segmentEndTimes[i], evaluate);
    return range;
}

std::pair<float, float> PolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    return SampleDoubleIntegrated([this](float t) { return EvaluateDoubleIntegrated(t); });
}

// ---------------------------------------------------------------------------
// SolveCubic

namespace
{
int SolveQuadratic(double b, double c, double d, double* roots)
{
    // Solves b x^2 + c x + d. Without a usable b it becomes linear, and with c tiny as well it
    // reports no root, even if every x would do.
    if (std::fabs(b) < 0.00001)
    {
        if (std::fabs(c) > 0.00001)
        {
            roots[0] = -d / c;
            return 1;
        }
        return 0;
    }
    double disc = c * c - 4.0 * b * d;
    if (disc < 0.0)
        return 0;
    double root = std::sqrt(disc);
    roots[0] = (root - c) / (2.0 * b);
    roots[1] = (-root - c) / (2.0 * b);
    return 2;
}

// One real root of a monic cubic x^3 + b x^2 + c x + d (Cardano).
double CubicRealRoot(double b, double c, double d)
{
    // Substituting x = y - shift removes the square term and leaves y^3 + p y + q, whose
    // discriminant then selects the form to use.
    double shift = b / 3.0;
    double p = c - b * shift;
    double q = 2.0 * shift * shift * shift - shift * c + d;
    double disc = q * q / 4.0 + p * p * p / 27.0;
    if (disc >= 0.0)
    {
        double root = std::sqrt(disc);
        return std::cbrt(-q / 2.0 + root) + std::cbrt(-q / 2.0 - root) - shift;
    }
    // Three real roots (p < 0 here): the trigonometric form.
    double m = 2.0 * std::sqrt(-p / 3.0);
    // Rounding can push the ratio slightly past 1 or -1, where acos would return NaN.
    double angle = std::acos(std::clamp(3.0 * q / (p * m), -1.0, 1.0)) / 3.0;
    return m * std::cos(angle) - shift;
}
} // namespace

int SolveCubic(double a, double b, double c, double d, double roots[3])
{
    // Dividing by a tiny leading coefficient would spoil the root, so the equation is treated as a
    // quadratic.
    if (std::fabs(a) < 0.0001)
        return SolveQuadratic(b, c, d, roots);

    double root = CubicRealRoot(b / a, c / a, d / a);
    roots[0] = root;
    // a x^3 + b x^2 + c x + d = (x - root)(a x^2 + qb x + qc)
    double qb = b + a * root;
    // Dividing out the first root leaves a quadratic for the others. For x^3 - 6x^2 + 11x - 6 the
    // first root is 3, so qb = -3 and qc = 2, which gives 2 and 1. A repeated root may be listed
    // twice.
    double qc = c + root * qb;
    return 1 + SolveQuadratic(a, qb, qc, roots + 1);
}

// ---------------------------------------------------------------------------
// The pairs

void MinMaxOptimizedPolyCurves::Integrate()
{
    max.Integrate();
    min.Integrate();
}

void MinMaxOptimizedPolyCurves::DoubleIntegrate()
{
    max.DoubleIntegrate();
    min.DoubleIntegrate();
}

std::pair<float, float> MinMaxOptimizedPolyCurves::FindMinMaxIntegrated() const
{
    // A blend of the two curves with a weight from 0 to 1 has an integral between theirs, so the
    // merged range covers it.
    return MergeRanges(max.FindMinMaxIntegrated(), min.FindMinMaxIntegrated());
}

std::pair<float, float> MinMaxOptimizedPolyCurves::FindMinMaxDoubleIntegrated() const
{
    return MergeRanges(max.FindMinMaxDoubleIntegrated(), min.FindMinMaxDoubleIntegrated());
}

void MinMaxPolyCurves::BuildCurves(const MinMaxCurve& curve)
{
    max.BuildCurve(curve.maxCurve, curve.scalar);
    // In modes without a minimum curve both sides are built from maxCurve, so unused minCurve keys
    // cannot widen the range.
    min.BuildCurve(UsesMinCurve(curve.minMaxState) ? curve.minCurve : curve.maxCurve, curve.scalar);
}

void MinMaxPolyCurves::Integrate()
{
    max.Integrate();
    min.Integrate();
}

void MinMaxPolyCurves::DoubleIntegrate()
{
    max.DoubleIntegrate();
    min.DoubleIntegrate();
}

std::pair<float, float> MinMaxPolyCurves::FindMinMaxIntegrated() const
{
    return MergeRanges(max.FindMinMaxIntegrated(), min.FindMinMaxIntegrated());
}

std::pair<float, float> MinMaxPolyCurves::FindMinMaxDoubleIntegrated() const
{
    return MergeRanges(max.FindMinMaxDoubleIntegrated(), min.FindMinMaxDoubleIntegrated());
}

// ---------------------------------------------------------------------------
// MinMaxCurve

MinMaxCurve::MinMaxCurve()
{
    SetTwoKeyCurve(maxCurve, 1.0f);
    SetTwoKeyCurve(minCurve, 0.0f);
    polyCurves.max.BuildOptimizedCurve(maxCurve, 1.0f);
    polyCurves.min.BuildOptimizedCurve(minCurve, 1.0f);
}

float MinMaxCurve::Evaluate(float time, float random) const
{
    // Reads the first keys directly, so time has no effect. With scalar 2, first keys 0.5 and 1
    // and random 0.25, the result is 0.75 + 0.5 = 1.25.
    if (minMaxState == kMinMaxCurveRandomBetweenConstants)
        return (1.0f - random) * scalar * FirstKeyValue(minCurve) + random * scalar * FirstKeyValue(maxCurve);
    if (minMaxState == kMinMaxCurveConstant)
        return scalar;
    // The scalar is already inside these coefficients and must not be applied again, unlike in the
    // keyframe path below.
    if (isOptimizedCurve)
        return (1.0f - random) * polyCurves.min.Evaluate(time) + random * polyCurves.max.Evaluate(time);

    float v = maxCurve.Evaluate(time) * scalar;
    if (minMaxState != kMinMaxCurveRandomBetweenCurves)
        return v;
    return random * v + (1.0f - random) * minCurve.Evaluate(time) * scalar;
}

bool MinMaxCurve::BuildCurves()
{
    // Both curves must fit for the result to be true. If only the second fails, the max side has
    // already been rebuilt, so polyCurves should be used only after success.
    if (!polyCurves.max.BuildOptimizedCurve(maxCurve, scalar))
        return false;
    return polyCurves.min.BuildOptimizedCurve(UsesMinCurve(minMaxState) ? minCurve : maxCurve, scalar);
}

std::pair<float, float> MinMaxCurve::FindMinMax() const
{
    // The reversed infinities let the first key replace both ends, so zero is not forced into the
    // range as it is for the integrated ones.
    std::pair<float, float> range(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
    AddCurveRange(range, maxCurve);
    if (UsesMinCurve(minMaxState))
        AddCurveRange(range, minCurve);
    return {range.first * scalar, range.second * scalar};
}

std::pair<float, float> MinMaxCurve::FindMinMaxIntegrated() const
{
    if (isOptimizedCurve)
    {
        // Integrates a copy, because Evaluate still needs the plain coefficients in polyCurves.
        MinMaxOptimizedPolyCurves pair = polyCurves;
        pair.Integrate();
        return pair.FindMinMaxIntegrated();
    }
    MinMaxPolyCurves pair;
    pair.BuildCurves(*this);
    pair.Integrate();
    return pair.FindMinMaxIntegrated();
}

std::pair<float, float> MinMaxCurve::FindMinMaxDoubleIntegrated() const
{
    if (isOptimizedCurve)
    {
        MinMaxOptimizedPolyCurves pair = polyCurves;
        pair.DoubleIntegrate();
        return pair.FindMinMaxDoubleIntegrated();
    }
    MinMaxPolyCurves pair;
    pair.BuildCurves(*this);
    pair.DoubleIntegrate();
    return pair.FindMinMaxDoubleIntegrated();
}

bool MinMaxCurve::FitsPolynomialCurves() const
{
    if (!IsValidPolynomialCurve(maxCurve))
        return false;
    // minCurve is tested only in the modes that read it, matching the choice made in
    // MinMaxPolyCurves::BuildCurves.
    return !UsesMinCurve(minMaxState) || IsValidPolynomialCurve(minCurve);
}

void MinMaxCurve::SetScalar(float value)
{
    scalar = value;
    // Refreshes the coefficients that hold the old scalar. Whether the keys fit the compact form
    // does not depend on the scalar.
    BuildCurves();
}

void MinMaxCurve::CheckConsistency(float defaultScalar)
{
    // The order matters: the scalar and keys must be repaired before BuildCurves works them into
    // the coefficients, and its result decides which path Evaluate takes.
    if (!std::isfinite(scalar))
        scalar = defaultScalar;
    RepairCurves();
    isOptimizedCurve = BuildCurves();
}

void MinMaxCurve::RepairCurves()
{
    // Each curve is replaced as a whole if any key is bad, and independently of the other. An
    // empty curve passes as usable and is left empty.
    if (!IsUsableCurve(maxCurve))
        SetTwoKeyCurve(maxCurve, 1.0f);
    if (!IsUsableCurve(minCurve))
        SetTwoKeyCurve(minCurve, 0.0f);
}
