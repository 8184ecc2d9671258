/*
 * Fills the cube-map corpus for each named cube layout. Every named fill passes its layout tag to
 * FillLayout, which looks up that tag's layout and hands it, with the Data, to FillCubeCorpus.
 * FillCubeCorpusOfInputMode turns an input mode into a layout tag and calls the matching fill.
 */
#include "projections/cube_corpora.h"

#include "pyramid/cube_corpus.h"

namespace {

// The layout pointer for the tag is dereferenced without a check, so the tag must be one that the
// layout table knows.
int64_t FillLayout(Data* data, int64_t tag) { return FillCubeCorpus(data, *CubeLayoutOfTag(tag)); }

}  // namespace

int64_t Fill_horizontal_cubecross(Data* data) { return FillLayout(data, kCubeTagHorizontalCross); }
int64_t Fill_vertical_cubecross(Data* data) { return FillLayout(data, kCubeTagVerticalCross); }
int64_t Fill_Unity6Frames_cube(Data* data) { return FillLayout(data, kCubeTagUnity6Frames); }
int64_t Fill_Nvidia6Frames_cube(Data* data) { return FillLayout(data, kCubeTagNvidia6Frames); }
int64_t Fill_Facebook_3x2_cube(Data* data) { return FillLayout(data, kCubeTagFacebook3x2); }
int64_t Fill_Pano2VR_3x2_cube(Data* data) { return FillLayout(data, kCubeTagPano2VR3x2); }

int64_t FillCubeCorpusOfInputMode(Data* data, int64_t inputMode) {
    switch (CubeLayoutTagOfInputMode(inputMode)) {
        case kCubeTagHorizontalCross: return Fill_horizontal_cubecross(data);
        case kCubeTagVerticalCross: return Fill_vertical_cubecross(data);
        case kCubeTagUnity6Frames: return Fill_Unity6Frames_cube(data);
        case kCubeTagFacebook3x2: return Fill_Facebook_3x2_cube(data);
        case kCubeTagPano2VR3x2: return Fill_Pano2VR_3x2_cube(data);
        // Any tag without a case here returns the no-input code and leaves Data untouched.
        default: return kCubeCutNoInput;
    }
}
