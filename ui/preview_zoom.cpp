/*
 * Keeps the preview's zoom divisor, its offsets and the zoom buttons in step with the pane and the
 * picture. The divisor is gParams->proxyScale, where 1 shows every pixel and zoomDivisorCopy is
 * the divisor at which the whole picture fits. Offsets are in picture pixels, kept between 0 and
 * the largest that still fills the preview. A pane resize or a zoom button changes the divisor,
 * moves the offsets to keep the centre, sets up the filter record and raises previewChanged, which
 * decides when FixZoomers recomputes the buttons.
 */
#include "ui/preview_zoom.h"

#include <algorithm>

#include "records/data.h"
#include "host_access/host_rects.h"
#include "records/parameters.h"
#include "records/plugin_globals.h"
#include "records/work_area.h"

namespace {

int64_t* Enabling(Data* data) {
    return data && data->storage ? data->storage->controlEnabling : nullptr;
}

VRect FilterRectangle(const Data* data) { return data->filterRect; }

// The largest offsets that still fill the preview rectangle at divisor d.
void MaximumOffsets(const Data* data, int64_t d, int64_t* maxX, int64_t* maxY) {
    // Each edge is divided before subtracting, so the result is a multiple of the divisor. Filter
    // 0..1000 at divisor 2 with a 300-wide preview gives (500 - 0 - 300) * 2 = 400, and a divisor
    // of 0 counts as 1.
    const int64_t divisor = d == 0 ? 1 : d;
    const VRect f = FilterRectangle(data);
    const VRect p = data->previewArea;
    *maxX = std::max<int64_t>(0, (f.right / divisor - f.left / divisor - (p.right - p.left)) * divisor);
    *maxY = std::max<int64_t>(0, (f.bottom / divisor - f.top / divisor - (p.bottom - p.top)) * divisor);
}

}  // namespace

bool ZoomingSupported() { return !HostIsIncapableOfZooming(); }

void CopeWithProxiesSizeChange_Cocoa_Pixels(int32_t height, int32_t width) {
    Data* data = gData;
    if (!data || !gParams) return;
    data->paneRect = VRect{0, 0, height, width};
    VRect preview = data->paneRect;
    const VRect f = FilterRectangle(data);
    preview.right = std::min(preview.right, preview.left + (f.right - f.left));
    preview.bottom = std::min(preview.bottom, preview.top + (f.bottom - f.top));
    data->previewArea = preview;
    const int64_t fitBefore = data->zoomDivisorCopy;
    data->zoomDivisor = CalcDefaultProxyScaleFactor(f, data->paneRect, nullptr, nullptr);
    data->zoomDivisorCopy = data->zoomDivisor;
    // The preview follows the pane: the whole picture shown before is shown
    // whole at the pane's new size, and a zoom that would leave the picture
    // smaller than the pane comes down to the whole picture.
    const int64_t fit = data->zoomDivisor;
    // Example: an old fit of 4 at scale 4, with the pane grown to a fit of 3, gives scale 3. Scale
    // 5 with a new fit of 3 also gives 3. Scale 2 with an old fit of 4 and a new fit of 3 stays 2.
    if (fit >= 1 && ((fitBefore >= 1 && gParams->proxyScale >= fitBefore) || gParams->proxyScale > fit) &&
        gParams->proxyScale != fit) {
        gParams->proxyScale = int32_t(fit);
        SetUpFilterRecordForProxy(data, gParams->proxyScale);
    }
    // At or past the fit the whole picture shows, so there is nothing to scroll.
    if (data->zoomDivisor <= gParams->proxyScale) gParams->previewOffset = PreviewOffset{0, 0};
    gParams->previewChanged = 1;
    ClampProxyOffsets(data, gParams->proxyScale);
}

void ClampProxyOffsets(Data* data, int64_t divisor) {
    if (!data || !gParams) return;
    PreviewOffset& o = gParams->previewOffset;
    o.x = std::max(o.x, 0);
    o.y = std::max(o.y, 0);
    int64_t maxX = 0, maxY = 0;
    MaximumOffsets(data, divisor, &maxX, &maxY);
    o.x = int32_t(std::min<int64_t>(o.x, maxX));
    o.y = int32_t(std::min<int64_t>(o.y, maxY));
}

