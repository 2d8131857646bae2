// Cost of the platform-independent elementary functions against the C library's, per call, over the
// arguments the render gives them: 4096 independent calls a round, so a result never waits for the last one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "procgen/exact_math.h"

namespace {

namespace exact = orbivane::exact;

// Each argument table has this length, Time2 indexes up to it, and CountCalls reports it as the
// calls in one round, so the per-call figure is right only while all three use the same number.
constexpr std::size_t kCalls = 4096;

// Uniform arguments in [lo, hi), or spread evenly over the binades with `logarithmic`.
template <class T>
std::vector<T> Arguments(double lo, double hi, bool logarithmic = false, unsigned seed = 1) {
    // A fixed seed gives the same arguments on every run, so timings can be compared between runs
    // and both sides of a pair see equal input.
    std::mt19937 random(seed);
    // With `logarithmic` the draw is made between the logarithms of the bounds, so lo must be
    // above zero. For 1e-3 to 1e4 it picks between about -6.9 and 9.2, and each factor of ten gets
    // about a seventh of the values; a plain uniform draw would put nine tenths of them above
    // 1000.
    std::uniform_real_distribution<double> pick(logarithmic ? std::log(lo) : lo, logarithmic ? std::log(hi) : hi);
    std::vector<T> v(kCalls);
    // Values are drawn as double and narrowed last, so float and double tables of the same range
    // and seed hold the same arguments up to rounding.
    for (T& x : v) x = static_cast<T>(logarithmic ? std::exp(pick(random)) : pick(random));
    return v;
}

// Seconds per call, shown as ns by the reporter's prefix.
void CountCalls(benchmark::State& state) {
    // The rate flag multiplies by the iterations and divides by the elapsed time, giving calls per
    // second, and the invert flag turns that into seconds per call. 1000 rounds in 8.192 ms make
    // 5e8 calls per second, hence 2e-9, shown as 2n.
    state.counters["per_call"] = benchmark::Counter(
        static_cast<double>(kCalls), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// F is a template parameter so that the lambda can be inlined: through a function pointer each
// call would also pay for the indirection.
template <class T, class F>
void Time(benchmark::State& state, const std::vector<T>& xs, F f) {
    // Without DoNotOptimize the compiler could drop calls whose results go unused.
    for (auto _ : state)
        for (const T x : xs) benchmark::DoNotOptimize(f(x));
    CountCalls(state);
}

// Elements of ys go to f as its first argument, the order of atan2. Both tables must hold at least
// kCalls values, since the indexing is unchecked.
template <class T, class F>
void Time2(benchmark::State& state, const std::vector<T>& ys, const std::vector<T>& xs, F f) {
    for (auto _ : state)
        for (std::size_t i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(f(ys[i], xs[i]));
    CountCalls(state);
}

// Angles within a few pi, as the shading's.
const std::vector<float>& AnglesF() {
    // Built on first use and then shared by reference; callers fetch it before the timed loop
    // starts, so making it is not measured.
    static const std::vector<float> v = Arguments<float>(-10.0, 10.0);
    return v;
}
const std::vector<double>& Angles() {
    static const std::vector<double> v = Arguments<double>(-10.0, 10.0);
    return v;
}
// Logarithms' arguments from 1e-3 to 1e4, evenly over the binades.
const std::vector<float>& ScalesF() {
    static const std::vector<float> v = Arguments<float>(1e-3, 1e4, true);
    return v;
}
const std::vector<double>& Scales() {
    static const std::vector<double> v = Arguments<double>(1e-3, 1e4, true);
    return v;
}
// The whole domain of arcsine and arccosine; beyond it the library functions return NaN.
const std::vector<float>& UnitF() {
    static const std::vector<float> v = Arguments<float>(-1.0, 1.0);
    return v;
}
const std::vector<double>& Unit() {
    static const std::vector<double> v = Arguments<double>(-1.0, 1.0);
    return v;
}
// Seed 2 keeps this table independent of AnglesF. With the same seed y would equal x in every
// pair, and atan2 would see only two directions.
const std::vector<float>& OtherAnglesF() {
    static const std::vector<float> v = Arguments<float>(-10.0, 10.0, false, 2);
    return v;
}
// A seed other than that of Scales, or the exponent would rise in step with the base's logarithm.
// Powers stay within about 1e-12 to 1e12, far from overflow in double.
const std::vector<double>& Exponents() {
    static const std::vector<double> v = Arguments<double>(-3.0, 3.0, false, 2);
    return v;
}

void BM_SinF_Exact(benchmark::State& s) {
    Time(s, AnglesF(), [](float x) { return exact::SinF(x); });
}
void BM_SinF_Library(benchmark::State& s) {
    // A float argument selects the float overload, so both sides work in single precision.
    Time(s, AnglesF(), [](float x) { return std::sin(x); });
}
void BM_CosF_Exact(benchmark::State& s) {
    Time(s, AnglesF(), [](float x) { return exact::CosF(x); });
}
void BM_CosF_Library(benchmark::State& s) {
    Time(s, AnglesF(), [](float x) { return std::cos(x); });
}
void BM_SinCosF_Exact(benchmark::State& s) {
    Time(s, AnglesF(), [](float x) {
        float sine, cosine;
        exact::SinCosF(x, sine, cosine);
        // Returning the sum makes both outputs count as used; the library case pays for the same
        // addition.
        return sine + cosine;
    });
}
void BM_SinCosF_Library(benchmark::State& s) {
    Time(s, AnglesF(), [](float x) { return std::sin(x) + std::cos(x); });  // one sincosf call
}
void BM_LogF_Exact(benchmark::State& s) {
    Time(s, ScalesF(), [](float x) { return exact::LogF(x); });
}
void BM_LogF_Library(benchmark::State& s) {
    Time(s, ScalesF(), [](float x) { return std::log(x); });
}
void BM_Log2F_Exact(benchmark::State& s) {
    Time(s, ScalesF(), [](float x) { return exact::Log2F(x); });
}
void BM_Log2F_Library(benchmark::State& s) {
    Time(s, ScalesF(), [](float x) { return std::log2(x); });
}
void BM_HypotF_Exact(benchmark::State& s) {
    Time2(s, AnglesF(), OtherAnglesF(), [](float y, float x) { return exact::HypotF(x, y); });
}
void BM_HypotF_Library(benchmark::State& s) {
    Time2(s, AnglesF(), OtherAnglesF(), [](float y, float x) { return std::hypot(x, y); });
}
void BM_Atan2F_Exact(benchmark::State& s) {
    Time2(s, AnglesF(), OtherAnglesF(), [](float y, float x) { return exact::Atan2F(y, x); });
}
void BM_Atan2F_Library(benchmark::State& s) {
    Time2(s, AnglesF(), OtherAnglesF(), [](float y, float x) { return std::atan2(y, x); });
}
void BM_AsinF_Exact(benchmark::State& s) {
    Time(s, UnitF(), [](float x) { return exact::AsinF(x); });
}
void BM_AsinF_Library(benchmark::State& s) {
    Time(s, UnitF(), [](float x) { return std::asin(x); });
}
void BM_AcosF_Exact(benchmark::State& s) {
    Time(s, UnitF(), [](float x) { return exact::AcosF(x); });
}
void BM_AcosF_Library(benchmark::State& s) {
    Time(s, UnitF(), [](float x) { return std::acos(x); });
}
void BM_Sin_Exact(benchmark::State& s) {
    Time(s, Angles(), [](double x) { return exact::Sin(x); });
}
void BM_Sin_Library(benchmark::State& s) {
    Time(s, Angles(), [](double x) { return std::sin(x); });
}
void BM_Cos_Exact(benchmark::State& s) {
    Time(s, Angles(), [](double x) { return exact::Cos(x); });
}
void BM_Cos_Library(benchmark::State& s) {
    Time(s, Angles(), [](double x) { return std::cos(x); });
}
void BM_Acos_Exact(benchmark::State& s) {
    Time(s, Unit(), [](double x) { return exact::Acos(x); });
}
void BM_Acos_Library(benchmark::State& s) {
    Time(s, Unit(), [](double x) { return std::acos(x); });
}
void BM_Log_Exact(benchmark::State& s) {
    Time(s, Scales(), [](double x) { return exact::Log(x); });
}
void BM_Log_Library(benchmark::State& s) {
    Time(s, Scales(), [](double x) { return std::log(x); });
}
void BM_Log2_Exact(benchmark::State& s) {
    Time(s, Scales(), [](double x) { return exact::Log2(x); });
}
void BM_Log2_Library(benchmark::State& s) {
    Time(s, Scales(), [](double x) { return std::log2(x); });
}
void BM_Pow_Exact(benchmark::State& s) {
    // The base comes from the first table and the exponent from the second, hence the lambda's x
    // before y.
    Time2(s, Scales(), Exponents(), [](double x, double y) { return exact::Pow(x, y); });
}
void BM_Pow_Library(benchmark::State& s) {
    Time2(s, Scales(), Exponents(), [](double x, double y) { return std::pow(x, y); });
}

// Only cases registered here run, in this order by default, which puts each exact function next to
// its library counterpart in the report.
BENCHMARK(BM_SinF_Exact);
BENCHMARK(BM_SinF_Library);
BENCHMARK(BM_CosF_Exact);
BENCHMARK(BM_CosF_Library);
BENCHMARK(BM_SinCosF_Exact);
BENCHMARK(BM_SinCosF_Library);
BENCHMARK(BM_LogF_Exact);
BENCHMARK(BM_LogF_Library);
BENCHMARK(BM_Log2F_Exact);
BENCHMARK(BM_Log2F_Library);
BENCHMARK(BM_HypotF_Exact);
BENCHMARK(BM_HypotF_Library);
BENCHMARK(BM_Atan2F_Exact);
BENCHMARK(BM_Atan2F_Library);
BENCHMARK(BM_AsinF_Exact);
BENCHMARK(BM_AsinF_Library);
BENCHMARK(BM_AcosF_Exact);
BENCHMARK(BM_AcosF_Library);
BENCHMARK(BM_Sin_Exact);
BENCHMARK(BM_Sin_Library);
BENCHMARK(BM_Cos_Exact);
BENCHMARK(BM_Cos_Library);
BENCHMARK(BM_Acos_Exact);
BENCHMARK(BM_Acos_Library);
BENCHMARK(BM_Log_Exact);
BENCHMARK(BM_Log_Library);
BENCHMARK(BM_Log2_Exact);
BENCHMARK(BM_Log2_Library);
BENCHMARK(BM_Pow_Exact);
BENCHMARK(BM_Pow_Library);

}  // namespace
