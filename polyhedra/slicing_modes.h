// The slicing modes: the cutting rules a solid's builder asks the net code
// to apply (polyhedron::slicingMode). Modes 1 to 5 and 7 are the geometric
// and label rules of the Voronoi-cell solids; 8 to 16 hand over to the rules
// of one particular solid. Other values, 0 and 6 among them, cut nothing.
#pragma once

#include <cstdint>

enum SlicingModeCode : int64_t {
    kSliceNone = 0,
    kSliceBySiteLabels = 1,            // label rule, threshold 1
    kSliceFarSites = 2,                // far-site rule (also renumbers the sites)
    kSliceShortestEdges = 3,           // shortest-edge rule, every face
    kSliceShortestEdgesElongated = 4,  // shortest-edge rule, elongated faces only
    kSliceSharpestFolds = 5,           // sharpest-fold rule
    kSliceBySiteLabels3 = 7,           // label rule, threshold 3
    kSliceRhombicHexecontahedron = 8,
    kSliceRhombicHexecontahedron2 = 9,
    kSliceCube4Compound = 10,
    kSliceStellation1 = 11,  // small triambic icosahedron
    kSliceStellation2 = 12,  // compound of five octahedra
    kSliceStellation3 = 13,  // the face table Triacontahedron15
    kSliceStellation4 = 14,  // medial hexagonal hexecontahedron
    kSliceStellation5 = 15,  // rhombicosacron
    kSliceWaterman = 16,
};
