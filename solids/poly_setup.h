// Turning an output mode into a solid and its net: one call that keeps the
// last build while nothing that matters changed, and the general set-up that
// runs the shape dispatcher and the net steps for a set-up mode:
//   0 net; 1 and 3 net with glue tabs (3 with crevices);
//   2 relinked net with crevices; 4 net without triangles; 6 net with
//   crevices; 7 the solid alone, no net.
#pragma once

#include <cstdint>
#include <mutex>

#include "polyhedra/polyhedron.h"
#include "polyhedra/setup_modes.h"

// Whether the record holds a whole build of exactly these set-up arguments
// (the face picked for a one-face build included), which the set-up then
// keeps as it is.
bool PolyHoldsSetUp(const polyhedron* poly, int64_t mode, int64_t secondParameter, int64_t setupMode,
                    uint8_t optionByte, uint8_t flag, float netSettingA, float netSettingB, float angle);
// Held by every build: two never run at once (the curved-origami builders
// share their outline corners), whichever thread asks.
std::recursive_mutex& SolidBuildLock();
polyhedron* HooBoyPolySetup(int64_t mode, polyhedron* poly, int64_t secondParameter, int64_t setupMode,
                            uint8_t optionByte, void* hostValue, uint8_t flag, float netSettingA, float netSettingB,
                            float angle);
// The set-up in two steps, for one solid drawn under several turns (an
// export's pages): BuildSolidUnturned builds on the record what no turn
// changes (false when the solid cannot be built, or a face is picked on the
// record), and TurnBuiltSolid makes `poly` a copy of that record turned by
// angle and finished, the very build HooBoyPolySetup makes with the same
// arguments (false when no copy can be had). The unturned record is no
// finished build: no set-up takes it as one.
bool BuildSolidUnturned(int64_t mode, polyhedron* poly, int64_t secondParameter, int64_t setupMode,
                        uint8_t optionByte, void* hostValue, uint8_t flag, float netSettingA, float netSettingB);
bool PolyHoldsUnturnedSetUp(const polyhedron* poly, int64_t mode, int64_t secondParameter, int64_t setupMode,
                            uint8_t optionByte, uint8_t flag, float netSettingA, float netSettingB);
bool TurnBuiltSolid(const polyhedron* unturned, polyhedron* poly, void* hostValue, float angle);
// The frame a floret on this solid reads its net in (floretCentre,
// floretOffset): the centre of the net's bounding box, and the offsets of
// the floret kinds that move their lobe point. Cleared for other modes.
void SetFloretFrame(polyhedron* poly, int64_t mode);
void SetUpReallyGeneralPolyhedron(polyhedron* poly, int64_t shapeCode, int64_t setupMode, int64_t secondParameter,
                                  uint8_t optionByte, void* hostValue, uint8_t flag, float angle);
// The solid of the shape code alone, no net (set-up mode 7, second
// parameter 1, flag 1): how the builders below this folder have a base
// solid set up (polyhedra/solid_support.h), handed down at start-up.
void SetUpSolidAlone(polyhedron* poly, int64_t shapeCode);
// The net scale of the mode's solid turned by spin turns (a scratch build).
float GetScaleFromSpin(int64_t mode, float spin, void* hostValue, uint8_t flag);
// Builds the mode's solid on the record and answers its face count.
int64_t NewCountFacesInPoly(int64_t mode, void* hostValue, polyhedron* poly, uint8_t flag);
// Builds the mode's solid on a scratch record and answers whether any edge
// is concave; false when the record cannot be had or the mode has no solid.
bool projection_draws_concave_edges(int64_t outputMode);