void PreserveProxyCentering(Data* data, int64_t a, int64_t b) {
    if (!data || !gParams) return;
    // The centre of what the pane shows at divisor a stays the centre at b.
    // What it shows is the pane, or the whole reduced image when that is
    // smaller (a pane wider than the image does not move the centre past it).
    const VRect f = FilterRectangle(data);
    const int64_t paneW = data->paneRect.right - data->paneRect.left;
    const int64_t paneH = data->paneRect.bottom - data->paneRect.top;
    // Example: with a pane of 400 and an image of 2000, the span at divisor 4 is 4 * min(400, 500)
    // = 1600 and at divisor 2 it is 800. Offset 0 then becomes 0 + 800 - 400 = 400 before the
    // clamp.
    auto shown = [](int64_t d, int64_t paneSide, int64_t imageSide) {
        return d <= 0 ? 0 : d * std::min(paneSide, imageSide / d);
    };
    auto centred = [&](int64_t x, int64_t paneSide, int64_t imageSide) {
        return std::max<int64_t>(0, x + shown(a, paneSide, imageSide) / 2 - shown(b, paneSide, imageSide) / 2);
    };
    const int64_t x = centred(gParams->previewOffset.x, paneW, int64_t(f.right) - f.left);
    const int64_t y = centred(gParams->previewOffset.y, paneH, int64_t(f.bottom) - f.top);
    // Capped before narrowing to int32_t, so a sum beyond its range does not wrap to a negative
    // offset.
    gParams->previewOffset.x = int32_t(std::min<int64_t>(x, INT32_MAX));
    gParams->previewOffset.y = int32_t(std::min<int64_t>(y, INT32_MAX));
    ClampProxyOffsets(data, b);
}

void Handle3Zoomers(Data* data, int64_t item, int64_t* changed) {
    if (!data || !gParams || !ZoomingSupported()) return;
    const int32_t s = gParams->proxyScale;
    switch (item) {
        case kItemZoomIn:
            if (s < 2) return;
            // Centring runs before proxyScale changes and clamps at the new divisor, since it
            // reads the current offset and needs both divisors.
            PreserveProxyCentering(data, s, s - 1);
            gParams->proxyScale = s - 1;
            break;
        case kItemZoomOut:
            if (data->zoomDivisorCopy <= s) return;
            PreserveProxyCentering(data, s, s + 1);
            gParams->proxyScale = s + 1;
            if (gParams->proxyScale == data->zoomDivisorCopy) gParams->previewOffset = PreviewOffset{0, 0};
            break;
        case kItemZoom100:
            PreserveProxyCentering(data, s, 1);
            gParams->proxyScale = 1;
            break;
        default:
            // Any other item changes nothing and leaves changed untouched.
            return;
    }
    SetUpFilterRecordForProxy(data, gParams->proxyScale);
    gParams->previewChanged = 1;
    if (changed) *changed = 1;
}

void FixZoomers(Data* data) {
    int64_t* table = Enabling(data);
    if (!table || !gParams) return;
    const int64_t s = gParams->proxyScale;
    const int64_t m = data->zoomDivisorCopy;
    const bool supported = ZoomingSupported();
    table[kItemZoomIn] = supported && s >= 2;
    table[kItemZoomOut] = supported && m > s;
    // Greyed only when the scale and the fit are both 1.
    table[kItemZoom100] = supported && (s >= 2 || !(m == 1 && s == 1));
}

void MakeEverythingUsable() {
    if (int64_t* table = Enabling(gData)) std::fill(table, table + kControlEnablingEntries, 1);
}

void MaybeFixZoomers(Data* data) {
    // FixZoomHilites clears this flag, so after it the buttons are not recomputed until a zoom or
    // a resize raises it again.
    if (gParams && gParams->previewChanged == 1) FixZoomers(data);
}

void FixZoomHilites() {
    if (gParams) gParams->previewChanged = 0;
}
