// The ASCII STL of the current output mode's solid, for printers: the solid
// as it stands, two units across, its least corner at the origin.
//
// The writer is handed an open descriptor, writes its text, truncates the
// file at its end and closes the descriptor on every path. It returns 0, or
// writErr when a write, the truncation or the close failed.
#pragma once

#include <cstdint>

// modeName: the output mode's name.
int WriteSTLFile_polyhedron_Thingie(int fd, const char* modeName);
