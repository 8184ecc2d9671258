// The DXF drawing of the current output mode's solid as it stands: a 3D face
// for every triangle.
//
// The writer is handed an open descriptor, writes its text, truncates the
// file at its end and closes the descriptor on every path. It returns 0, or
// writErr when a write, the truncation or the close failed.
#pragma once

#include <cstdint>

// modeName: the output mode's name; genericWord: its generic word or "".
int WriteDXFFile_polyhedron_Thingie(int fd, const char* modeName, const char* genericWord);
