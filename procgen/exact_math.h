// Elementary functions that give the same bits on every platform, for the pixel path's angles and logarithms.
//
// Each is built from correctly rounded IEEE steps only (+ - * / and sqrt on float and double, integer
// operations, bit casts and comparisons), with no C library call, no fused multiply-add and no long double,
// so an SSE2 build on Linux, 64-bit Windows and 32-bit Windows (-msse2 -mfpmath=sse) returns the same result
// for the same argument, at any optimisation level. The float functions work in double and round once, so
// they are all but correctly rounded. Errors are against the exact value, in units of the last place of the
// result type there (ulp); "within 1 ulp" means the result is the correctly rounded one or a neighbour. The
// names are the code's own so that no compiler mistakes them for the library's builtins.
#pragma once

namespace orbivane::exact {

// sin, cos and both at once of a float; SinCosF gives SinF's and CosF's bits. At most 0.502 ulp for every
// finite x, however large (above 2^20 the reduction uses the bits of 2/pi).
// sin(+-0) = +-0 and sin(x) = x for tiny x (subnormals included); cos(+-0) = 1; +-inf and NaN give NaN.
float SinF(float x);
float CosF(float x);
void SinCosF(float x, float& sine, float& cosine);

// Natural and base-2 logarithm of a float, subnormals included. At most 0.501 ulp.
// log(1) = +0; log2(2^k) = k exactly; log(+-0) = -inf; log(x < 0) and log(-inf) = NaN; log(+inf) = +inf;
// NaN gives NaN.
float LogF(float x);
float Log2F(float x);

// sqrt(x^2 + y^2) of floats, with nothing overflowing or underflowing on the way. At most 0.501 ulp, and
// exact when the result is a float, as for (3, 4) -> 5. hypot(+-inf, y) = +inf even for a NaN y; otherwise a
// NaN gives NaN. The signs of the arguments never matter.
float HypotF(float x, float y);

// The angle of the point (x, y), in [-pi, pi]. At most 0.501 ulp. The sign of the result is y's, zeros
// included: atan2(+-0, +0) = +-0, atan2(+-0, -0) = +-pi, atan2(+-0, x < 0) = +-pi, atan2(+-0, x > 0) = +-0,
// atan2(y != 0, +-0) = +-pi/2, atan2(+-inf, +inf) = +-pi/4, atan2(+-inf, -inf) = +-3pi/4,
// atan2(+-inf, finite) = +-pi/2, atan2(finite, +inf) = +-0, atan2(finite, -inf) = +-pi; a NaN gives NaN.
// pi, pi/2, pi/4 and 3pi/4 are the correctly rounded floats.
float Atan2F(float y, float x);

// Arc sine in [-pi/2, pi/2] and arc cosine in [0, pi] of a float. At most 0.501 ulp.
// asin(+-0) = +-0, asin(+-1) = +-pi/2 rounded; acos(1) = +0, acos(-1) = pi rounded, acos(+-0) = pi/2
// rounded; NaN outside [-1, 1] and for NaN.
float AsinF(float x);
float AcosF(float x);

// sin and cos of a double. Within 1 ulp (at most 0.76 measured) for every finite x, however large (beyond
// 1024, or within 2^-20 of a multiple of pi/2, the reduction uses the bits of 2/pi).
// sin(+-0) = +-0 and sin(x) = x for |x| < 2^-26; cos(+-0) = 1; +-inf and NaN give NaN.
double Sin(double x);
double Cos(double x);

// Arc cosine of a double, in [0, pi]. Within 1 ulp (at most 0.66 measured).
// acos(1) = +0, acos(-1) = pi rounded, acos(+-0) = pi/2 rounded; NaN outside [-1, 1] and for NaN.
double Acos(double x);

// Natural and base-2 logarithm of a double, subnormals included. Within 1 ulp (at most 0.51 measured).
// log(1) = +0; log2(2^k) = k exactly; log(+-0) = -inf; log(x < 0) and log(-inf) = NaN; log(+inf) = +inf;
// NaN gives NaN.
double Log(double x);
double Log2(double x);

// x to the power y. Within 1 ulp (at most 0.51 measured), subnormal results included; a result that is a
// double comes out exactly (2^10, 10^2, 4^0.5, (-2)^3). The IEEE 754 cases: pow(x, +-0) = 1 and pow(1, y) = 1
// even for a NaN; pow(-1, +-inf) = 1; pow(x < 0, integer y) = (-1)^y |x|^y, pow(x < 0, finite non-integer y) =
// NaN; pow(+-0, y < 0) = +-inf for odd integer y, +inf otherwise; pow(+-0, y > 0) = +-0 for odd integer y,
// +0 otherwise; pow(-inf, y < 0) = -0 for odd integer y, +0 otherwise; pow(-inf, y > 0) = -inf for odd
// integer y, +inf otherwise; pow(+inf, y < 0) = +0, pow(+inf, y > 0) = +inf; |x| < 1 to the +inf gives +0
// and to the -inf +inf, |x| > 1 the reverse; overflow gives +-inf, underflow +-0.
// So pow(x, 0.5) is sqrt(x) within 1 ulp (exactly where the root is a double), but for -0 and -inf, which
// give +0 and +inf.
double Pow(double x, double y);

}  // namespace orbivane::exact
