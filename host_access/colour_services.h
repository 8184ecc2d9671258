// The host's colour services: conversions between colour spaces and the
// host's colour picker, and the planes and colour space of each image mode.
// A host without colour services, or without the conversion or the picker
// asked for, answers errPlugInHostInsufficient and leaves the colour alone.
#pragma once

#include <cstdint>

#include "platform/host/filter_record.h"

// A request for a conversion from RGB to RGB of black, no prompt.
void CSInitInfo(ColorServicesInfo* info);
// Components 0..255 for RGB and grey (grey in the first component).
void CSSetColor(int16_t components[4], int16_t c0, int16_t c1, int16_t c2, int16_t c3);
void CSCopyColor(int16_t to[4], const int16_t from[4]);
// An RGB colour of the components (0..255) as the picker's 16-bit colour
// (v x 257, so 255 is 65535), and back (the high byte).
void CSToPicker(const int16_t components[4], RGBColor* picker);
void CSFromPicker(const RGBColor& picker, int16_t components[4]);

// The colour in components from one space to another (colorSpace...),
// through the host.
OSErr HostCSConvertColor(int16_t components[4], int16_t fromSpace, int16_t toSpace);
// The host's picker, starting from components in space, with a prompt
// (may be null); the colour chosen comes back in the same space.
OSErr HostCSPickColor(int16_t components[4], int16_t space, ConstStr255Param prompt);

// The planes of an image mode (imageMode...), from a table of 18 modes:
// multichannel (7 and 14) and modes past 17 give defaultPlanes.
int16_t CSPlanesFromMode(int16_t mode, int16_t defaultPlanes);
// The colour space of an image mode; -1 for a mode past 17 and for the
// multichannel modes, which have none.
int16_t CSModeToSpace(int16_t mode);
// An RGB colour (components 0..255) in the image mode's own colour space,
// through the host's colour services; an RGB mode (3) leaves it as it is.
OSErr ConvertRGBColorToMode(int16_t mode, int16_t components[4]);
