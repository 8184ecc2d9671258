/*
 * Encodes a QImage as JPEG bytes in memory, with QImageWriter writing into a QBuffer; a write
 * failure gives an empty string.
 */
#include "platform/appkit/image_data.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

std::string NSBitmapImageRep_JPEGRepresentation(const QImage& image, double compressionFactor) {
    if (image.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // The 0 to 1 factor is clamped and mapped to Qt's quality: 0.75 gives 75, and 1.4 gives 100.
    writer.setQuality(int(std::lround(std::clamp(compressionFactor, 0.0, 1.0) * 100)));
    // JPEG holds no alpha: the colour is written as stored.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888))) return {};
    return std::string(bytes.constData(), size_t(bytes.size()));
}
