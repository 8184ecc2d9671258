// The textured Wavefront OBJ of the current output mode's solid and its MTL
// material (the texture JPEG is written beside them by the export entry
// points).
//
// The writer is handed an open descriptor, writes its text, truncates the
// file at its end and closes the descriptor on every path. It returns 0, or
// writErr when a write, the truncation or the close failed.
#pragma once

#include <cstdint>
#include <string>

// The material name the OBJ and MTL files share: fileName without its
// extension, cleaned for OBJ (spaces to "_", ":", "/" and "\" to "_";
// UTF-8 kept whole). The texture is this name plus ".jpg".
std::string ObjMaterialStem(const char* fileName);

// Builds the solid of output mode `mode` first.
int WriteOBJFile_polyhedron_Thingie(int fd, const char* fileName, int64_t mode);
int WriteMTLFile_Thingie(int fd, const char* fileName);
