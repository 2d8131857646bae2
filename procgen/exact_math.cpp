#include "procgen/exact_math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "procgen/exact_math_tables.h"

// Every step below is an IEEE operation with one rounding (or none), in an order the compiler must keep
// (no contraction, no fast math); double-double pairs (hi + lo, |lo| <= ulp(hi) / 2) carry the extra
// precision the double functions need. Polynomial coefficients are minimax fits of the relative error on
// the interval each one names; the tables are in exact_math_tables.h.

namespace orbivane::exact {
namespace {

using namespace tables;

// ---- Bits and exact steps

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }
std::uint32_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }
double DoubleFromBits(std::uint64_t b) { return std::bit_cast<double>(b); }
float FloatFromBits(std::uint32_t b) { return std::bit_cast<float>(b); }

constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;
constexpr std::uint32_t kSignBitF = std::uint32_t{1} << 31;
constexpr std::uint64_t kMantissaMask = (std::uint64_t{1} << 52) - 1;

double Abs(double v) { return DoubleFromBits(Bits(v) & ~kSignBit); }
float Abs(float v) { return FloatFromBits(Bits(v) & ~kSignBitF); }
bool SignBit(double v) { return (Bits(v) & kSignBit) != 0; }
bool SignBit(float v) { return (Bits(v) & kSignBitF) != 0; }

// 2^e for -1022 <= e <= 1023.
double PowerOfTwo(int e) { return DoubleFromBits(static_cast<std::uint64_t>(e + 1023) << 52); }

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kInfinityF = std::numeric_limits<float>::infinity();
constexpr float kNaNF = std::numeric_limits<float>::quiet_NaN();

// Adding and subtracting 1.5 * 2^52 rounds a double below 2^51 in magnitude to an integer, which also
// stands in the low bits of the sum's pattern (two's complement).
constexpr double kRoundToInteger = 0x1.8p52;

struct DoubleDouble {
    double hi, lo;
};

// a + b exactly, when a == 0 or |a| >= |b|.
[[gnu::always_inline]] inline DoubleDouble FastTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a = hi + lo with 26 significant bits in hi and 27 in lo (Veltkamp), for |a| < 2^995.
[[gnu::always_inline]] inline DoubleDouble Split(double a) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double hi = c - (c - a);
    return {hi, a - hi};
}

// a = hi + lo exactly with hi the upper 26 significant bits (the pattern's low 27 bits cleared) and lo the
// rest, 27 bits at most.
[[gnu::always_inline]] inline DoubleDouble SplitBits(double a) {
    const double hi = DoubleFromBits(Bits(a) & 0xFFFFFFFFF8000000);
    return {hi, a - hi};
}

// a * b = hi + lo to within 2^-104 |a b| (Dekker's product with SplitBits; only the product of the tails
// rounds), when neither the product nor the parts overflow or underflow.
[[gnu::always_inline]] inline DoubleDouble NearTwoProduct(double a, double b) {
    const double p = a * b;
    const DoubleDouble as = SplitBits(a);
    const DoubleDouble bs = SplitBits(b);
    return {p, ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo};
}

// a * b exactly (Dekker), when neither the product nor the parts overflow or underflow.
[[gnu::always_inline]] inline DoubleDouble TwoProduct(double a, double b) {
    const double p = a * b;
    const DoubleDouble as = Split(a);
    const DoubleDouble bs = Split(b);
    return {p, ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo};
}

// ---- Constants

constexpr double kPio2Hi = 0x1.921fb54442d18p+0;  // pi/2 = kPio2Hi + kPio2Lo
constexpr double kPio2Lo = 0x1.1a62633145c07p-54;
constexpr double kPiHi = 0x1.921fb54442d18p+1;  // pi = kPiHi + kPiLo
constexpr double kPiLo = 0x1.1a62633145c07p-53;
constexpr double kPio4 = 0x1.921fb54442d18p-1;
constexpr double kThreePio4 = 0x1.2d97c7f3321d2p+1;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kLn2 = 0x1.62e42fefa39efp-1;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;
// pi/2 in three parts of 33, 33 and 53 bits: k times either of the first two is exact for |k| < 2^20.
constexpr double kPio2Part1 = 0x1.921fb544p+0;
constexpr double kPio2Part2 = 0x1.0b4611a6p-34;
constexpr double kPio2Part3 = 0x1.3198a2e037073p-69;
constexpr double kPio2Part2Rounded = 0x1.0b4611a626331p-34;  // pi/2 - kPio2Part1 to 53 bits
// pi/2 in parts of 43 and 53 bits: k times the first is exact for |k| < 2^10.
constexpr double kPio2Short = 0x1.921fb54442cp+0;
constexpr double kPio2ShortRest = 0x1.18469898cc517p-44;
// ln 2 with 42 bits and the rest: e times the first is exact for |e| < 2^11.
constexpr double kLn2Hi = 0x1.62e42fefa38p-1;
constexpr double kLn2Lo = 0x1.ef35793c7673p-45;
// 1/ln 2 with 26 bits and the rest.
constexpr double kInvLn2Hi = 0x1.7154768p+0;
constexpr double kInvLn2Lo = -0x1.6a3e80f444178p-27;
// ln 2 / 128 with 35 bits and the rest, and its inverse.
constexpr double kLn2Over128Hi = 0x1.62e42fefcp-8;
constexpr double kLn2Over128Lo = -0x1.c610ca86c3899p-44;
constexpr double k128OverLn2 = 0x1.71547652b82fep+7;

