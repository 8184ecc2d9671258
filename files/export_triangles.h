// The triangles the polyhedron exports write: per 3D face the net triangles
// that carry it, a face whose triangles include a flat one triangulated
// afresh, and the walls a closed solid's net leaves out.
#pragma once

#include <cstdint>
#include <vector>

struct polyhedron;

// A triangle as the files write it: solid vertices and net vertices (-1 for
// a closing wall's) in written order.
struct WrittenTriangle {
    int64_t solid[3];
    int64_t net[3];
};

// Every triangle the files write, in net triangle order (a face triangulated
// afresh where its first triangle stood), then the closing walls' fans. A
// flat triangle of a face that cannot be triangulated better is left out
// when two of its corners are one vertex (its neighbours then meet across
// it), else kept. Runs after IdentifyExportableTriangles.
std::vector<WrittenTriangle> WrittenTriangles(const polyhedron* p);
