// A picture's bytes in a file format, as the window system encodes them
// (a bitmap's representation in a file type). Declared without the window
// system's headers, for the layers that only hand a picture through.
#pragma once

#include <string>

class QImage;

// The picture as a JPEG file's bytes at a compression factor of 0 to 1 (1
// the finest), its alpha dropped and its colour as stored; empty when it cannot be encoded (a null
// picture, or no JPEG encoder in this system).
std::string NSBitmapImageRep_JPEGRepresentation(const QImage& image, double compressionFactor);
