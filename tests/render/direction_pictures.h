// Pictures whose colours encode directions on the sphere: (x, y, z) in
// -1..1 as red, green and blue in 0..1.
#pragma once

#include <cmath>
#include <cstdint>

inline void EncodeDirection(const double d[3], float* c) {
    for (int i = 0; i < 3; ++i) c[i] = float(0.5 + 0.5 * d[i]);
    c[3] = 1.0f;
}

inline void DecodeDirection(const float* c, double d[3]) {
    double m = 0;
    for (int i = 0; i < 3; ++i) d[i] = 2.0 * c[i] - 1.0, m += d[i] * d[i];
    for (int i = 0; i < 3; ++i) d[i] /= std::sqrt(m);
}

// The direction input mode 1 reads at pixel (x, y) of a w x h picture (input
// positions run from the pixels' outer edges, so a pixel's centre is at
// (x + 0.5) / w).
inline void EquirectangularPixel(int64_t x, int64_t y, int64_t w, int64_t h, float* c) {
    const double lam = 2.0 * M_PI * (1.0 - (double(x) + 0.5) / w) - M_PI, t = M_PI * (double(y) + 0.5) / h;
    const double d[3] = {std::sin(t) * std::sin(lam), std::cos(t), std::sin(t) * std::cos(lam)};
    EncodeDirection(d, c);
}

// The direction of a place, latitude and longitude east in degrees, as input
// mode 1 reads it (east towards -x).
inline void PlaceDirection(double latitude, double longitude, double d[3]) {
    const double f = latitude * M_PI / 180.0, l = longitude * M_PI / 180.0;
    d[0] = -std::cos(f) * std::sin(l), d[1] = std::sin(f), d[2] = std::cos(f) * std::cos(l);
}

// Which quarter around the place p (a direction off the poles) the
// direction d lies in: 0 north-east, 1 north-west, 2 south-east, 3
// south-west; -1 where the angle between them has a cosine below `reach`.
inline int QuarterAroundPlace(const double p[3], const double d[3], double reach) {
    auto dot = [d](const double* v) { return d[0] * v[0] + d[1] * v[1] + d[2] * v[2]; };
    if (dot(p) < reach) return -1;
    // East is p x north, the local north east x p.
    double east[3] = {-p[2], 0.0, p[0]};
    const double el = std::hypot(east[0], east[2]);
    for (double& v : east) v /= el;
    const double north[3] = {east[1] * p[2] - east[2] * p[1], east[2] * p[0] - east[0] * p[2],
                             east[0] * p[1] - east[1] * p[0]};
    return (dot(north) > 0.0 ? 0 : 2) + (dot(east) > 0.0 ? 0 : 1);
}
