/*
 * Copies stored projection tables into float pyramids and interpolates lookups from them. kSpecs
 * gives each tag its grid size, fill, entry layout and stored floats, and kSpecIndex maps a tag to
 * its spec. EnsureCacheTable accepts a pyramid only when its contentTag, tiles and width all match
 * the spec; otherwise initGeneralCache allocates it and FillGeneralTable copies the table in, and
 * the tag is set only after both succeed. Fetchers scale unit coordinates by width - 1, read the
 * four corners of the cell and blend them, either inside one triangle of the cell (simplicial) or
 * bilinearly (ramped). The mode functions list the tags an output mode reads, so
 * PrefillProjectionCachesForMode can build them on one thread before tile workers read them
 * through BuiltProjectionCache.
 */
#include "projections/caches.h"

#include <cmath>
#include <cstring>

#include "common/memory.h"
#include "projections/freezedried.h"
#include "pyramid/pixels.h"
#include "records/output_modes.h"

namespace {

constexpr FreezeDriedTable kNoTable{nullptr, 0};

// The count is taken from the array's own length, so floatCount always equals the array size that
// FillGeneralTable checks against CountFillCells times the entry size.
template <size_t N>
constexpr FreezeDriedTable Table(const float (&values)[N]) {
    return {values, static_cast<int64_t>(N)};
}

// Tables not computed yet carry kNoTable: their caches fail to build, so a
// render that needs one fails instead of drawing from zeros.
constexpr CacheTableSpec kSpecs[] = {
    {kCacheTagPeirce, 50, kFillLowerTriangle, kElementMirroredPairs, Table(Peirce_octant_freezedried)},
    {kCacheTagSphereCube, 50, kFillLowerTriangle, kElementMirroredPairs, Table(spherecube_octant_freezedried)},
    {kCacheTagDecant, 50, kFillAll, kElementPairs, Table(pent_decant_freezedried)},
    {kCacheTagSextant, 50, kFillAll, kElementPairs, Table(tri_sextant_freezedried)},
    {kCacheTagDodecant, 50, kFillAll, kElementPairs, Table(hex_dodecant_freezedried)},
    {kCacheTagTetfaceSextant, 50, kFillSumAtMostN, kElementPairs, Table(tetface_sextant_freezedried)},
    {kCacheTagReuleauxOctoface, 51, kFillSumAtMostN, kElementPairs, Table(Reuleaux_sextant_freezedried)},
    {kCacheTagReuleauxCircle, 51, kFillSumAtMostN, kElementPairs, Table(Reuleaux_to_circle_freezedried)},
    {kCacheTagNuOctant, 50, kFillAll, kElementPairs, Table(nu_square_octant_freezedried)},
    {kCacheTagEqualsquarea, 50, kFillAll, kElementTriples, Table(peirceoid_quad_freezedried)},
    {kCacheTagIcoface, 50, kFillSumBelowN, 5, Table(complete_icoface_freezedried)},
    {kCacheTagOctaface, 50, kFillSumBelowN, kElementPairs, Table(octahedron_face_freezedried)},
    {kCacheTagDodecDecant, 30, kFillBottomUp, kElementPairs, Table(dodecface_decant_freezedried)},
    {kCacheTagHyperbolic_3_9, 40, kFillSumBelowN, kElementPairs, Table(hyperbolic_3_9_freezedried)},
    {kCacheTagHyperbolic_4_8, 40, kFillAll, kElementPairs, Table(hyperbolic_4_8_freezedried)},
    {kCacheTagHyperbolic_5_4, 42, kFillAll, kElementPairs, Table(hyperbolic_5_4_freezedried)},
};

// Index into kSpecs by tag (-1 for tags without a table), so a fetch finds
// its spec without searching.
struct SpecIndex {
    // Stored as int8_t, so kSpecs must stay below 128 entries; -1 marks a tag with no spec.
    int8_t index[kCacheTagLimit];
    constexpr SpecIndex() : index{} {
        for (int8_t& i : index) i = -1;
        // Each spec's tag must be below kCacheTagLimit, since constant evaluation rejects an
        // out-of-bounds write; a later spec with a repeated tag would replace the earlier one.
        for (size_t i = 0; i < sizeof kSpecs / sizeof kSpecs[0]; ++i) index[kSpecs[i].tag] = static_cast<int8_t>(i);
    }
};
constexpr SpecIndex kSpecIndex;

// The test for whether grid cell (x, targetRow) takes an entry. For n = 50, x = 10, row 40:
// SumAtMostN admits it (50 <= 50) and SumBelowN does not. BottomUp uses the same test as SumBelowN
// but applies it to the reversed row. An unknown fill code admits no cell.
bool FillAdmits(int64_t fill, int64_t n, int64_t x, int64_t targetRow) {
    switch (fill) {
        case kFillSumAtMostN: return x + targetRow <= n;
        case kFillSumBelowN: return x + targetRow < n;
        case kFillAll: return true;
        case kFillBottomUp: return x + targetRow < n;
        case kFillLowerTriangle: return x <= targetRow;
        default: return false;
    }
}

// Writes level 0 only, with the fourth channel always zero.
void WriteCell(PyramidDescriptor* pyr, int64_t x, int64_t y, float c0, float c1, float c2) {
    set_pyramid_sample_point128bit_floats(x, y, pyr, 0, c0, c1, c2, 0.0f);
}

// Cell index and fraction of a grid coordinate: the floor for finite values;
// NaN and huge values go to a cell far outside, which the edge rule clamps.
inline void CellAndFraction(double x, int64_t* i, float* f) {
    // Clamping before the cast keeps the int64 conversion in range, and a NaN fails x > -kFar, so
    // it lands at -kFar.
    constexpr double kFar = 1e9;
    if (!(x > -kFar)) x = -kFar;
    if (x > kFar) x = kFar;
    // A floor without std::floor: for x = -2.5, 1 - x = 3.5 truncates to 3, so k = -3 and the
    // fraction is 0.5. A negative integer such as -3 gives k = -4 with fraction 1, which still
    // weights the corner at -3 fully.
    const int64_t k = x >= 0.0 ? static_cast<int64_t>(x) : -static_cast<int64_t>(1.0 - x);
    *i = k;
    *f = static_cast<float>(x - static_cast<double>(k));
}

// The four corner samples of one cell (all four channels), plus the point's fractions inside that
// cell.
struct Corners {
    float c00[4], c10[4], c01[4], c11[4];
    float fx, fy;
};

// Reads corners (i, j), (i+1, j), (i, j+1) and (i+1, j+1) at the given level.
inline void ReadCorners(double x, double y, const PyramidDescriptor* pyr, int64_t level, Corners* k) {
    int64_t i, j;
    CellAndFraction(x, &i, &k->fx);
    CellAndFraction(y, &j, &k->fy);
    get_pyramid_sample_point128bit_floats(i, j, pyr, level, k->c00);
    get_pyramid_sample_point128bit_floats(i + 1, j, pyr, level, k->c10);
    get_pyramid_sample_point128bit_floats(i, j + 1, pyr, level, k->c01);
    get_pyramid_sample_point128bit_floats(i + 1, j + 1, pyr, level, k->c11);
}

// Barycentric blend of channel c over the triangle of the cell that holds (fx, fy). With flag 0 at
// fx = 0.25, fy = 0.5, the sum 0.75 <= 1 gives 0.25·c00 + 0.25·c10 + 0.5·c01. Any nonzero flag
// splits the cell along the other diagonal: the same point has fy > fx and gives 0.5·c00 +
// 0.25·c01 + 0.25·c11.
inline float Simplicial(const Corners& k, int c, int64_t flag) {
    const float fx = k.fx, fy = k.fy;
    if (flag == 0) {
        if (fx + fy <= 1.0f) return (1.0f - fx - fy) * k.c00[c] + fx * k.c10[c] + fy * k.c01[c];
        return (1.0f - fy) * k.c10[c] + (1.0f - fx) * k.c01[c] + (fx + fy - 1.0f) * k.c11[c];
    }
    if (fy > fx) return (1.0f - fy) * k.c00[c] + (fy - fx) * k.c01[c] + fx * k.c11[c];
    return (1.0f - fx) * k.c00[c] + (fx - fy) * k.c10[c] + fy * k.c11[c];
}

// Width minus one, so unit coordinate 1 lands on the last cell: for n = 50 the scale is 49, and x
// = 0.5 maps to 24.5, which is cell 24 with fraction 0.5.
inline float GridScale(const PyramidDescriptor* pyr) { return static_cast<float>(pyr->width[0] - 1); }

// Builds the cache if needed and returns zeros when that fails; otherwise it scales to grid units
// and blends channels 0 and 1 at level 0.
fcomplex FetchSimplicial(PyramidDescriptor* pyr, const CacheTableSpec& spec, double x, double y, int64_t flag) {
    if (!EnsureCacheTable(pyr, spec)) return {0.0, 0.0};
    const double s = GridScale(pyr);
    float c0, c1;
    get_simplicial_cache_values(x * s, y * s, pyr, 0, &c0, &c1, flag);
    return {c0, c1};
}

// The spec is dereferenced without a null check, so the tag must have a kSpecs entry; every caller
// below passes one.
fcomplex FetchByTag(PyramidDescriptor* pyr, int64_t tag, double x, double y) {
    return FetchSimplicial(pyr, *CacheTableSpecForTag(tag), x, y, 0);
}

}  // namespace

