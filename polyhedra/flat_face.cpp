/*
 * Lays a 3D face flat into a temp2Dface and classifies its corners by turn. Make2DVersionOf3DFace
 * turns the face so its normal points to -z, copies the flat corners and labels them. On the
 * flopped shape codes it mirrors the face when its reference vertex turns positively. The
 * orientation tests read the turn at an extreme corner to tell which way the flat face winds.
 */
#include "polyhedra/flat_face.h"

#include <cmath>

#include "common/matrices.h"
#include "polyhedra/shape_codes.h"

void labelConvexPointsOfTempface(temp2Dface* t) {
    const int64_t m = t->count;
    for (int64_t i = 0; i < m; ++i) {
        const TempVertex &p = t->vertex[(i + m - 1) % m], &c = t->vertex[i], &n = t->vertex[(i + 1) % m];
        // Cross of (p - c) and (n - c). For p = (0,0), c = (1,0), n = (1,1), a counter-clockwise
        // turn, z = (-1)(1) - (0)(0) = -1, so the label is 2.
        const double z = (p.x - c.x) * (n.y - c.y) - (n.x - c.x) * (p.y - c.y);
        t->label[i] = z == 0 ? 1 : (z < 0 ? 2 : 3);
    }
}

int64_t extremePointIn2DTempface(const temp2Dface* t) {
    if (t->count < 2) return 0;
    int64_t best = 0;
    for (int64_t k = 1; k < t->count; ++k) {
        const TempVertex &v = t->vertex[k], &b = t->vertex[best];
        // Greatest x, ties broken by greatest y: a corner of the convex hull, where a face that is
        // not straight turns the way the whole face winds, so a counter-clockwise face gives +1.
        if (v.x > b.x || (v.x == b.x && v.y > b.y)) best = k;
    }
    return best;
}

float FindOrientationOfTempface(temp2Dface* t) {
    labelConvexPointsOfTempface(t);
    const int64_t l = t->label[extremePointIn2DTempface(t)];
    return l == 2 ? 1.0f : (l == 3 ? -1.0f : 0.0f);
}

float FindOrientationOfTempface_old(const temp2Dface* t) {
    if (t->count < 3) return 0.0f;
    int64_t low = 0;
    for (int64_t k = 1; k < t->count; ++k) {
        const TempVertex &v = t->vertex[k], &b = t->vertex[low];
        if (v.y < b.y || (v.y == b.y && v.x > b.x)) low = k;
    }
    const TempVertex &p = t->vertex[Prev2DvertexTempface(t, low)], &c = t->vertex[low],
                     &n = t->vertex[Next2DvertexTempface(t, low)];
    // Twice the signed area of p, c, n: for p = (0,0), c = (1,0), n = (1,1) it is 1, so a
    // counter-clockwise face gives +1 here too.
    const float area = (float(c.x) - float(p.x)) * (float(n.y) - float(p.y)) -
                       (float(n.x) - float(p.x)) * (float(c.y) - float(p.y));
    return area > 0 ? 1.0f : (area < 0 ? -1.0f : 0.0f);
}

int64_t Next2DvertexTempface(const temp2Dface* t, int64_t corner) { return StepCorner(t->count, corner, 1); }
int64_t Prev2DvertexTempface(const temp2Dface* t, int64_t corner) { return StepCorner(t->count, corner, -1); }

void flop(temp2Dface* t) {
    // Mirrors the face in the y axis, which reverses its turn at every corner, so the labels must
    // be recomputed after it.
    for (int64_t k = 0; k < t->count; ++k) t->vertex[k].x = -t->vertex[k].x;
}

void Make2DVersionOf3DFace(polyhedron* poly, int64_t F, temp2Dface* t, int64_t fragment) {
    if (!poly || !poly->coords3D || F < 0 || F >= poly->faceCount3D || F >= kMax3DFaces) return;
    const PolyFace3D& face = poly->face3D[F];
    const double n[3] = {face.normal.x, face.normal.y, face.normal.z};
    const double down[3] = {0, 0, -1}, east[3] = {1, 0, 0};
    double M[16] = {0}, A[16] = {0}, B[16] = {0};
    // With the normal within about 26 degrees of the z axis, the turn is made of two, normal to
    // east and then east to down, multiplied into M. Neither single turn then starts from a vector
    // close to the z axis.
    if (std::fabs(n[2]) > 0.9) {
        FromToBuildRotationD(n, east, A);
        FromToBuildRotationD(east, down, B);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 3; ++k) M[4 * r + c] += A[4 * r + k] * B[4 * k + c];
    } else {
        FromToBuildRotationD(n, down, M);
    }
    t->count = face.count;
    t->face3D = F;
    for (int64_t k = 0; k < face.count; ++k) {
        // The turn takes the outer side to -z; reading y upside down shows
        // the face from outside, counter-clockwise like the solid's faces.
        const triplex p = MultiplyTriplexByMatrix(M, poly->coords3D[face.vertex[k]]);
        t->vertex[k] = TempVertex{p.x, -p.y, face.vertex[k], fragment, -1, k, 0};
    }
    labelConvexPointsOfTempface(t);
    // On the flopped shape codes, a face whose reference vertex turns positively is mirrored once
    // and relabelled.
    if (poly->shapeCode >= kShapeFloppedFirst) {
        const int64_t r = face.referenceVertex;
        for (int64_t k = 0; k < face.count; ++k)
            if (face.vertex[k] == r && t->label[k] == 3) {
                flop(t);
                labelConvexPointsOfTempface(t);
                break;
            }
    }
}

