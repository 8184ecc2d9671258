// Resampling kernels carried by every pyramid.
#pragma once

struct sincType;

// Lanczos-2 averaged over sub-positions (the default kernel).
void initGaussianPyrTable_sinc(sincType* kernel);
// A narrow Gaussian that reaches exactly 0 at distance 2.
void initGaussianPyrTable_gauss(sincType* kernel);
// Stores five taps of phase p (0..127), summing to 1, in all the kernel's
// tables: the integer ones take the float taps times 2048 (32768), truncated,
// the last tap making up the whole.
void StoreKernelPhase(sincType* kernel, int p, const float w[5]);