const CacheTableSpec* CacheTableSpecForTag(int64_t tag) {
    // The range check comes before indexing; tags inside the range but with no spec, such as 0,
    // 10, 11 and 16, give null through the -1 marks.
    if (tag < 0 || tag >= kCacheTagLimit || kSpecIndex.index[tag] < 0) return nullptr;
    return &kSpecs[kSpecIndex.index[tag]];
}

// ------------------------------------------------------------------ the store

ProjectionCacheStore* NewProjectionCacheStore() {
    auto* store = static_cast<ProjectionCacheStore*>(RobustNewPtr(sizeof(ProjectionCacheStore)));
    if (!store) return nullptr;
    // Zeroing leaves every pyramid with tag 0 and no tiles, so EnsureCacheTable builds each one on
    // first use; InitPyramidProcs then runs on each pyramid.
    std::memset(static_cast<void*>(store), 0, sizeof *store);
    for (PyramidDescriptor& p : store->pyramids) InitPyramidProcs(&p);
    return store;
}

void DisposeProjectionCacheStore(ProjectionCacheStore** store) {
    if (!store || !*store) return;
    // Every pyramid's data is released before the store itself.
    for (PyramidDescriptor& p : (*store)->pyramids) DisposePyramidData(&p);
    RobustDisposePtr(store);
}

