// Polyhedron records for the tests' PolyPtr owners, kept for the process
// between them: a record is some 35 MB, and making one afresh for every case
// takes its pages (and, under the address sanitizer, its shadow's) from the
// system again, most of what a short polyhedral case costs when many run at
// once. A record
// given back is kept as it is; the next taker gets it reset, every byte what
// NewPolyhedron returns, so no case sees what an earlier one left.
#pragma once

#include <mutex>

#include "polyhedra/poly_storage.h"

namespace kept_records {

// A plain array, so that the kept records stay reachable until the leak
// check at exit.
constexpr int kKept = 4;
inline polyhedron* gKept[kKept] = {};
inline int gKeptCount = 0;
inline std::mutex gKeptLock;

}  // namespace kept_records

// A kept record reset to what NewPolyhedron(a, b) returns, or null when none
// is kept.
inline polyhedron* TakeKeptPolyhedron(float a, float b) {
    polyhedron* poly = nullptr;
    {
        std::lock_guard<std::mutex> hold(kept_records::gKeptLock);
        if (kept_records::gKeptCount > 0) poly = kept_records::gKept[--kept_records::gKeptCount];
    }
    if (poly) ResetPolyhedron(poly, a, b);
    return poly;
}

// A record as NewPolyhedron(a, b) returns it: a kept one reset, else a new one.
inline polyhedron* TakePolyhedron(float a, float b) {
    polyhedron* poly = TakeKeptPolyhedron(a, b);
    return poly ? poly : NewPolyhedron(a, b);
}

// Ends the owner's use of *poly and clears the pointer: the record is kept
// for the next taker, or freed when enough are kept.
inline void GiveBackPolyhedron(polyhedron** poly) {
    if (!poly || !*poly) return;
    {
        std::lock_guard<std::mutex> hold(kept_records::gKeptLock);
        if (kept_records::gKeptCount < kept_records::kKept) {
            kept_records::gKept[kept_records::gKeptCount++] = *poly;
            *poly = nullptr;
            return;
        }
    }
    FreePolyhedron(poly);
}