// ---- Reduction of angles to [-pi/4, pi/4]

// x = quadrant * pi/2 + (hi + lo) modulo 2 pi, with |hi + lo| <= pi/4 (a hair more where rounding decides).
struct Reduced {
    double hi, lo;
    std::uint32_t quadrant;
};

// 64 bits of a little-endian number of 32-bit words from bit `position` up; bits outside it are 0.
std::uint64_t BitsAt(const std::uint32_t* words, int count, int position) {
    if (position < 0) return position > -64 ? BitsAt(words, count, 0) << -position : 0;
    const int i = position >> 5;
    const int shift = position & 31;
    const auto word = [&](int k) { return k < count ? static_cast<std::uint64_t>(words[k]) : 0; };
    std::uint64_t v = (word(i + 1) << 32 | word(i)) >> shift;
    if (shift > 0) v |= word(i + 2) << (64 - shift);
    return v;
}

// Exact reduction for any finite |x| >= 2^-10 (Payne-Hanek): the fraction of x * 2/pi from the bits of 2/pi
// that matter, in integer arithmetic to over 190 bits, then times pi/2 in double-double. No double comes
// closer than 2^-62 to a multiple of pi/2, so the remainder's relative error stays below 2^-75.
[[gnu::noinline]] Reduced ReduceExactly(double x) {
    constexpr int kWindow = 7;                  // words of 2/pi taken: over 190 bits of fraction
    constexpr int kProductWords = kWindow + 2;  // the 53-bit mantissa takes two words
    const std::uint64_t bits = Bits(x);
    const std::uint64_t mantissa = (bits & kMantissaMask) | (std::uint64_t{1} << 52);
    const int e = static_cast<int>((bits >> 52) & 0x7FF) - 1075;  // |x| = mantissa * 2^e
    // Words of 2/pi before `first` only add multiples of 4 to x * 2/pi.
    const int first = e >= 2 ? (e - 2) >> 5 : 0;
    const int fractionBits = 32 * (first + kWindow) - e;  // 191 to 277

    std::uint32_t product[kProductWords] = {};
    for (int half = 0; half < 2; ++half) {
        const std::uint64_t m = half == 0 ? mantissa & 0xFFFFFFFF : mantissa >> 32;
        std::uint64_t carry = 0;
        for (int k = 0; k < kWindow; ++k) {
            const std::uint64_t t = kTwoOverPiWords[first + kWindow - 1 - k] * m + product[k + half] + carry;
            product[k + half] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        for (int k = kWindow + half; k < kProductWords; ++k) {
            const std::uint64_t t = product[k] + carry;
            product[k] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
    }
    // The two bits above the fraction are the quadrant; a fraction of a half or more rounds it up and is
    // replaced by its distance to 1 (two's complement), the remainder then being negative.
    std::uint32_t quadrant = static_cast<std::uint32_t>(BitsAt(product, kProductWords, fractionBits));
    const bool up = (BitsAt(product, kProductWords, fractionBits - 1) & 1) != 0;
    const int topWord = (fractionBits - 1) >> 5;
    std::uint32_t fraction[kProductWords] = {};
    std::uint64_t carry = up ? 1 : 0;
    for (int k = 0; k <= topWord; ++k) {
        const std::uint64_t w = up ? (~product[k] & 0xFFFFFFFFu) + carry : product[k];
        fraction[k] = static_cast<std::uint32_t>(w);
        carry = w >> 32;
    }
    fraction[topWord] &= (std::uint32_t{2} << ((fractionBits - 1) & 31)) - 1;
    quadrant += up ? 1 : 0;

    int top = topWord;
    while (top >= 0 && fraction[top] == 0) --top;
    double hi = 0.0;
    double lo = 0.0;
    if (top >= 0) {
        const int lead = 32 * top + 31 - std::countl_zero(fraction[top]);
        // |fraction| = (2^52 + high) 2^(lead - 52 - fractionBits) + low 2^(lead - 104 - fractionBits)
        const std::uint64_t high = BitsAt(fraction, kProductWords, lead - 52) & kMantissaMask;
        const std::uint64_t low = BitsAt(fraction, kProductWords, lead - 104) & kMantissaMask;
        const double fHi = DoubleFromBits(static_cast<std::uint64_t>(lead - fractionBits + 1023) << 52 | high);
        const double fLo = (DoubleFromBits(0x4330000000000000 | low) - 0x1p52) * PowerOfTwo(lead - 104 - fractionBits);
        const DoubleDouble p = TwoProduct(fHi, kPio2Hi);
        const DoubleDouble r = FastTwoSum(p.hi, p.lo + (fHi * kPio2Lo + fLo * kPio2Hi));
        hi = up ? -r.hi : r.hi;
        lo = up ? -r.lo : r.lo;
    }
    if (SignBit(x)) return {-hi, -lo, (0u - quadrant) & 3};
    return {hi, lo, quadrant & 3};
}

// Reduction of a double with pi/4 < |x| (finite): Cody-Waite with a two-part pi/2 below 1024 (error below
// 2^-86), unless that leaves less than 2^-20 (where the error would show), the exact reduction otherwise.
[[gnu::always_inline]] inline Reduced Reduce(double x) {
    if (Abs(x) < 1024.0) {
        const double t = x * kTwoOverPi + kRoundToInteger;
        const double k = t - kRoundToInteger;  // |k| < 2^10
        const double a = x - k * kPio2Short;   // exact
        const double w = k * kPio2ShortRest;
        const double hi = a - w;
        if (Abs(hi) >= 0x1p-20) return {hi, (a - hi) - w, static_cast<std::uint32_t>(Bits(t))};
    }
    return ReduceExactly(x);
}

// ReduceF's cases from 128 up: a three-part pi/2 below 2^20 (error below 2^-98), the exact reduction above.
// Infinite and NaN x give a NaN r.
[[gnu::noinline]] double ReduceLargeF(float x, std::uint32_t& quadrant) {
    if (!(Abs(x) < kInfinityF)) {
        quadrant = 0;
        return x - x;
    }
    if (Abs(x) < 0x1p20f) {
        const double xd = x;
        const double t = xd * kTwoOverPi + kRoundToInteger;
        const double k = t - kRoundToInteger;  // |k| < 2^20
        quadrant = static_cast<std::uint32_t>(Bits(t));
        return ((xd - k * kPio2Part1) - k * kPio2Part2) - k * kPio2Part3;
    }
    const Reduced r = ReduceExactly(x);
    quadrant = r.quadrant;
    return r.hi;
}

// Reduction of a float to a double r with x = quadrant * pi/2 + r (only the quadrant's low two bits count),
// below 128 with a two-part pi/2 (error below 2^-79). No float below 2^20 comes within 2^-27.8 of a multiple
// of pi/2 (0x1.f9cbe2p+7 comes closest; every float was checked), so r keeps a relative error below 2^-51.
[[gnu::always_inline]] inline double ReduceF(float x, std::uint32_t& quadrant) {
    if (!(Abs(x) < 128.0f)) return ReduceLargeF(x, quadrant);
    const double xd = x;
    const double t = xd * kTwoOverPi + kRoundToInteger;
    const double k = t - kRoundToInteger;  // |k| < 82
    quadrant = static_cast<std::uint32_t>(Bits(t));
    return (xd - k * kPio2Part1) - k * kPio2Part2Rounded;
}

// v with its sign flipped when bit 1 of the quadrant is set.
[[gnu::always_inline]] inline double QuadrantSign(double v, std::uint32_t quadrant) {
    return DoubleFromBits(Bits(v) ^ (static_cast<std::uint64_t>(quadrant & 2) << 62));
}

// ---- Kernels on [-pi/4, pi/4]

// sign * sin(r) for |r| <= pi/4 and sign = +-1, relative error 2^-37.5.
[[gnu::always_inline]] inline double SinPolyF(double r, double sign = 1.0) {
    const double z = r * r;
    const double sr = sign * r;
    const double p = (-0x1.5555554c71cc8p-3 + z * 0x1.1111086a5dee9p-7) +
                     (z * z) * (-0x1.a00f7f25f4dbcp-13 + z * 0x1.6cd1f20368dc3p-19);
    return sr * (1.0 + z * p);  // a product, so that sin(-0) stays -0
}

// sign * cos(r) for |r| <= pi/4 and sign = +-1, error 2^-33.9.
[[gnu::always_inline]] inline double CosPolyF(double r, double sign = 1.0) {
    const double z = r * r;
    const double p = (-0x1.ffffffcb82ccbp-2 + z * 0x1.55553c788f574p-5) +
                     (z * z) * (-0x1.6c07f1654ea31p-10 + z * 0x1.99169eda9a695p-16);
    return sign + (sign * z) * p;
}

// 1 or -1 by bit 1 of the quadrant: the sign of sin at quadrant * pi/2 + r.
[[gnu::always_inline]] inline double QuadrantSignF(std::uint32_t quadrant) {
    constexpr double kSign[4] = {1.0, 1.0, -1.0, -1.0};
    return kSign[quadrant & 3];
}

// sin(hi + lo) for |hi| <= pi/4 and a tail lo; the polynomial's relative error is 2^-57.9.
[[gnu::always_inline]] inline double SinKernel(double hi, double lo) {
    const double z = hi * hi;
    const double z2 = z * z;
    const double v = z * hi;
    const double p = (0x1.111111110f730p-7 + z * -0x1.a01a019be9217p-13) +
                     z2 * ((0x1.71de35552b535p-19 + z * -0x1.ae5e4b83e5b42p-26) + z2 * 0x1.5d8b559549cbdp-33);
    return hi + (v * (-0x1.5555555555548p-3 + z * p) + lo * (1.0 - 0.5 * z));
}

// cos(hi + lo) for |hi| <= pi/4 and a tail lo, as 1 - hi^2/2 (exact to a few bits beyond the result) plus
// a polynomial whose error is 2^-63.9.
[[gnu::always_inline]] inline double CosKernel(double hi, double lo) {
    const DoubleDouble z = TwoProduct(hi, hi);
    const double z2 = z.hi * z.hi;
    const double half = 0.5 * z.hi;
    const double w = 1.0 - half;
    const double p = (0x1.555555555554bp-5 + z.hi * -0x1.6c16c16c15015p-10) +
                     z2 * ((0x1.a01a019c8f254p-16 + z.hi * -0x1.27e4f7f19148cp-22) +
                           z2 * (0x1.1ee9dbcefbfc1p-29 + z.hi * -0x1.8fa684875c232p-37));
    return w + ((((1.0 - w) - half) - 0.5 * z.lo) + (z2 * p - hi * lo));
}

}  // namespace

// ---- Float sine and cosine

float SinF(float x) {
    std::uint32_t quadrant;
    const double r = ReduceF(x, quadrant);
    const double sign = QuadrantSignF(quadrant);
    return static_cast<float>((quadrant & 1) != 0 ? CosPolyF(r, sign) : SinPolyF(r, sign));
}

float CosF(float x) {
    std::uint32_t quadrant;
    const double r = ReduceF(x, quadrant);
    ++quadrant;
    const double sign = QuadrantSignF(quadrant);
    return static_cast<float>((quadrant & 1) != 0 ? CosPolyF(r, sign) : SinPolyF(r, sign));
}

void SinCosF(float x, float& sine, float& cosine) {
    std::uint32_t quadrant;
    const double r = ReduceF(x, quadrant);
    // In an odd quadrant sin(r) gives the cosine and cos(r) the sine; each takes its result's sign.
    const std::uint32_t odd = quadrant & 1;
    const double s = SinPolyF(r, QuadrantSignF(quadrant + odd));
    const double c = CosPolyF(r, QuadrantSignF(quadrant + 1 - odd));
    sine = static_cast<float>(odd != 0 ? c : s);
    cosine = static_cast<float>(odd != 0 ? s : c);
}

// ---- Float logarithms

namespace {

// ln(x), or log2(x) with `base2`, of a positive normal float's pattern times 2^extra, in double:
// e ln 2 + ln(1/invc) + ln(1 + r) with r = m invc - 1 exact, |r| <= 2^-7; the polynomial's relative error
// is 2^-41.5.
[[gnu::always_inline]] inline double LogOfBitsF(std::uint32_t bits, int extra, bool base2) {
    const std::uint32_t i = bits - kLogOffsetF;
    const int e = static_cast<std::int32_t>(i) >> 23;
    const LogEntryF& t = kLogTableF[(i >> 17) & 63];
    const float m = FloatFromBits(bits - (static_cast<std::uint32_t>(e) << 23));
    const double r = static_cast<double>(m) * t.invc - 1.0;
    const double r2 = r * r;
    const double p = r + r2 * ((-0x1.fffffffc8494cp-2 + r * 0x1.5555555358277p-2) +
                               r2 * (-0x1.000368302a24dp-2 + r * 0x1.999f115b1bd7fp-3));
    const double ed = static_cast<double>(e + extra);
    return base2 ? (ed + t.log2) + p * kInvLn2 : (ed * kLn2 + t.log) + p;
}

[[gnu::always_inline]] inline float LogF(float x, bool base2) {
    std::uint32_t bits = Bits(x);
    int extra = 0;
    if (bits - 0x00800000u >= 0x7F000000u) {  // not a positive normal number
        if ((bits & ~kSignBitF) == 0) return -kInfinityF;
        if (bits == 0x7F800000u) return x;
        if (bits > 0x7F800000u) return x != x ? x + x : kNaNF;  // NaN or negative
        bits = Bits(x * 0x1p23f);                               // subnormal, made normal exactly
        extra = -23;
    }
    return static_cast<float>(LogOfBitsF(bits, extra, base2));
}

}  // namespace

float LogF(float x) { return LogF(x, false); }
float Log2F(float x) { return LogF(x, true); }

// ---- Float hypotenuse, angle, arc sine and arc cosine

float HypotF(float x, float y) {
    if (Abs(x) == kInfinityF || Abs(y) == kInfinityF) return kInfinityF;
    if (x != x || y != y) return x + y;
    const double xd = x;
    const double yd = y;
    return static_cast<float>(std::sqrt(xd * xd + yd * yd));  // both squares exact, no overflow in double
}

namespace {

// The angle of (d, n) for 0 <= n <= d, finite and not both 0: atan(c) + atan(u) with c the nearest of five
// points tan(j pi/16) (to 8 bits) and u = (n - c d) / (d + c n), |u| < 0.099, each step rounding once; the
// polynomial's relative error is 2^-45.7.
[[gnu::always_inline]] inline double AtanOfRatio(double n, double d) {
    constexpr double kPoint[5] = {0.0, 0x1.98p-3, 0x1.a8p-2, 0x1.56p-1, 1.0};
    constexpr double kAtanPoint[5] = {0.0, 0x1.92ba37d050272p-3, 0x1.91fde7cd0c662p-2, 0x1.2d84c2961e48cp-1,
                                      0x1.921fb54442d18p-1};
    const int j = (n > 0x1.936bb8c5b2da2p-4 * d) + (n > 0x1.36a08355c63dcp-2 * d) + (n > 0x1.11ab7190834ecp-1 * d) +
                  (n > 0x1.a43002ae42850p-1 * d);
    const double c = kPoint[j];
    const double u = (n - c * d) / (d + c * n);
    const double z = u * u;
    const double p = (-0x1.5555555459628p-2 + z * 0x1.999991f7891b2p-3) +
                     (z * z) * (-0x1.248913b14d5f7p-3 + z * 0x1.be55b28a6e4bcp-4);
    return kAtanPoint[j] + (u + (u * z) * p);
}

// asin(s) for 0 <= s <= 1/2 with z = s^2, relative error 2^-39.9.
[[gnu::always_inline]] inline double AsinPolyF(double s, double z) {
    const double z2 = z * z;
    const double p =
        ((0x1.55555547de749p-3 + z * 0x1.33334087536f8p-4) + z2 * (0x1.6db25ce730dc0p-5 + z * 0x1.f2819ea430fc0p-6)) +
        (z2 * z2) * ((0x1.6643de14fac86p-6 + z * 0x1.522e999b32af7p-6) +
                     z2 * (0x1.05465dedd026ep-9 + z * 0x1.0d7ce442d39fep-5));
    return s + (s * z) * p;
}

}  // namespace

float Atan2F(float y, float x) {
    if (x != x || y != y) return x + y;
    const double ax = Abs(x);
    const double ay = Abs(y);
    double angle;
    if (ay == kInfinity) {
        angle = ax != kInfinity ? kPio2Hi : SignBit(x) ? kThreePio4 : kPio4;
    } else if (ax == kInfinity) {
        angle = SignBit(x) ? kPiHi : 0.0;
    } else if (ay == 0.0 && ax == 0.0) {
        angle = SignBit(x) ? kPiHi : 0.0;
    } else {
        angle = ay <= ax ? AtanOfRatio(ay, ax) : kPio2Hi - AtanOfRatio(ax, ay);
        if (SignBit(x)) angle = kPiHi - angle;
    }
    return static_cast<float>(SignBit(y) ? -angle : angle);
}

float AsinF(float x) {
    const double ax = Abs(x);
    double a;
    if (ax <= 0.5) {
        a = AsinPolyF(ax, ax * ax);
    } else if (ax <= 1.0) {
        const double w = (1.0 - ax) * 0.5;
        a = kPio2Hi - 2.0 * AsinPolyF(std::sqrt(w), w);
    } else {
        return x != x ? x + x : kNaNF;
    }
    return static_cast<float>(SignBit(x) ? -a : a);
}

float AcosF(float x) {
    const double xd = x;
    const double ax = Abs(xd);
    if (ax <= 0.5) return static_cast<float>(kPio2Hi - AsinPolyF(xd, xd * xd));
    if (!(ax <= 1.0)) return x != x ? x + x : kNaNF;
    const double w = (1.0 - ax) * 0.5;
    const double a = 2.0 * AsinPolyF(std::sqrt(w), w);
    return static_cast<float>(xd > 0.0 ? a : kPiHi - a);
}

// ---- Double sine and cosine

double Sin(double x) {
    const double ax = Abs(x);
    if (ax <= kPio4) return ax < 0x1p-26 ? x : SinKernel(x, 0.0);
    if (!(ax < kInfinity)) return x - x;
    const Reduced r = Reduce(x);
    const double v = (r.quadrant & 1) != 0 ? CosKernel(r.hi, r.lo) : SinKernel(r.hi, r.lo);
    return QuadrantSign(v, r.quadrant);
}

double Cos(double x) {
    const double ax = Abs(x);
    if (ax <= kPio4) return ax < 0x1p-27 ? 1.0 : CosKernel(x, 0.0);
    if (!(ax < kInfinity)) return x - x;
    const Reduced r = Reduce(x);
    const double v = (r.quadrant & 1) != 0 ? SinKernel(r.hi, r.lo) : CosKernel(r.hi, r.lo);
    return QuadrantSign(v, r.quadrant + 1);
}

// ---- Double arc cosine

namespace {

// (asin(s) - s) / (s z) for z = s^2 in [0, 1/4]; the relative error of s + s z P(z) is 2^-59.9.
[[gnu::always_inline]] inline double AsinPoly(double z) {
    const double z2 = z * z;
    const double z4 = z2 * z2;
    const double low =
        ((0x1.5555555555577p-3 + z * 0x1.333333332e131p-4) + z2 * (0x1.6db6db721267fp-5 + z * 0x1.f1c71a94f2e2fp-6)) +
        z4 * ((0x1.6e8bdee042487p-6 + z * 0x1.1c49f05c92e59p-6) +
              z2 * (0x1.ca1f8d7a729e6p-7 + z * 0x1.7585893d66c5fp-7));
    const double high =
        ((0x1.613c8f02fa6a8p-7 + z * 0x1.e5f5633a081ebp-9) + z2 * (0x1.639c7b4e91b37p-6 + z * -0x1.57fd8426944fbp-6)) +
        z4 * 0x1.0b46be0ccc069p-5;
    return low + (z4 * z4) * high;
}

}  // namespace

double Acos(double x) {
    const double ax = Abs(x);
    if (ax <= 0.5) {
        // pi/2 - asin(x), with pi/2 - x exact in two parts.
        const DoubleDouble d = FastTwoSum(kPio2Hi, -x);
        const double z = x * x;
        return d.hi + ((d.lo + kPio2Lo) - (x * z) * AsinPoly(z));
    }
    if (!(ax <= 1.0)) return x != x ? x + x : kNaN;
    if (ax == 1.0) return x > 0.0 ? 0.0 : kPiHi;
    // 2 asin(s) with s = sqrt((1 - |x|) / 2), exact but for the root, and s = sHi + sLo to some 2^-73: sHi is
    // the root's upper 21 bits, its square exact, and sLo = (w - sHi^2) / (s + sHi).
    const double w = (1.0 - ax) * 0.5;
    const double s = std::sqrt(w);
    const double sHi = DoubleFromBits(Bits(s) & 0xFFFFFFFF00000000);
    const double sLo = (w - sHi * sHi) / (s + sHi);
    const double tail = 2.0 * (sLo + (s * w) * AsinPoly(w));
    if (x > 0.0) return 2.0 * sHi + tail;
    const DoubleDouble d = FastTwoSum(kPiHi, -2.0 * sHi);
    return d.hi + ((d.lo + kPiLo) - tail);
}

// ---- Double logarithms and power

namespace {

// A positive normal double's pattern (times 2^extra) as e ln 2 + ln(1/invc) + ln(1 + r) with
// r = m invc - 1 = a + b: m's upper 33 bits times invc (20 bits) less 1 is a, exact; b, the rest, is below
// 2^-31 and rounds below 2^-85. Their sum by FastTwoSum is exact when |a| >= |b|; otherwise |r| < 2^-30 and
// the sum's error (below 2^-83) is far below the result's last bit, which ln(1/invc) (0 only for the bucket
// around 1, where the sum is exact) holds above 2^-10, at least twice |r|.
struct LogParts {
    double e;
    const LogEntry* t;
    double a, b;  // |a + b| <= 2^-9
};

[[gnu::always_inline]] inline LogParts SplitLog(std::uint64_t bits, int extra) {
    const std::uint64_t i = bits - kLogOffset;
    const int e = static_cast<int>(static_cast<std::int64_t>(i) >> 52);
    const LogEntry& t = kLogTable[(i >> 44) & 255];
    const std::uint64_t mBits = bits - (static_cast<std::uint64_t>(e) << 52);
    const double m = DoubleFromBits(mBits);
    const double mHi = DoubleFromBits(mBits & ~std::uint64_t{0xFFFFF});
    return {static_cast<double>(e + extra), &t, mHi * t.invc - 1.0, (m - mHi) * t.invc};
}

// Brings a positive double's pattern to a normal one: the pattern and the power of two taken out.
[[gnu::always_inline]] inline bool NormalPattern(double x, std::uint64_t& bits, int& extra) {
    bits = Bits(x);
    extra = 0;
    if (bits - 0x0010000000000000 < 0x7FE0000000000000) return true;
    if ((bits & ~kSignBit) == 0 || bits >= 0x7FF0000000000000) return false;
    bits = Bits(x * 0x1p52);  // subnormal, made normal exactly
    extra = -52;
    return true;
}

// ln and log2 of x outside the positive normal and subnormal numbers.
double LogSpecial(double x) {
    if (x == 0.0) return -kInfinity;
    if (x == kInfinity) return x;
    return x != x ? x + x : kNaN;
}

// ln(1 + r) - r for |r| <= 2^-9, relative error 2^-61.5 (of ln(1 + r)); times 1/ln 2 for log2.
[[gnu::always_inline]] inline double Log1pTail(double r, double r2) {
    const double p =
        (0x1.5555555551638p-2 + r * -0x1.fffffffffb11ap-3) + r2 * (0x1.9999ff8429750p-3 + r * -0x1.5555a7afe7d8ep-3);
    return r2 * (-0.5 + r * p);
}
[[gnu::always_inline]] inline double Log1pTailOverLn2(double r, double r2) {
    const double p =
        (0x1.ec709dc39a8efp-2 + r * -0x1.71547652b4a14p-2) + r2 * (0x1.27770e935676ap-2 + r * -0x1.ec7114935937ep-3);
    return r2 * (-0x1.71547652b82fep-1 + r * p);
}

}  // namespace

double Log(double x) {
    std::uint64_t bits;
    int extra;
    if (!NormalPattern(x, bits, extra)) return LogSpecial(x);
    const LogParts p = SplitLog(bits, extra);
    if (p.e != 0.0) {
        // |ln x| > 0.31: rounding r and the partial sums once each stays far below the result's last bit.
        // e ln2Hi + logHi is exact.
        const double r = p.a + p.b;
        return (p.e * kLn2Hi + p.t->logHi) + (r + ((p.e * kLn2Lo + p.t->logLo) + Log1pTail(r, r * r)));
    }
    // x in [0.68, 1.37): r exactly in two parts, and logHi + r too (logHi is 0 or larger than |r|).
    const DoubleDouble r = FastTwoSum(p.a, p.b);
    const DoubleDouble s = FastTwoSum(p.t->logHi, r.hi);
    return s.hi + ((s.lo + (r.lo + p.t->logLo)) + Log1pTail(r.hi, r.hi * r.hi));
}

double Log2(double x) {
    std::uint64_t bits;
    int extra;
    if (!NormalPattern(x, bits, extra)) return LogSpecial(x);
    const LogParts p = SplitLog(bits, extra);
    if (p.e != 0.0) {
        // |log2 x| > 0.45, as for ln; e + log2Hi is exact.
        const double r = p.a + p.b;
        return (p.e + p.t->log2Hi) + (r * kInvLn2 + (p.t->log2Lo + Log1pTailOverLn2(r, r * r)));
    }
    // r / ln 2 with r's upper 26 bits and the rest times kInvLn2Hi (26 bits) exact; log2Hi is 0 or larger
    // than the first product.
    const DoubleDouble r = FastTwoSum(p.a, p.b);
    const DoubleDouble rs = SplitBits(r.hi);
    const DoubleDouble s = FastTwoSum(p.t->log2Hi, rs.hi * kInvLn2Hi);
    const double tail = (s.lo + rs.lo * kInvLn2Hi) + ((r.hi * kInvLn2Lo + r.lo * kInvLn2) + p.t->log2Lo);
    return s.hi + (tail + Log1pTailOverLn2(r.hi, r.hi * r.hi));
}

namespace {

// ln(1 + r) - r + r^2/2 for |r| <= 2^-9, relative error 2^-77 (of ln(1 + r)).
[[gnu::always_inline]] inline double Log1pTailPrecise(double r, double r2) {
    const double p =
        ((0x1.5555555555555p-2 + r * -0x1.0000000000000p-2) + r2 * (0x1.9999999a1abbep-3 + r * -0x1.55555555104ddp-3)) +
        (r2 * r2) * (0x1.24911865c2c3cp-3 + r * -0x1.00015a887e3f5p-3);
    return (r2 * r) * p;
}

// ln(x) for pow, of a positive normal pattern times 2^extra, as a double-double of relative error about 2^-68:
// r^2/2 exact from r's halves.
[[gnu::always_inline]] inline DoubleDouble PreciseLog(std::uint64_t bits, int extra) {
    const LogParts p = SplitLog(bits, extra);
    const DoubleDouble r = FastTwoSum(p.a, p.b);
    const DoubleDouble a = FastTwoSum(p.e * kLn2Hi + p.t->logHi, r.hi);
    const DoubleDouble rs = SplitBits(r.hi);
    const double halfSquareHi = 0.5 * (rs.hi * rs.hi);  // exact, and rs.hi * rs.lo is exact
    const DoubleDouble b = FastTwoSum(a.hi, -halfSquareHi);
    const double tail = ((a.lo + b.lo) + (r.lo + (p.e * kLn2Lo + p.t->logLo))) -
                        ((rs.hi * rs.lo + 0.5 * (rs.lo * rs.lo)) + r.hi * r.lo) + Log1pTailPrecise(r.hi, r.hi * r.hi);
    return FastTwoSum(b.hi, tail);
}

// exp(hi + lo), negated if asked, for |lo| <= 2^-40 |hi|: 2^(k/128) from a table times exp of the rest
// (|r| <= ln 2 / 256, polynomial error 2^-63.9), scaled with one rounding at most, into the subnormals.
[[gnu::always_inline]] inline double ExpOf(double hi, double lo, bool negate) {
    if (hi > 710.0) return negate ? -kInfinity : kInfinity;
    if (hi < -746.0) return negate ? -0.0 : 0.0;
    const double t = hi * k128OverLn2 + kRoundToInteger;
    const double kd = t - kRoundToInteger;
    const int k = static_cast<std::int32_t>(static_cast<std::uint32_t>(Bits(t)));
    const double r = (hi - kd * kLn2Over128Hi) + (lo - kd * kLn2Over128Lo);  // the first difference is exact
    const double r2 = r * r;
    const double p = r + r2 * (0.5 + r * (0x1.5555555555470p-3 + r * 0x1.55555a39dac7ep-5 + r2 * 0x1.1111160e65426p-7));
    const Exp2Entry& power = kExp2Table[k & 127];
    const double tail = power.lo + power.hi * p;
    const double v = power.hi + tail;  // in [0.99, 2)
    const int scale = k >> 7;
    if (scale >= -1021 && scale <= 1022) return (negate ? -v : v) * PowerOfTwo(scale);
    if (scale > 1022) return (negate ? -v : v) * PowerOfTwo(1022) * PowerOfTwo(scale - 1022);  // may overflow
    if (scale == -1022 && v >= 1.0) return (negate ? -v : v) * 0x1p-1022;
    // Below 2^-1022 the result's last place is 2^-1074: w = (power.hi + tail) 2^(scale + 1022) is below 1,
    // and 1 + w rounds it once to multiples of 2^-52, which times 2^-1022 are the subnormals.
    const double f = PowerOfTwo(scale + 1022);
    const DoubleDouble one = FastTwoSum(1.0, power.hi * f);
    const double w = (one.hi + (one.lo + tail * f)) - 1.0;
    return (negate ? -w : w) * 0x1p-1022;
}

// 0 if y is not an integer, 1 if odd, 2 if even, for finite y.
[[gnu::always_inline]] inline int IntegerKind(double y) {
    const std::uint64_t bits = Bits(y);
    const int e = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    if (e < 0) return (bits & ~kSignBit) == 0 ? 2 : 0;
    if (e >= 53) return 2;
    const std::uint64_t mantissa = (bits & kMantissaMask) | (std::uint64_t{1} << 52);
    if ((mantissa & ((std::uint64_t{1} << (52 - e)) - 1)) != 0) return 0;
    return ((mantissa >> (52 - e)) & 1) != 0 ? 1 : 2;
}

// pow for the arguments where some of x and y are 0, infinite or NaN, or x is negative, or |y| is huge or tiny.
double PowSpecial(double x, double y) {
    if ((Bits(y) & ~kSignBit) == 0 || x == 1.0) return 1.0;
    if (x != x || y != y) return x + y;
    const double ax = Abs(x);
    const double ay = Abs(y);
    if (ay == kInfinity) {
        if (ax == 1.0) return 1.0;
        return (ax < 1.0) == (y > 0.0) ? 0.0 : kInfinity;
    }
    const int kind = IntegerKind(y);
    const bool negate = SignBit(x) && kind == 1;
    if (ax == 0.0) return negate ? (y < 0.0 ? -kInfinity : -0.0) : (y < 0.0 ? kInfinity : 0.0);
    if (ax == kInfinity) return negate ? (y < 0.0 ? -0.0 : -kInfinity) : (y < 0.0 ? 0.0 : kInfinity);
    if (SignBit(x) && kind == 0) return kNaN;
    // Beyond 2^64 the result is 0 or infinite unless |x| = 1 (y is even); below 2^-65 it rounds to 1.
    if (ay >= 0x1p64) return ax == 1.0 ? 1.0 : (ax < 1.0) == (y > 0.0) ? 0.0 : kInfinity;
    if (ay < 0x1p-65) return 1.0;
    std::uint64_t bits;
    int extra;
    NormalPattern(ax, bits, extra);
    const DoubleDouble l = PreciseLog(bits, extra);
    const DoubleDouble product = NearTwoProduct(y, l.hi);
    const DoubleDouble z = FastTwoSum(product.hi, product.lo + y * l.lo);
    return ExpOf(z.hi, z.lo, negate);
}

}  // namespace

double Pow(double x, double y) {
    // The common case, a positive normal x and 2^-65 <= |y| < 2^64, without further tests.
    const std::uint64_t xBits = Bits(x);
    const std::uint64_t yExponent = (Bits(y) >> 52) & 0x7FF;
    if (xBits - 0x0010000000000000 >= 0x7FE0000000000000 || yExponent - (1023 - 65) >= 65 + 64 || x == 1.0)
        return PowSpecial(x, y);
    const DoubleDouble l = PreciseLog(xBits, 0);
    const DoubleDouble product = NearTwoProduct(y, l.hi);
    const DoubleDouble z = FastTwoSum(product.hi, product.lo + y * l.lo);
    return ExpOf(z.hi, z.lo, false);
}

}  // namespace orbivane::exact