PyramidDescriptor* ProjectionCache(ProjectionCacheStore* store, int64_t tag) {
    // Tag 0 is refused here, unlike in CacheTableSpecForTag; tags 10, 11 and 16 still get a
    // pyramid even though no spec exists for them.
    if (!store || tag <= 0 || tag >= kCacheTagLimit) return nullptr;
    return &store->pyramids[tag];
}

PyramidDescriptor* BuiltProjectionCache(void* store, int64_t tag) {
    PyramidDescriptor* pyr = ProjectionCache(static_cast<ProjectionCacheStore*>(store), tag);
    // Only checks the tag and the presence of tiles and never builds, so a worker gets null rather
    // than triggering a write.
    return pyr && pyr->contentTag == tag && pyr->tiles ? pyr : nullptr;
}

bool PrepareProjectionCache(ProjectionCacheStore* store, int64_t tag) {
    const CacheTableSpec* spec = CacheTableSpecForTag(tag);
    PyramidDescriptor* pyr = ProjectionCache(store, tag);
    // False for a tag with no spec, for a missing store, or when the build fails.
    return spec && pyr && EnsureCacheTable(pyr, *spec);
}

namespace {

bool ModeReadsPeirce(int64_t m) {
    // The two ranges take every mode number between their ends, so they depend on the order of the
    // mode constants; the hyperbolic 4_8 modes read this table as well as their own.
    if ((m >= kModeAdams1 && m <= kModeSeptecunx) || (m >= kModeHyperbolic4_8Disc && m <= kModeHyperbolic4_8Band))
        return true;
    switch (m) {
        case kModeGuyou:
        case kModeDoubleGuyou:
        case kModeWideRect:
        case kModeEllipse:
        case kModeChevron:
        case kModeSquareFish1:
        case kModeSquareFish2:
        case kMode3Incurvate:
        case kMode4Incurvate:
        case kModeSquareboxB:
        case kModeSquircleboxB:
        case kModeSquareTile:
        case kModeRoundTriangle:
        case kModeRoundSquare:
        case kModeSpilhaus:
        case kModePeirce1_75:
        case kMode5Floret:
        case kModeSquareboxBMonofrag:
        case kModeSquircleboxBMonofrag:
        case kModeHyperbolic3_9Square:
        case kModeHyperbolic5_4Square:  // the square outer shape folds through the Peirce inverse
            return true;
        default: return false;
    }
}

// Reads the decant table: the pentagon range plus the three hyperbolic pentagon modes.
bool ModeReadsDecant(int64_t m) {
    return (m >= kMode3Pentagons && m <= kMode5Pentagons) || m == kModeHyperbolic3_9Pentagon ||
           m == kModeHyperbolic4_8Pentagon || m == kModeHyperbolic5_4Pentagon;
}

bool ModeReadsSphereCube(int64_t m) {
    switch (m) {
        case kModeSprocket6:
        case kModeThorn:
        case kModeThornLevo:
        case kModeShurikenStar:
        case kModeSprocket4:
        case kModeSprocket5:
        case kModeTrisplat:
        case kModePentasplat: return true;
        default: return false;
    }
}

}  // namespace

