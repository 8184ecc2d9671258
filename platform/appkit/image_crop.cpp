/*
 * Works out which part of a picture to draw into a target rectangle, in y-up coordinates, and
 * draws it with QPainter after flipping to Qt's y-down. KVCropPlanFor yields a source rectangle in
 * image pixels and a target rectangle. drawInRect converts both and draws at an opacity. The other
 * helpers build transparent premultiplied canvases and draw into them for fitting, trimming,
 * extracting and resizing.
 */
#include "platform/appkit/image_crop.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

KVCropPlan KVCropPlanFor(CGSize image, CGRect rect, int method) {
    const double iw = image.width, ih = image.height, W = rect.size.width, H = rect.size.height;
    // Default plan: the whole image into the whole rectangle, which is also what empty sizes get.
    KVCropPlan plan{{{0, 0}, {iw, ih}}, rect};
    if (iw <= 0 || ih <= 0 || W <= 0 || H <= 0) return plan;
    const double r = iw / ih;
    // Compares aspect ratios: a 100x200 image (r = 0.5) in a 300x300 rectangle (1.0) counts as
    // taller.
    const bool taller = r <= W / H;  // relatively taller than the rectangle (or equal)
    if (method == kCropScaleToFit) {
        // The smaller scale fits the picture inside, centred: 200x100 into 100x100 gives s = 0.5,
        // drawn as 100x50 at y offset 25.
        const double s = std::min(W / iw, H / ih);
        const double w = iw * s, h = ih * s;
        plan.target = {{rect.origin.x + (W - w) / 2.0, rect.origin.y + (H - h) / 2.0}, {w, h}};
        return plan;
    }
    if (method < 0 || method > kCropScaleToFit) {
        plan.source = {{0, 0}, {1, 1}};
        return plan;
    }
    // Other methods scale the picture to cover the rectangle, truncated to whole points; cx and cy
    // are the overflow cut away, centred by default. Example: 100x200 into 300x300 gives coverH
    // trunc(300 / 0.5) = 600, s = 3, cy = 150, and source {{0,50},{100,100}}.
    const double coverW = taller ? W : std::trunc(r * H);
    const double coverH = taller ? std::trunc(W / r) : H;
    const double s = taller ? W / iw : H / ih;
    double cx = (coverW - W) / 2.0, cy = (coverH - H) / 2.0;
    // kCropAnchored1 keeps the left of a wide picture and the top (largest y) of a tall one;
    // kCropAnchored2 keeps the right and the bottom.
    if (method == kCropAnchored1) {
        if (!taller) cx = cy = 0.0;
        else cy = coverH - H;
    } else if (method == kCropAnchored2) {
        if (!taller) cx = coverW - W;
        else cx = cy = 0.0;
    }
    // Offsets in cover space divided by the scale give image pixels.
    plan.source = {{cx / s, cy / s}, {W / s, H / s}};
    return plan;
}

void drawInRect(QPainter* painter, const QImage& image, CGRect rect, int method, double canvasHeight, double fraction) {
    if (!painter || image.isNull()) return;
    const KVCropPlan plan = KVCropPlanFor({double(image.width()), double(image.height())}, rect, method);
    // y upward to Qt's y downward, in the canvas and in the image.
    const QRectF target(plan.target.origin.x, canvasHeight - plan.target.origin.y - plan.target.size.height,
                        plan.target.size.width, plan.target.size.height);
    // Example: with a canvas height of 100, a target at y 25 with height 50 gets top 100 - 25 - 50
    // = 25; the source flips against the image height the same way.
    const QRectF source(plan.source.origin.x, image.height() - plan.source.origin.y - plan.source.size.height,
                        plan.source.size.width, plan.source.size.height);
    painter->save();
    // The opacity applies only to this draw; save and restore put the painter back.
    painter->setOpacity(fraction);
    painter->drawImage(target, image, source);
    painter->restore();
}

namespace {

QImage Canvas(QSize size) {
    // The canvas starts transparent, so areas the draw does not cover stay transparent.
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    return canvas;
}

}  // namespace

QImage imageToFitSize(const QImage& image, QSize size, int method) {
    if (size.isEmpty()) return QImage();
    // A picture more than twice the size it is drawn at is first reduced by
    // an area average to twice that size, so that the draw's bilinear filter
    // leaves no pixel out.
    QImage source = image;
    if (!image.isNull()) {
        const double across = double(size.width()) / image.width(), down = double(size.height()) / image.height();
        // The scale the draw will use: the smaller of the two for fit, the larger for cover.
        // Example: 4000x3000 into 400x300 gives 0.1, so the picture is first reduced to 800x600.
        const double scale = method == kCropScaleToFit ? std::min(across, down) : std::max(across, down);
        if (scale < 0.5)
            source = image.scaled(QSize(std::max(1, int(std::lround(2.0 * scale * image.width()))),
                                        std::max(1, int(std::lround(2.0 * scale * image.height())))),
                                  Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QImage canvas = Canvas(size);
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    // The canvas height is also the rectangle's height, so the y flip maps the full rectangle onto
    // the canvas.
    drawInRect(&painter, source, {{0, 0}, {double(size.width()), double(size.height())}}, method, size.height());
    return canvas;
}

QImage independentCopy(const QImage& image) { return image.copy(); }

QImage trimToRect(const QImage& image, CGRect rect) {
    const QSize size(int(rect.size.width), int(rect.size.height));
    if (size.isEmpty()) return QImage();
    QImage canvas = Canvas(size);
    QPainter painter(&canvas);
    // Centred: a larger image is cropped evenly on each side, and a smaller one is padded with
    // transparency.
    painter.drawImage(QPointF((size.width() - image.width()) / 2.0, (size.height() - image.height()) / 2.0), image);
    return canvas;
}

QImage extractRect(const QImage& image, CGRect rect) {
    const QSize size(int(rect.size.width), int(rect.size.height));
    // Sizes are truncated to whole pixels; a width or height below 1 gives a null image.
    if (size.isEmpty()) return QImage();
    QImage canvas = Canvas(size);
    QPainter painter(&canvas);
    // The image's origin at (−x, −y) in y-up terms.
    painter.drawImage(QPointF(-rect.origin.x, size.height() - image.height() + rect.origin.y), image);
    return canvas;
}

QImage imageResizedToNewSize(const QImage& image, QSize size) {
    if (image.isNull() || size.isEmpty()) return QImage();
    QImage canvas = Canvas(size);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Source mode copies the alpha as well, instead of blending onto the transparent canvas.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(QPoint(0, 0), size), image);
    return canvas;
}
