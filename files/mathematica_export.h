// Mathematica definitions of the current output mode's solid and its net:
// points, faces, normals, centroids, the net's points and faces, and the
// drawing of both.
//
// The writer is handed an open descriptor, writes its text, truncates the
// file at its end and closes the descriptor on every path. It returns 0, or
// writErr when a write, the truncation or the close failed.
#pragma once

#include <cstdint>

// Builds the solid of output mode `mode` first. modeName: the output mode's
// name; genericWord: its generic word or "".
int WriteMathematicaTextFile_polyhedron_Thingie(int fd, int64_t mode, const char* modeName, const char* genericWord);