namespace {

// Builds the cache of `tag` for a render; a table not computed yet has
// nothing to build (BuiltProjectionCache keeps answering null for it).
bool PrefillTag(ProjectionCacheStore* store, int64_t tag) {
    const CacheTableSpec* spec = CacheTableSpecForTag(tag);
    // A spec with no stored floats counts as done without building; an unknown tag has no spec and
    // falls through to PrepareProjectionCache, which returns false.
    if (spec && !spec->table.values) return true;
    return PrepareProjectionCache(store, tag);
}

}  // namespace

// Each of the seven tests appends at most once, so n is at most 7 and stays within
// kMaxCacheTagsPerMode. For a mode in the 4_8 range the list is [18, 1] when it also falls in
// ModeReadsPeirce's range.
int64_t CacheTagsOfMode(int64_t m, int64_t tags[kMaxCacheTagsPerMode]) {
    int64_t n = 0;
    if (m >= kModeHyperbolic3_9Disc && m <= kModeHyperbolic3_9Band) tags[n++] = kCacheTagHyperbolic_3_9;
    if (m >= kModeHyperbolic4_8Disc && m <= kModeHyperbolic4_8Band) tags[n++] = kCacheTagHyperbolic_4_8;
    if (m >= kModeHyperbolic5_4Disc && m <= kModeHyperbolic5_4Band) tags[n++] = kCacheTagHyperbolic_5_4;
    if (ModeReadsPeirce(m)) tags[n++] = kCacheTagPeirce;
    if (ModeReadsDecant(m)) tags[n++] = kCacheTagDecant;
    if (ModeReadsSphereCube(m)) tags[n++] = kCacheTagSphereCube;
    if (m == kModeEqualSquarea) tags[n++] = kCacheTagEqualsquarea;
    return n;
}

bool PrefillProjectionCachesForMode(ProjectionCacheStore* store, int64_t m) {
    int64_t tags[kMaxCacheTagsPerMode];
    const int64_t n = CacheTagsOfMode(m, tags);
    bool ok = true;
    // PrefillTag runs before the && ok, so every tag is still attempted after an earlier failure.
    for (int64_t i = 0; i < n; ++i) ok = PrefillTag(store, tags[i]) && ok;
    return ok;
}

