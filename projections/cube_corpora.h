// The cube-map inputs' corpora by name: each fill cuts the main input
// picture of Data into the six face pictures of its layout (the layout
// table of the cube corpus says which block becomes which face) and keeps
// them until the corpus is dumped; a corpus already cut to the same layout
// is kept as it is. Each returns the corpus's result code (kCubeCutDone...).
// Main thread, before the tiles of a render.
#pragma once

#include <cstdint>

struct Data;

int64_t Fill_horizontal_cubecross(Data* data);  // 4 x 3 cells, input mode 27
int64_t Fill_vertical_cubecross(Data* data);    // 3 x 4 cells, input mode 28
int64_t Fill_Unity6Frames_cube(Data* data);     // six frames in a row, input mode 33
int64_t Fill_Nvidia6Frames_cube(Data* data);    // the second six-frame layout (no input mode reads it)
int64_t Fill_Facebook_3x2_cube(Data* data);     // 3 x 2 cells, input mode 34
int64_t Fill_Pano2VR_3x2_cube(Data* data);      // 3 x 2 cells, input mode 35

// The fill of a cube-map input mode; kCubeCutNoInput for any other mode.
int64_t FillCubeCorpusOfInputMode(Data* data, int64_t inputMode);
