// The scene's sine, the same on every build.
#include "app/Sine.h"

#include <cmath>

namespace {

// A double-double: the unevaluated sum hi + lo, |lo| at most half an ulp of hi.
struct Wide {
    double hi;
    double lo;
};

// Exact sum of two doubles.
Wide TwoSum(double a, double b)
{
    const double s = a + b;
    const double v = s - a;
    return {s, (a - (s - v)) + (b - v)};
}

Wide Normalize(double hi, double lo)
{
    const double s = hi + lo;
    return {s, lo - (s - hi)};
}

// Exact product of two doubles, by Dekker's splitting (no fused multiply-add,
// which not every build has).
Wide TwoProduct(double a, double b)
{
    constexpr double kSplit = 134217729.0; // 2^27 + 1
    const double ca = kSplit * a;
    const double ah = ca - (ca - a);
    const double al = a - ah;
    const double cb = kSplit * b;
    const double bh = cb - (cb - b);
    const double bl = b - bh;
    const double p = a * b;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

Wide Add(Wide a, Wide b)
{
    const Wide s = TwoSum(a.hi, b.hi);
    return Normalize(s.hi, s.lo + a.lo + b.lo);
}

Wide Multiply(Wide a, Wide b)
{
    const Wide p = TwoProduct(a.hi, b.hi);
    return Normalize(p.hi, p.lo + a.hi * b.lo + a.lo * b.hi);
}

// a / d for a whole number d small enough to be exact.
Wide Divide(Wide a, double d)
{
    const double q1 = a.hi / d;
    const Wide p = TwoProduct(q1, d);
    const double q2 = ((a.hi - p.hi) - p.lo + a.lo) / d;
    return Normalize(q1, q2);
}

// pi / 2 in six pieces of 24 bits: k times a piece is exact for |k| < 2^29.
constexpr double kHalfPi[6] = {
    1.5707963705062866,    -4.371138828673793e-08, -1.7151245100058819e-15,
    1.056299898220315e-23, 8.478427566216846e-32,  9.415205271428978e-40,
};
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kLargestQuadrant = 536870912.0; // 2^29

// x - k pi / 2 as a double-double, k whole and |k| < 2^29.
Wide Reduce(double x, double k)
{
    Wide r = {x - k * kHalfPi[0], 0.0}; // exact: both products and the difference
    for (int i = 1; i < 6; ++i) r = Add(r, Wide{-k * kHalfPi[i], 0.0});
    return r;
}

// sin r and cos r for |r| up to a little over pi / 4, by their series in
// Horner's form: 14 terms take them below 2^-100.
Wide SeriesSine(Wide r)
{
    const Wide r2 = Multiply(r, r);
    Wide p = {1.0, 0.0};
    for (int n = 14; n >= 1; --n) {
        const Wide t = Divide(Multiply(p, r2), static_cast<double>((2 * n) * (2 * n + 1)));
        p = Add(Wide{1.0, 0.0}, Wide{-t.hi, -t.lo});
    }
    return Multiply(r, p);
}

Wide SeriesCosine(Wide r)
{
    const Wide r2 = Multiply(r, r);
    Wide p = {1.0, 0.0};
    for (int n = 14; n >= 1; --n) {
        const Wide t = Divide(Multiply(p, r2), static_cast<double>((2 * n - 1) * (2 * n)));
        p = Add(Wide{1.0, 0.0}, Wide{-t.hi, -t.lo});
    }
    return p;
}

} // namespace

double Sine(double x)
{
    if (!std::isfinite(x)) return x - x;  // not a number
    if (std::fabs(x) < 0x1p-27) return x; // sin x rounds to x
    const double k = std::nearbyint(x * kTwoOverPi);
    // Beyond the reduction's range (no counter of the scene gets there) the
    // C library's sine has to do.
    if (std::fabs(k) >= kLargestQuadrant) return std::sin(x);
    const Wide r = Reduce(x, k);
    const int quadrant = static_cast<int>(static_cast<long long>(k) & 3);
    const Wide value = quadrant % 2 == 0 ? SeriesSine(r) : SeriesCosine(r);
    const double rounded = value.hi + value.lo;
    return quadrant >= 2 ? -rounded : rounded;
}