bool ProjectionTablesAreBuiltForMode(int64_t m) {
    int64_t tags[kMaxCacheTagsPerMode];
    const int64_t n = CacheTagsOfMode(m, tags);
    for (int64_t i = 0; i < n; ++i) {
        const CacheTableSpec* spec = CacheTableSpecForTag(tags[i]);
        // Any tag the mode reads that has no spec, or no stored floats, makes the whole mode
        // unbuilt; a mode that reads no tables gives true.
        if (!spec || !spec->table.values) return false;
    }
    return true;
}

// ------------------------------------------------------- building and filling

int64_t CountFillCells(int64_t n, int64_t fill) {
    // Mirrors FillGeneralTable's loop so the two always agree. For n = 4, SumAtMostN admits 4 + 4
    // + 3 + 2 = 13 cells and SumBelowN admits 10. For Peirce (n = 50, LowerTriangle) it admits
    // 1275 cells, which take 2550 floats.
    int64_t count = 0;
    for (int64_t r = 0; r < n; ++r) {
        const int64_t row = fill == kFillBottomUp ? n - 1 - r : r;
        for (int64_t x = 0; x < n; ++x) count += FillAdmits(fill, n, x, row) ? 1 : 0;
    }
    return count;
}

bool FillGeneralTable(PyramidDescriptor* pyr, int64_t fill, FreezeDriedTable table, int64_t element) {
    // Requires tiles already allocated as kind kPyrColourFloat; the grid size comes from the
    // pyramid's width, not from the spec.
    if (!pyr || !pyr->tiles || pyr->kind != kPyrColourFloat || !table.values) return false;
    const int64_t n = pyr->width[0];
    const int64_t size = FloatsPerEntry(element);
    // The size is checked before any write, so a table of the wrong length leaves the pyramid
    // untouched.
    if (CountFillCells(n, fill) * size != table.floatCount) return false;
    const float* p = table.values;
    for (int64_t r = 0; r < n; ++r) {
        const int64_t row = fill == kFillBottomUp ? n - 1 - r : r;
        for (int64_t x = 0; x < n; ++x) {
            // Zeroing gives unadmitted cells a defined value. With LowerTriangle the rows ascend,
            // so a cell above the diagonal is zeroed in its own row before the later row that
            // mirrors into it.
            WriteCell(pyr, x, row, 0.0f, 0.0f, 0.0f);
            if (!FillAdmits(fill, n, x, row)) continue;
            WriteCell(pyr, x, row, p[0], p[1], size == 3 ? p[2] : 0.0f);
            // The transposed write comes second, so it wins on the diagonal.
            if (element == kElementMirroredPairs) WriteCell(pyr, row, x, p[1], p[0], 0.0f);
            // Advances by 2 or 3 floats per entry.
            p += size;
        }
    }
    return true;
}

bool initGeneralCache(PyramidDescriptor* pyr, int64_t n, int64_t fill, int64_t tag, FreezeDriedTable table,
                      int64_t element) {
    if (!pyr) return false;
    if (!TryToAllocatePyramid_2006(pyr, n, n, kPyrColourFloat, 0, 0)) {
        // The tag is cleared so no fetcher trusts the table that was there before.
        pyr->contentTag = kCacheTagNone;
        return false;
    }
    if (!FillGeneralTable(pyr, fill, table, element)) {
        // Releases the new tiles; the tag is never set on this path, and the built checks also
        // require tiles.
        DisposePyramidData(pyr);
        return false;
    }
    pyr->contentTag = tag;
    return true;
}

bool EnsureCacheTable(PyramidDescriptor* pyr, const CacheTableSpec& spec) {
    if (!pyr) return false;
    // A pyramid tagged correctly but at another width is rebuilt.
    if (pyr->contentTag == spec.tag && pyr->tiles && pyr->width[0] == spec.n) return true;
    return initGeneralCache(pyr, spec.n, spec.fill, spec.tag, spec.table, spec.element);
}

// ------------------------------------------------------------- interpolation

void get_simplicial_cache_values(double x, double y, const PyramidDescriptor* pyr, int64_t level, float* c0,
                                 float* c1, int64_t flag) {
    Corners k;
    ReadCorners(x, y, pyr, level, &k);
    *c0 = Simplicial(k, 0, flag);
    *c1 = Simplicial(k, 1, flag);
}

