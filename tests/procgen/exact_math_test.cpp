#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "procgen/exact_math.h"

namespace orbivane::exact {
namespace {

// The references are the C library's long double functions: 64 bits of mantissa, 11 beyond a double's, and
// glibc reduces even the largest angles exactly.
static_assert(std::numeric_limits<long double>::digits >= 64);

// Instrumented or unoptimised builds (the sanitizer and Debug runs) take a tenth of the inputs.
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr int kScale = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kScale = 10;
#else
constexpr int kScale = 1;
#endif
#else
constexpr int kScale = 1;
#endif

constexpr int Count(int n) { return n / kScale; }

std::uint32_t BitsOf(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
std::uint64_t BitsOf(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The error of a result in units of the last place of its type at the exact value (the spacing of the
// binade holding it, 2^-149 or 2^-1074 below the normal numbers). A result beyond the largest finite value
// is right as the infinity of its sign; a NaN is right only for a NaN.
template <class T>
double UlpError(T result, long double exact) {
    constexpr int kDigits = std::numeric_limits<T>::digits;
    constexpr int kMinExponent = std::numeric_limits<T>::min_exponent - kDigits;  // of the least subnormal
    if (std::isnan(exact)) return std::isnan(result) ? 0.0 : INFINITY;
    if (std::isnan(result)) return INFINITY;
    const long double overflow = static_cast<long double>(std::numeric_limits<T>::max()) +
                                 std::ldexp(1.0L, std::numeric_limits<T>::max_exponent - kDigits - 1);
    if (std::fabs(exact) >= overflow) return std::isinf(result) && (result > 0) == (exact > 0) ? 0.0 : INFINITY;
    if (std::isinf(result)) return INFINITY;
    int e;
    std::frexp(exact, &e);
    const long double ulp = std::ldexp(1.0L, std::max(e - kDigits, kMinExponent));
    return static_cast<double>(std::fabs(static_cast<long double>(result) - exact) / ulp);
}

// The largest error seen and where.
struct WorstCase {
    double ulps = 0.0;
    std::string at;
    template <class T>
    void Add(T result, long double exact, const std::string& argument) {
        const double e = UlpError(result, exact);
        if (!(e <= ulps)) {
            ulps = e;
            at = argument;
        }
    }
};

std::string Show(long double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.21Lg", x);
    return text;
}
std::string Show(long double x, long double y) { return Show(x) + ", " + Show(y); }

// A random positive value of type T in [2^e, 2^(e+1)), e from the least subnormal's exponent to the
// largest; every pattern of the binade equally likely.
float InBinadeF(std::mt19937_64& random, int e) {
    const auto r = static_cast<std::uint32_t>(random());
    const std::uint32_t bits = e >= -126 ? static_cast<std::uint32_t>(e + 127) << 23 | (r & 0x7FFFFF)
                                         : (1u << (e + 149)) | (r & ((1u << (e + 149)) - 1));
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
double InBinadeD(std::mt19937_64& random, int e) {
    const std::uint64_t mask = (std::uint64_t{1} << 52) - 1;
    const std::uint64_t bits =
        e >= -1022 ? static_cast<std::uint64_t>(e + 1023) << 52 | (random() & mask)
                   : (std::uint64_t{1} << (e + 1074)) | (random() & ((std::uint64_t{1} << (e + 1074)) - 1));
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
template <class T>
T InBinade(std::mt19937_64& random, int e) {
    if constexpr (sizeof(T) == sizeof(float)) {
        return InBinadeF(random, e);
    } else {
        return InBinadeD(random, e);
    }
}

// Float arguments over every binade of both signs, then uniformly where the render's angles lie.
std::vector<float> StratifiedFloats(std::mt19937_64& random, int perBinade) {
    std::vector<float> v;
    for (int e = -149; e <= 127; ++e)
        for (int i = 0; i < perBinade; ++i) {
            const float x = InBinade<float>(random, e);
            v.push_back(x);
            v.push_back(-x);
        }
    return v;
}

// Floats and doubles closest to multiples of pi/2 and their neighbours, for k up to about 2^20 and beyond.
template <class T>
std::vector<T> NearHalfPiMultiples(std::mt19937_64& random, int count) {
    std::vector<T> v;
    for (int i = 0; i < count; ++i) {
        const int magnitude = static_cast<int>(random() % 40);
        const long double k =
            std::floor(std::ldexp(std::uniform_real_distribution<double>(1.0, 2.0)(random), magnitude));
        T x = static_cast<T>(k * 1.57079632679489661923132169163975144L);
        for (int step = 0; step < 3; ++step) {
            v.push_back(x);
            v.push_back(-x);
            x = std::nextafter(x, std::numeric_limits<T>::infinity());
        }
    }
    return v;
}

// Sine and cosine of floats: every binade, multiples of pi/2 and their neighbours, the render's few pi, and
// above 2^20 (where the reduction is done with the bits of 2/pi); SinCosF is the two, bit for bit.
TEST(ExactMath, FloatSineAndCosineAreCorrectToHalfAnUlpForEveryFloat) {
    std::mt19937_64 random(1);
    std::vector<float> xs = StratifiedFloats(random, Count(1000));
    const std::vector<float> nearMultiples = NearHalfPiMultiples<float>(random, Count(50000));
    xs.insert(xs.end(), nearMultiples.begin(), nearMultiples.end());
    std::uniform_real_distribution<float> angle(-13.0f, 13.0f);
    for (int i = 0; i < Count(500000); ++i) xs.push_back(angle(random));
    for (const float x : {1e5f, -1e5f, 1e10f, 1e30f, -1e30f, FLT_MAX, -FLT_MAX, 0x1p20f, 0x1.fffffep19f, 128.0f,
                          0x1.fffffep6f, 16367173.0f * 0x1p72f})
        xs.push_back(x);
    WorstCase sine, cosine;
    int differing = 0;
    for (const float x : xs) {
        const float s = SinF(x);
        const float c = CosF(x);
        sine.Add(s, std::sin(static_cast<long double>(x)), Show(x));
        cosine.Add(c, std::cos(static_cast<long double>(x)), Show(x));
        float s2, c2;
        SinCosF(x, s2, c2);
        differing += BitsOf(s) != BitsOf(s2) || BitsOf(c) != BitsOf(c2);
    }
    EXPECT_LE(sine.ulps, 0.502) << "sin(" << sine.at << ") over " << xs.size() << " floats";
    EXPECT_LE(cosine.ulps, 0.502) << "cos(" << cosine.at << ")";
    EXPECT_EQ(differing, 0);
}

// Logarithms of floats: every binade including the subnormals, around 1 on both sides, and the powers of
// two, whose log2 is exact.
TEST(ExactMath, FloatLogarithmsAreCorrectToHalfAnUlp) {
    std::mt19937_64 random(2);
    std::vector<float> xs;
    for (int e = -149; e <= 127; ++e)
        for (int i = 0; i < Count(2000); ++i) xs.push_back(InBinade<float>(random, e));
    std::uniform_real_distribution<float> nearOne(0.9f, 1.1f);
    for (int i = 0; i < Count(200000); ++i) xs.push_back(nearOne(random));
    for (float x = 1.0f, y = 1.0f; x < 1.01f; x = std::nextafter(x, 2.0f), y = std::nextafter(y, 0.0f)) {
        xs.push_back(x);
        xs.push_back(y);
    }
    WorstCase natural, base2;
    for (const float x : xs) {
        natural.Add(LogF(x), std::log(static_cast<long double>(x)), Show(x));
        base2.Add(Log2F(x), std::log2(static_cast<long double>(x)), Show(x));
    }
    EXPECT_LE(natural.ulps, 0.501) << "log(" << natural.at << ") over " << xs.size() << " floats";
    EXPECT_LE(base2.ulps, 0.501) << "log2(" << base2.at << ")";
    for (int k = -149; k <= 127; ++k) EXPECT_EQ(Log2F(std::ldexp(1.0f, k)), static_cast<float>(k)) << k;
}

// Hypotenuses of floats from the tiniest to the largest, with results that overflow float only when the
// exact one does, and Pythagorean triples exact at any scale.
TEST(ExactMath, FloatHypotIsCorrectToHalfAnUlpAndExactOnTriples) {
    std::mt19937_64 random(3);
    std::uniform_int_distribution<int> exponent(-149, 127);
    std::uniform_int_distribution<int> near(-30, 30);
    WorstCase worst;
    for (int i = 0; i < Count(500000); ++i) {
        const int ex = exponent(random);
        const float x = InBinade<float>(random, ex) * (random() & 1 ? 1.0f : -1.0f);
        const float y = InBinade<float>(random, i % 2 ? std::clamp(ex + near(random), -149, 127) : exponent(random));
        worst.Add(HypotF(x, y), std::hypot(static_cast<long double>(x), static_cast<long double>(y)), Show(x, y));
    }
    EXPECT_LE(worst.ulps, 0.501) << "hypot(" << worst.at << ")";
    const int triples[][3] = {{3, 4, 5},    {5, 12, 13},     {8, 15, 17},     {7, 24, 25},
                              {20, 21, 29}, {119, 120, 169}, {696, 697, 985}, {4059, 4060, 5741}};
    for (const auto& t : triples)
        for (const int scale : {-149, -140, -60, 0, 60, 100, 117}) {
            const float a = std::ldexp(static_cast<float>(t[0]), scale);
            const float b = std::ldexp(static_cast<float>(t[1]), scale);
            const float c = std::ldexp(static_cast<float>(t[2]), scale);
            if (c == 0.0f || std::isinf(c) || std::ldexp(a, -scale) != static_cast<float>(t[0]))
                continue;  // not representable
            EXPECT_EQ(HypotF(a, b), c) << t[0] << " " << t[1] << " at 2^" << scale;
            EXPECT_EQ(HypotF(-b, a), c) << t[0] << " " << t[1] << " at 2^" << scale;
        }
    EXPECT_EQ(HypotF(FLT_MAX, FLT_MAX), INFINITY);
    EXPECT_EQ(HypotF(FLT_MAX, 1.0f), FLT_MAX);
    EXPECT_EQ(HypotF(0x1p-149f, 0.0f), 0x1p-149f);
}

// Angles in all four quadrants over ratios y/x from 2^-60 to 2^60 and of arguments of any size.
TEST(ExactMath, FloatAtan2IsCorrectToHalfAnUlpInEveryQuadrant) {
    std::mt19937_64 random(4);
    std::uniform_int_distribution<int> exponent(-149, 127);
    std::uniform_int_distribution<int> ratio(-60, 60);
    std::uniform_real_distribution<float> square(-10.0f, 10.0f);
    WorstCase worst;
    for (int i = 0; i < Count(600000); ++i) {
        float x, y;
        if (i % 3 == 0) {
            x = square(random);
            y = square(random);
        } else {
            const int ex = std::clamp(exponent(random), -120, 120);
            x = InBinade<float>(random, ex);
            y = InBinade<float>(random, i % 3 == 1 ? std::clamp(ex + ratio(random), -149, 127) : exponent(random));
            if (random() & 1) x = -x;
            if (random() & 1) y = -y;
        }
        worst.Add(Atan2F(y, x), std::atan2(static_cast<long double>(y), static_cast<long double>(x)), Show(y, x));
    }
    EXPECT_LE(worst.ulps, 0.501) << "atan2(" << worst.at << ")";
}

// Arc sine and cosine of floats: every binade up to 1 of both signs, uniformly, and the floats next to +-1.
TEST(ExactMath, FloatArcSineAndArcCosineAreCorrectToHalfAnUlp) {
    std::mt19937_64 random(5);
    std::vector<float> xs;
    for (int e = -149; e < 0; ++e)
        for (int i = 0; i < Count(1000); ++i) {
            xs.push_back(InBinade<float>(random, e));
            xs.push_back(-xs.back());
        }
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < Count(400000); ++i) xs.push_back(unit(random));
    for (float x = 1.0f; x > 0.999f; x = std::nextafter(x, 0.0f)) {
        xs.push_back(x);
        xs.push_back(-x);
    }
    WorstCase sine, cosine;
    for (const float x : xs) {
        sine.Add(AsinF(x), std::asin(static_cast<long double>(x)), Show(x));
        cosine.Add(AcosF(x), std::acos(static_cast<long double>(x)), Show(x));
    }
    EXPECT_LE(sine.ulps, 0.501) << "asin(" << sine.at << ") over " << xs.size() << " floats";
    EXPECT_LE(cosine.ulps, 0.501) << "acos(" << cosine.at << ")";
}

// Sine and cosine of doubles: every binade of both signs, the doubles nearest multiples of pi/2 (the
// reduction's hard cases), the render's angles up to 13 and a sinc kernel's pi x.
TEST(ExactMath, DoubleSineAndCosineAreWithinAnUlp) {
    std::mt19937_64 random(6);
    std::vector<double> xs;
    for (int e = -1074; e <= 1023; ++e)
        for (int i = 0; i < Count(100); ++i) {
            xs.push_back(InBinade<double>(random, e));
            xs.push_back(-xs.back());
        }
    const std::vector<double> nearMultiples = NearHalfPiMultiples<double>(random, Count(50000));
    xs.insert(xs.end(), nearMultiples.begin(), nearMultiples.end());
    std::uniform_real_distribution<double> angle(-13.0, 13.0);
    for (int i = 0; i < Count(400000); ++i) xs.push_back(angle(random));
    WorstCase sine, cosine;
    for (const double x : xs) {
        sine.Add(Sin(x), std::sin(static_cast<long double>(x)), Show(x));
        cosine.Add(Cos(x), std::cos(static_cast<long double>(x)), Show(x));
    }
    EXPECT_LE(sine.ulps, 0.8) << "sin(" << sine.at << ") over " << xs.size() << " doubles";
    EXPECT_LE(cosine.ulps, 0.8) << "cos(" << cosine.at << ")";
}

// Huge angles, reduced with the bits of 2/pi: round numbers, the largest double, random ones up to 2^1024
// and the double closest of all to a multiple of pi/2 (6381956970095103 * 2^797).
TEST(ExactMath, DoubleSineAndCosineOfHugeAnglesAreWithinAnUlp) {
    std::vector<double> xs = {1e5,
                              1e10,
                              1e22,
                              1e30,
                              1e100,
                              1e300,
                              DBL_MAX,
                              -DBL_MAX,
                              1024.0,
                              1023.9999999999999,
                              std::ldexp(6381956970095103.0, 797),
                              -std::ldexp(6381956970095103.0, 797)};
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int> exponent(10, 1023);
    for (int i = 0; i < Count(100000); ++i) xs.push_back(InBinade<double>(random, exponent(random)));
    WorstCase sine, cosine;
    for (const double x : xs) {
        sine.Add(Sin(x), std::sin(static_cast<long double>(x)), Show(x));
        cosine.Add(Cos(x), std::cos(static_cast<long double>(x)), Show(x));
    }
    EXPECT_LE(sine.ulps, 0.8) << "sin(" << sine.at << ")";
    EXPECT_LE(cosine.ulps, 0.8) << "cos(" << cosine.at << ")";
}

// Arc cosine of doubles: every binade of both signs, uniformly over [-1, 1], and the doubles next to +-1.
TEST(ExactMath, DoubleArcCosineIsWithinAnUlp) {
    std::mt19937_64 random(8);
    std::vector<double> xs;
    for (int e = -1074; e < 0; ++e)
        for (int i = 0; i < Count(100); ++i) {
            const double x = InBinade<double>(random, e);
            xs.push_back(x);
            xs.push_back(-x);
            xs.push_back(1.0 - 0.5 * x);  // near 1
        }
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < Count(400000); ++i) xs.push_back(unit(random));
    double x = 1.0;
    for (int i = 0; i < 1000; ++i, x = std::nextafter(x, 0.0)) {
        xs.push_back(x);
        xs.push_back(-x);
    }
    WorstCase worst;
    for (const double v : xs) worst.Add(Acos(v), std::acos(static_cast<long double>(v)), Show(v));
    EXPECT_LE(worst.ulps, 0.7) << "acos(" << worst.at << ") over " << xs.size() << " doubles";
}

// Logarithms of doubles: every binade including the subnormals, the render's 1 to 1e5, around 1, and the
// powers of two, whose log2 is exact.
TEST(ExactMath, DoubleLogarithmsAreWithinAnUlp) {
    std::mt19937_64 random(9);
    std::vector<double> xs;
    for (int e = -1074; e <= 1023; ++e)
        for (int i = 0; i < Count(200); ++i) xs.push_back(InBinade<double>(random, e));
    std::uniform_real_distribution<double> pixels(1.0, 1e5);
    std::uniform_real_distribution<double> nearOne(0.99, 1.01);
    for (int i = 0; i < Count(200000); ++i) {
        xs.push_back(pixels(random));
        xs.push_back(nearOne(random));
    }
    double up = 1.0, down = 1.0;
    for (int i = 0; i < 1000; ++i, up = std::nextafter(up, 2.0), down = std::nextafter(down, 0.0)) {
        xs.push_back(up);
        xs.push_back(down);
    }
    WorstCase natural, base2;
    for (const double x : xs) {
        natural.Add(Log(x), std::log(static_cast<long double>(x)), Show(x));
        base2.Add(Log2(x), std::log2(static_cast<long double>(x)), Show(x));
    }
    EXPECT_LE(natural.ulps, 0.51) << "log(" << natural.at << ") over " << xs.size() << " doubles";
    EXPECT_LE(base2.ulps, 0.51) << "log2(" << base2.at << ")";
    for (int k = -1074; k <= 1023; ++k) EXPECT_EQ(Log2(std::ldexp(1.0, k)), static_cast<double>(k)) << k;
}

// Powers: bases over the whole range with moderate exponents, results from the subnormals to the overflow
// threshold, bases near 1 with huge exponents, negative bases with integer exponents (the sign), and results
// that are exact.
TEST(ExactMath, PowIsWithinAnUlp) {
    std::mt19937_64 random(10);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> exponent(-1074, 1023);
    WorstCase worst;
    for (int i = 0; i < Count(600000); ++i) {
        double x, y;
        switch (i % 5) {
            case 0:  // any base, exponent in [-3, 3]
                x = InBinade<double>(random, exponent(random));
                y = 6.0 * unit(random) - 3.0;
                break;
            case 1:  // results over the whole range, up to and beyond overflow and underflow
                x = InBinade<double>(random, exponent(random) / 4);
                y = (1500.0 * unit(random) - 760.0) / std::log(x);
                break;
            case 2:  // bases near 1, exponents up to 2^40
                x = 1.0 + std::ldexp(unit(random) - 0.5, -static_cast<int>(random() % 50));
                y = (1400.0 * unit(random) - 700.0) / std::log(x);
                break;
            case 3:  // negative bases, integer exponents
                x = -InBinade<double>(random, static_cast<int>(random() % 40) - 20);
                y = std::floor(160.0 * unit(random) - 80.0);
                break;
            default:  // the render's range
                x = 1e-3 + 1e4 * unit(random);
                y = 8.0 * unit(random) - 4.0;
        }
        worst.Add(Pow(x, y), std::pow(static_cast<long double>(x), static_cast<long double>(y)), Show(x, y));
    }
    EXPECT_LE(worst.ulps, 0.52) << "pow(" << worst.at << ")";
    const double exact[][3] = {{2.0, 10.0, 1024.0},     {10.0, 2.0, 100.0},         {4.0, 0.5, 2.0},
                               {9.0, 0.5, 3.0},         {0.25, -0.5, 2.0},          {2.0, -1074.0, 0x1p-1074},
                               {2.0, 1023.0, 0x1p1023}, {-2.0, 3.0, -8.0},          {-2.0, -3.0, -0.125},
                               {-3.0, 4.0, 81.0},       {10.0, 22.0, 1e22},         {5.0, -2.0, 0.04},
                               {1.5, 2.0, 2.25},        {0x1p-1000, 1.0, 0x1p-1000}};
    for (const auto& c : exact) EXPECT_EQ(Pow(c[0], c[1]), c[2]) << c[0] << "^" << c[1];
    for (int i = 0; i < Count(30000); ++i) {
        const double root = std::floor(9e7 * unit(random)) + 1.0;  // its square exact
        EXPECT_EQ(Pow(root * root, 0.5), root);
        const double x = InBinade<double>(random, exponent(random));
        ASSERT_LE(UlpError(Pow(x, 0.5), std::sqrt(static_cast<long double>(x))), 0.52) << Show(x);
    }
}

// The values the render and IEEE 754 rely on, bit for bit: signed zeros, infinities, NaN, the rounded pi.
TEST(ExactMath, SpecialValuesAreExact) {
    const float nanF = std::numeric_limits<float>::quiet_NaN();
    const float infF = INFINITY;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = INFINITY;
    const float piF = 0x1.921fb6p+1f;
    const float halfPiF = 0x1.921fb6p+0f;
    const double pi = 0x1.921fb54442d18p+1;
    const double halfPi = 0x1.921fb54442d18p+0;
    struct Case {
        const char* what;
        double result;  // floats converted, exactly
        double expected;
    };
    const Case cases[] = {
        {"sinf(+0)", SinF(0.0f), 0.0},
        {"sinf(-0)", SinF(-0.0f), -0.0},
        {"cosf(+0)", CosF(0.0f), 1.0},
        {"cosf(-0)", CosF(-0.0f), 1.0},
        {"sinf(1e-30)", SinF(1e-30f), 1e-30f},
        {"sinf(-min subnormal)", SinF(-0x1p-149f), -0x1p-149f},
        {"sinf(inf)", SinF(infF), nan},
        {"cosf(-inf)", CosF(-infF), nan},
        {"sinf(nan)", SinF(nanF), nan},
        {"sin(+0)", Sin(0.0), 0.0},
        {"sin(-0)", Sin(-0.0), -0.0},
        {"sin(-1e-300)", Sin(-1e-300), -1e-300},
        {"sin(min subnormal)", Sin(0x1p-1074), 0x1p-1074},
        {"cos(+0)", Cos(0.0), 1.0},
        {"cos(-0)", Cos(-0.0), 1.0},
        {"cos(1e-10)", Cos(1e-10), 1.0},
        {"sin(-inf)", Sin(-inf), nan},
        {"cos(inf)", Cos(inf), nan},
        {"cos(nan)", Cos(nan), nan},
        {"logf(1)", LogF(1.0f), 0.0},
        {"log2f(1)", Log2F(1.0f), 0.0},
        {"logf(+0)", LogF(0.0f), -inf},
        {"logf(-0)", LogF(-0.0f), -inf},
        {"logf(-1)", LogF(-1.0f), nan},
        {"logf(-min subnormal)", LogF(-0x1p-149f), nan},
        {"log2f(-inf)", Log2F(-infF), nan},
        {"logf(inf)", LogF(infF), inf},
        {"log2f(nan)", Log2F(nanF), nan},
        {"log2f(min subnormal)", Log2F(0x1p-149f), -149.0},
        {"log(1)", Log(1.0), 0.0},
        {"log2(1)", Log2(1.0), 0.0},
        {"log(+0)", Log(0.0), -inf},
        {"log2(-0)", Log2(-0.0), -inf},
        {"log(-1e-300)", Log(-1e-300), nan},
        {"log(-inf)", Log(-inf), nan},
        {"log2(inf)", Log2(inf), inf},
        {"log(nan)", Log(nan), nan},
        {"log2(min subnormal)", Log2(0x1p-1074), -1074.0},
        {"hypotf(3, 4)", HypotF(3.0f, 4.0f), 5.0},
        {"hypotf(-3, -4)", HypotF(-3.0f, -4.0f), 5.0},
        {"hypotf(+0, -0)", HypotF(0.0f, -0.0f), 0.0},
        {"hypotf(inf, nan)", HypotF(infF, nanF), inf},
        {"hypotf(nan, -inf)", HypotF(nanF, -infF), inf},
        {"hypotf(nan, 1)", HypotF(nanF, 1.0f), nan},
        {"hypotf(1e30, 1e30)", HypotF(1e30f, 1e30f), static_cast<float>(1e30f * 1.41421356237309504880L)},
        {"hypotf(1e-40, 1e-40)", HypotF(1e-40f, 1e-40f), static_cast<float>(1e-40f * 1.41421356237309504880L)},
        {"atan2f(+0, +0)", Atan2F(0.0f, 0.0f), 0.0},
        {"atan2f(-0, +0)", Atan2F(-0.0f, 0.0f), -0.0},
        {"atan2f(+0, -0)", Atan2F(0.0f, -0.0f), piF},
        {"atan2f(-0, -0)", Atan2F(-0.0f, -0.0f), -piF},
        {"atan2f(+0, -1)", Atan2F(0.0f, -1.0f), piF},
        {"atan2f(-0, -1)", Atan2F(-0.0f, -1.0f), -piF},
        {"atan2f(+0, 1)", Atan2F(0.0f, 1.0f), 0.0},
        {"atan2f(-0, 1)", Atan2F(-0.0f, 1.0f), -0.0},
        {"atan2f(1, +0)", Atan2F(1.0f, 0.0f), halfPiF},
        {"atan2f(1, -0)", Atan2F(1.0f, -0.0f), halfPiF},
        {"atan2f(-1, +0)", Atan2F(-1.0f, 0.0f), -halfPiF},
        {"atan2f(1, 1)", Atan2F(1.0f, 1.0f), 0x1.921fb6p-1f},
        {"atan2f(1, -1)", Atan2F(1.0f, -1.0f), 0x1.2d97c8p+1f},
        {"atan2f(-1, -1)", Atan2F(-1.0f, -1.0f), -0x1.2d97c8p+1f},
        {"atan2f(-1, 1)", Atan2F(-1.0f, 1.0f), -0x1.921fb6p-1f},
        {"atan2f(inf, inf)", Atan2F(infF, infF), 0x1.921fb6p-1f},
        {"atan2f(-inf, -inf)", Atan2F(-infF, -infF), -0x1.2d97c8p+1f},
        {"atan2f(inf, 5)", Atan2F(infF, 5.0f), halfPiF},
        {"atan2f(-5, inf)", Atan2F(-5.0f, infF), -0.0},
        {"atan2f(5, -inf)", Atan2F(5.0f, -infF), piF},
        {"atan2f(nan, 1)", Atan2F(nanF, 1.0f), nan},
        {"atan2f(1, nan)", Atan2F(1.0f, nanF), nan},
        {"atan2f(max, min subnormal)", Atan2F(FLT_MAX, 0x1p-149f), halfPiF},
        {"atan2f(min subnormal, max)", Atan2F(0x1p-149f, FLT_MAX), 0.0},
        {"asinf(+0)", AsinF(0.0f), 0.0},
        {"asinf(-0)", AsinF(-0.0f), -0.0},
        {"asinf(1)", AsinF(1.0f), halfPiF},
        {"asinf(-1)", AsinF(-1.0f), -halfPiF},
        {"asinf(1.0000001)", AsinF(0x1.000002p+0f), nan},
        {"asinf(-inf)", AsinF(-infF), nan},
        {"asinf(nan)", AsinF(nanF), nan},
        {"acosf(1)", AcosF(1.0f), 0.0},
        {"acosf(-1)", AcosF(-1.0f), piF},
        {"acosf(0)", AcosF(0.0f), halfPiF},
        {"acosf(-0)", AcosF(-0.0f), halfPiF},
        {"acosf(-1.0000001)", AcosF(-0x1.000002p+0f), nan},
        {"acosf(nan)", AcosF(nanF), nan},
        {"acos(1)", Acos(1.0), 0.0},
        {"acos(-1)", Acos(-1.0), pi},
        {"acos(+0)", Acos(0.0), halfPi},
        {"acos(-0)", Acos(-0.0), halfPi},
        {"acos(1 + ulp)", Acos(0x1.0000000000001p+0), nan},
        {"acos(-inf)", Acos(-inf), nan},
        {"acos(nan)", Acos(nan), nan},
        {"pow(nan, 0)", Pow(nan, 0.0), 1.0},
        {"pow(inf, -0)", Pow(inf, -0.0), 1.0},
        {"pow(-3, 0)", Pow(-3.0, 0.0), 1.0},
        {"pow(1, nan)", Pow(1.0, nan), 1.0},
        {"pow(1, -inf)", Pow(1.0, -inf), 1.0},
        {"pow(-1, inf)", Pow(-1.0, inf), 1.0},
        {"pow(-1, -inf)", Pow(-1.0, -inf), 1.0},
        {"pow(-1, 3)", Pow(-1.0, 3.0), -1.0},
        {"pow(-1, 2^60)", Pow(-1.0, 0x1p60), 1.0},
        {"pow(nan, 1)", Pow(nan, 1.0), nan},
        {"pow(2, nan)", Pow(2.0, nan), nan},
        {"pow(-2, 0.5)", Pow(-2.0, 0.5), nan},
        {"pow(-2, inf)", Pow(-2.0, inf), inf},
        {"pow(-0.5, inf)", Pow(-0.5, inf), 0.0},
        {"pow(0.5, -inf)", Pow(0.5, -inf), inf},
        {"pow(2, -inf)", Pow(2.0, -inf), 0.0},
        {"pow(+0, -3)", Pow(0.0, -3.0), inf},
        {"pow(-0, -3)", Pow(-0.0, -3.0), -inf},
        {"pow(-0, -2)", Pow(-0.0, -2.0), inf},
        {"pow(-0, -0.5)", Pow(-0.0, -0.5), inf},
        {"pow(-0, -inf)", Pow(-0.0, -inf), inf},
        {"pow(-0, 3)", Pow(-0.0, 3.0), -0.0},
        {"pow(-0, 2)", Pow(-0.0, 2.0), 0.0},
        {"pow(-0, 0.5)", Pow(-0.0, 0.5), 0.0},
        {"pow(+0, inf)", Pow(0.0, inf), 0.0},
        {"pow(inf, -1)", Pow(inf, -1.0), 0.0},
        {"pow(inf, 0.5)", Pow(inf, 0.5), inf},
        {"pow(-inf, 3)", Pow(-inf, 3.0), -inf},
        {"pow(-inf, 2)", Pow(-inf, 2.0), inf},
        {"pow(-inf, 0.5)", Pow(-inf, 0.5), inf},
        {"pow(-inf, -3)", Pow(-inf, -3.0), -0.0},
        {"pow(-inf, -2)", Pow(-inf, -2.0), 0.0},
        {"pow(10, 400)", Pow(10.0, 400.0), inf},
        {"pow(-10, 401)", Pow(-10.0, 401.0), -inf},
        {"pow(10, -400)", Pow(10.0, -400.0), 0.0},
        {"pow(-10, -401)", Pow(-10.0, -401.0), -0.0},
        {"pow(1 + ulp, 2^70)", Pow(0x1.0000000000001p+0, 0x1p70), inf},
        {"pow(1 - ulp, 2^70)", Pow(0x1.fffffffffffffp-1, 0x1p70), 0.0},
        {"pow(7, 2^-70)", Pow(7.0, 0x1p-70), 1.0},
        {"pow(min subnormal, 0.5)", Pow(0x1p-1074, 0.5), 0x1p-537},
        {"pow(2, -1075)", Pow(2.0, -1075.0), 0.0},
        {"pow(2, 1024)", Pow(2.0, 1024.0), inf},
    };
    for (const Case& c : cases) {
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(c.result)) << c.what << " = " << c.result;
        } else {
            EXPECT_EQ(BitsOf(c.result), BitsOf(c.expected)) << c.what << " = " << c.result << ", not " << c.expected;
        }
    }
}

// A digest of the results over fixed arguments, recorded when the functions were written: every build of
// every platform must compute the same bits (a different digest means different pixels, and the render
// golden hashes would change with it).
TEST(ExactMath, ResultsAreTheRecordedBits) {
    // Arguments made from integers only, the same on every platform; FNV-1a over the result patterns.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    const auto next = [&] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return state >> 11;  // 53 bits
    };
    const auto unit = [&] { return static_cast<double>(next()) * 0x1p-53; };  // [0, 1), exact
    std::uint64_t digest = 0xCBF29CE484222325u;
    const auto mix = [&](std::uint64_t bits) {
        for (int i = 0; i < 8; ++i) digest = (digest ^ ((bits >> (8 * i)) & 0xFF)) * 0x100000001B3u;
    };
    const auto mixF = [&](float v) { mix(BitsOf(v)); };
    const auto mixD = [&](double v) { mix(BitsOf(v)); };
    // One generator call a statement: the order of a call's arguments is the compiler's choice.
    const auto binade = [&](int count, int least) {
        const double m = unit() + 1.0;
        return std::ldexp(m, static_cast<int>(next() % static_cast<std::uint64_t>(count)) + least);
    };
    for (int i = 0; i < 20000; ++i) {
        const float angle = static_cast<float>(40.0 * unit() - 20.0);
        const float big = static_cast<float>(binade(128, 0));
        const float positive = static_cast<float>(binade(277, -149));
        const float unitF = static_cast<float>(2.0 * unit() - 1.0);
        float s, c;
        SinCosF(angle, s, c);
        mixF(s);
        mixF(c);
        mixF(SinF(big));
        mixF(CosF(big));
        mixF(LogF(positive));
        mixF(Log2F(positive));
        mixF(HypotF(angle, unitF));
        mixF(Atan2F(unitF, angle));
        mixF(AsinF(unitF));
        mixF(AcosF(unitF));
        const double angleD = 26.0 * unit() - 13.0;
        const double bigD = binade(1024, 0);
        const double positiveD = binade(2098, -1074);
        const double cosine = 2.0 * unit() - 1.0;
        const double power = 4.0 * unit() - 2.0;
        const double base = 1e-3 + 1e4 * unit();
        const double renderPower = 8.0 * unit() - 4.0;
        mixD(Sin(angleD));
        mixD(Cos(angleD));
        mixD(Sin(bigD));
        mixD(Cos(bigD));
        mixD(Acos(cosine));
        mixD(Log(positiveD));
        mixD(Log2(positiveD));
        mixD(Pow(positiveD, power));
        mixD(Pow(base, renderPower));
    }
    EXPECT_EQ(digest, 11825153174510245761u);
}

}  // namespace
}  // namespace orbivane::exact
