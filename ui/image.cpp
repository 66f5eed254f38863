/*
 * Decodes picture files and resource bitmaps and paints them in a control. Both loading methods
 * pass through setPicture, which applies the mask, makes the pixmap that paintEvent draws and
 * resizes the control if automatic sizing is on. Stretching and sizing should be set before
 * loadFromFile, which reads them to choose the decoding size.
 */
#include "ui/image.h"

#include <iterator>

#include <QImageReader>
#include <QPainter>

#include "ui/resources.h"

namespace cf::ui {

QImage withMaskColour(const QImage& picture, ColourRef mask) {
    QImage masked = picture.convertToFormat(QImage::Format_ARGB32);
    // Alpha is left out of the comparison. Mask 32896 (red 128, green 128, blue 0) gives the key
    // 0x808000.
    const QRgb key = colourFromRef(mask).rgb() & 0xFFFFFF;
    for (int y = 0; y < masked.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
    return masked;
}

namespace {

// In the order of PictureKind: an index here is cast to a kind and back, so the two must change
// together.
constexpr const char* kFormats[] = {"BMP", "ICO", "JPEG", "GIF", "PNG"};

}  // namespace

std::optional<PictureKind> pictureKindOfContent(const QString& path) {
    const QByteArray format = QImageReader::imageFormat(path).toUpper();
    for (size_t i = 0; i < std::size(kFormats); ++i)
        if (format == kFormats[i]) return static_cast<PictureKind>(i);
    return std::nullopt;
}

QImage readPicture(const QString& path, PictureKind kind, QSize bound) {
    QImageReader reader(path, kFormats[static_cast<int>(kind)]);
    // The kind decides: content of another kind is not a picture of this one.
    reader.setAutoDetectImageFormat(false);
    // The size is invalid if the reader cannot tell it beforehand; the picture is then read
    // unscaled. Proportions are not kept: 4000 by 100 with a bound of 200 by 150 is decoded at 200
    // by 150.
    const QSize own = reader.size();
    if (bound.isValid() && !bound.isEmpty() && own.isValid() &&
        (own.width() > bound.width() || own.height() > bound.height()))
        reader.setScaledSize(bound);
    return reader.read();
}

Image::Image(QWidget* parent) : Control<QWidget>(parent) {
    stackAsGraphic(this);
}

void Image::setAutoSize(bool on) {
    autoSize_ = on;
    adjustToPicture();
}

void Image::setStretch(bool on) {
    stretch_ = on;
    update();
}

void Image::setCentre(bool on) {
    centre_ = on;
    update();
}

bool Image::loadBitmapResource(const QString& name, std::optional<ColourRef> mask) {
    const QImage bitmap = bitmapResource(name);
    setPicture(bitmap, mask);
    return !bitmap.isNull();
}

bool Image::loadFromFile(const QString& path, PictureKind kind) {
    QSize bound;
    // The bound is in device pixels: a 100 by 80 control at ratio 2 asks for 200 by 160. Automatic
    // sizing needs the picture's own size, so no bound is set then.
    if (stretch_ && !autoSize_) bound = size() * devicePixelRatio();
    const QImage loaded = readPicture(path, kind, bound);
    setPicture(loaded);
    return !loaded.isNull();
}

void Image::setPicture(const QImage& picture, std::optional<ColourRef> mask) {
    mask_ = mask;
    picture_ = mask && !picture.isNull() ? withMaskColour(picture, *mask) : picture;
    pixmap_ = QPixmap::fromImage(picture_);
    adjustToPicture();
    update();
}

void Image::clearPicture() {
    setPicture(QImage());
}

void Image::adjustToPicture() {
    // Without a picture the control keeps its last size.
    if (autoSize_ && !picture_.isNull()) resize(picture_.size());
}

QRect Image::pictureRect() const {
    if (picture_.isNull()) return {};
    if (stretch_) return rect();
    QRect area(QPoint(0, 0), picture_.size());
    // Stretching has already taken precedence above. A 20 by 20 picture in a 100 by 100 control
    // starts at 40, 40; a larger one overhangs the edges.
    if (centre_) area.moveCenter(rect().center());
    return area;
}

void Image::paintEvent(QPaintEvent*) {
    if (pixmap_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, stretch_);
    painter.drawPixmap(pictureRect(), pixmap_);
}

}  // namespace cf::ui