// Always uses the flag-0 split.
void get_three_simplicial_cache_values(double x, double y, const PyramidDescriptor* pyr, int64_t level, float* c0,
                                       float* c1, float* c2) {
    Corners k;
    ReadCorners(x, y, pyr, level, &k);
    *c0 = Simplicial(k, 0, 0);
    *c1 = Simplicial(k, 1, 0);
    *c2 = Simplicial(k, 2, 0);
}

// Bilinear blend: for fx = 0.5, fy = 0.25, a and b are the midpoints of the bottom and top edges,
// and the result is a + 0.25·(b - a).
void get_ramped_cache_values(const PyramidDescriptor* pyr, int64_t level, float* c0, float* c1, double x, double y) {
    Corners k;
    ReadCorners(x, y, pyr, level, &k);
    float* out[2] = {c0, c1};
    for (int c = 0; c < 2; ++c) {
        const float a = k.c00[c] + k.fx * (k.c10[c] - k.c00[c]);
        const float b = k.c01[c] + k.fx * (k.c11[c] - k.c01[c]);
        *out[c] = a + k.fy * (b - a);
    }
}

// ------------------------------------------------------------------- fetchers

fcomplex FetchFromCache_general_simplex(PyramidDescriptor* pyr, int64_t tag, int64_t n, int64_t fill,
                                        FreezeDriedTable table, int64_t element, double x, double y) {
    // The braces follow the field order tag, n, fill, element, table, so element and table appear
    // in the opposite order from the parameters.
    return FetchSimplicial(pyr, {tag, n, fill, element, table}, x, y, 0);
}

fcomplex FetchFromCache_flipped_simplex(PyramidDescriptor* pyr, int64_t tag, int64_t n, int64_t fill,
                                        FreezeDriedTable table, int64_t element, double x, double y) {
    return FetchSimplicial(pyr, {tag, n, fill, element, table}, x, y, 1);
}

// Unlike the simplicial fetchers, Peirce blends bilinearly.
fcomplex FetchFromCache_Peirce(PyramidDescriptor* pyr, double x, double y) {
    if (!EnsureCacheTable(pyr, *CacheTableSpecForTag(kCacheTagPeirce))) return {0.0, 0.0};
    const double s = GridScale(pyr);
    float c0, c1;
    get_ramped_cache_values(pyr, 0, &c0, &c1, x * s, y * s);
    return {c0, c1};
}

fcomplex FetchFromCache_decant(PyramidDescriptor* pyr, double x, double y) {
    return FetchByTag(pyr, kCacheTagDecant, x, y);
}
fcomplex FetchFromCache_sextant(PyramidDescriptor* pyr, double x, double y) {
    return FetchByTag(pyr, kCacheTagSextant, x, y);
}
fcomplex FetchFromCache_dodecant(PyramidDescriptor* pyr, double x, double y) {
    return FetchByTag(pyr, kCacheTagDodecant, x, y);
}
fcomplex FetchFromCache_nuoctant(PyramidDescriptor* pyr, double x, double y) {
    return FetchByTag(pyr, kCacheTagNuOctant, x, y);
}
fcomplex FetchFromCache_tetfacesextant(PyramidDescriptor* pyr, double x, double y) {
    return FetchByTag(pyr, kCacheTagTetfaceSextant, x, y);
}
fcomplex FetchFromCache_ReuleauxSextantToOctoface(PyramidDescriptor* pyr, double x, double y) {
    return FetchByTag(pyr, kCacheTagReuleauxOctoface, x, y);
}
fcomplex FetchFromCache_ReuleauxSextantToCircle(PyramidDescriptor* pyr, double x, double y) {
    return FetchByTag(pyr, kCacheTagReuleauxCircle, x, y);
}
fcomplex FetchFromCache_octaface(PyramidDescriptor* pyr, double x, double y) {
    return FetchByTag(pyr, kCacheTagOctaface, x, y);
}
fcomplex FetchFromCache_icoface(PyramidDescriptor* pyr, double x, double y) {
    return FetchByTag(pyr, kCacheTagIcoface, x, y);
}
fcomplex FetchFromCache_ConformalDodecDecant(PyramidDescriptor* pyr, double x, double y) {
    return FetchByTag(pyr, kCacheTagDodecDecant, x, y);
}
fcomplex FetchFromCache_HyperbolicSextant_3_9(PyramidDescriptor* pyr, double x, double y) {
    return FetchByTag(pyr, kCacheTagHyperbolic_3_9, x, y);
}
fcomplex FetchFromCache_HyperbolicOctant_4_8(PyramidDescriptor* pyr, double x, double y) {
    return FetchByTag(pyr, kCacheTagHyperbolic_4_8, x, y);
}
fcomplex FetchFromCache_HyperbolicDecant_5_4(PyramidDescriptor* pyr, double x, double y) {
    return FetchByTag(pyr, kCacheTagHyperbolic_5_4, x, y);
}

