#include "Runtime/Particles/MinMaxCurve.h"

bool OptimizedPolynomialCurve::BuildOptimizedCurve(const AnimationCurve& curve, float scale)
{
    return false;
}

float OptimizedPolynomialCurve::Evaluate(float t) const
{
    return 0.0f;
}

void OptimizedPolynomialCurve::Integrate() {}

void OptimizedPolynomialCurve::DoubleIntegrate() {}

float OptimizedPolynomialCurve::EvaluateIntegrated(float t) const
{
    return 0.0f;
}

float OptimizedPolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    return 0.0f;
}

std::pair<float, float> OptimizedPolynomialCurve::FindMinMaxIntegrated() const
{
    return {0.0f, 0.0f};
}

std::pair<float, float> OptimizedPolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    return {0.0f, 0.0f};
}

bool CanBuildOptimizedCurve(const AnimationCurve& curve)
{
    return false;
}

void PolynomialCurve::BuildCurve(const AnimationCurve& curve, float scale) {}

void PolynomialCurve::Integrate() {}

void PolynomialCurve::DoubleIntegrate() {}

float PolynomialCurve::EvaluateIntegrated(float t) const
{
    return 0.0f;
}

float PolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    return 0.0f;
}

std::pair<float, float> PolynomialCurve::FindMinMaxIntegrated() const
{
    return {0.0f, 0.0f};
}

std::pair<float, float> PolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    return {0.0f, 0.0f};
}

bool IsValidPolynomialCurve(const AnimationCurve& curve)
{
    return false;
}

int SolveCubic(double a, double b, double c, double d, double roots[3])
{
    return 0;
}

void MinMaxOptimizedPolyCurves::Integrate() {}

void MinMaxOptimizedPolyCurves::DoubleIntegrate() {}

std::pair<float, float> MinMaxOptimizedPolyCurves::FindMinMaxIntegrated() const
{
    return {0.0f, 0.0f};
}

std::pair<float, float> MinMaxOptimizedPolyCurves::FindMinMaxDoubleIntegrated() const
{
    return {0.0f, 0.0f};
}

void MinMaxPolyCurves::BuildCurves(const MinMaxCurve& curve) {}

void MinMaxPolyCurves::Integrate() {}

void MinMaxPolyCurves::DoubleIntegrate() {}

std::pair<float, float> MinMaxPolyCurves::FindMinMaxIntegrated() const
{
    return {0.0f, 0.0f};
}

std::pair<float, float> MinMaxPolyCurves::FindMinMaxDoubleIntegrated() const
{
    return {0.0f, 0.0f};
}

MinMaxCurve::MinMaxCurve() {}

float MinMaxCurve::Evaluate(float time, float random) const
{
    return 0.0f;
}

bool MinMaxCurve::BuildCurves()
{
    return false;
}

std::pair<float, float> MinMaxCurve::FindMinMax() const
{
    return {0.0f, 0.0f};
}

std::pair<float, float> MinMaxCurve::FindMinMaxIntegrated() const
{
    return {0.0f, 0.0f};
}

std::pair<float, float> MinMaxCurve::FindMinMaxDoubleIntegrated() const
{
    return {0.0f, 0.0f};
}

bool MinMaxCurve::FitsPolynomialCurves() const
{
    return false;
}

void MinMaxCurve::SetScalar(float value)
{
    scalar = value;
}