void FetchFromCache_Equalsquarea(PyramidDescriptor* pyr, double x, double y, double out[3]) {
    // Cleared first so a failed build leaves zeros.
    out[0] = out[1] = out[2] = 0.0;
    if (!EnsureCacheTable(pyr, *CacheTableSpecForTag(kCacheTagEqualsquarea))) return;
    const double s = GridScale(pyr);
    float c0, c1, c2;
    get_three_simplicial_cache_values(x * s, y * s, pyr, 0, &c0, &c1, &c2);
    out[0] = c0, out[1] = c1, out[2] = c2;
}

// ------------------------------------------------------- the sphere-cube cache

bool initSphereCubeCache(PyramidDescriptor* pyr) {
    const CacheTableSpec& s = *CacheTableSpecForTag(kCacheTagSphereCube);
    return initGeneralCache(pyr, s.n, s.fill, s.tag, s.table, s.element);
}

// Requires a pyramid already allocated; the entry count is checked against that pyramid's width.
bool FillSphereCube(PyramidDescriptor* pyr) {
    const CacheTableSpec& s = *CacheTableSpecForTag(kCacheTagSphereCube);
    return FillGeneralTable(pyr, s.fill, s.table, s.element);
}

fcomplex FetchFromCache_spherecube(float out[3], PyramidDescriptor* pyr, double u, double v, bool* failed) {
    if (!EnsureCacheTable(pyr, *CacheTableSpecForTag(kCacheTagSphereCube))) {
        out[0] = 0.0f, out[1] = 0.0f, out[2] = 1.0f;
        if (failed) *failed = true;
        return {0.0, 0.0};
    }
    // Folds the point so the larger coordinate is read as x; the mirrored fill stores both halves
    // of the grid. For u = -0.2, v = 0.6, the read is at (0.6s, 0.2s), X = q and Y = p, and then X
    // is negated because u < 0.
    const double a = std::fabs(u), b = std::fabs(v);
    const bool swapped = b > a;
    const double s = GridScale(pyr);
    float p, q;
    get_ramped_cache_values(pyr, 0, &p, &q, (swapped ? b : a) * s, (swapped ? a : b) * s);
    double X = swapped ? q : p;
    double Y = swapped ? p : q;
    if (v < 0.0) Y = -Y;
    if (u < 0.0) X = -X;
    // A negative r from table or rounding error is clamped to zero, so sqrt never sees a negative
    // value.
    const double r = 1.0 - X * X - Y * Y;
    const double Z = std::sqrt(r > 0.0 ? r : 0.0);
    out[0] = static_cast<float>(X), out[1] = static_cast<float>(Y), out[2] = static_cast<float>(Z);
    if (Z == 0.0) return {0.0, 0.0};  // no gnomonic position for a point on the face's horizon
    return {-X / Z, -Y / Z};
}

void WarpBarysForCube(float* b0, float* b1, float* b2, PyramidDescriptor* pyr) {
    float scratch[3];
    // The scratch sphere point is discarded and no failed flag is passed. On a failed build r =
    // (0, 0), so b0 becomes 1 and b2 becomes 0.
    const fcomplex r = FetchFromCache_spherecube(scratch, pyr, 1.0 - *b0, *b2);
    *b0 = static_cast<float>(1.0 - r.re);
    *b2 = static_cast<float>(r.im);
    *b1 = 1.0f - *b0 - *b2;
}
