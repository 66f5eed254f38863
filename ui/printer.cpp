#include "ui/printer.h"

#include <algorithm>
#include <cmath>

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#include "ui/font.h"
#include "ui/testing.h"

namespace cf::ui {
namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr double kShadowMm = 1.0;
constexpr double kPenMm = 0.2;

// Paints recorded operations on a device, with millimetres scaled to its resolution.
class PageRenderer {
public:
    PageRenderer(QPainter& painter) : painter_(painter) {
        const QPaintDevice* device = painter.device();
        sx_ = device->logicalDpiX() / kMillimetresPerInch;
        sy_ = device->logicalDpiY() / kMillimetresPerInch;
    }

    void render(const PrintOperation& op) {
        painter_.save();
        painter_.setPen(QPen(Qt::black, kPenMm * sx_));
        switch (op.kind) {
            case PrintOperation::Kind::Box:
                painter_.setBrush(Qt::white);
                painter_.drawRect(toDevice(op.rect));
                break;
            case PrintOperation::Kind::Shadow: {
                const QRectF r = op.rect;
                painter_.setPen(Qt::NoPen);
                painter_.setBrush(Qt::black);
                painter_.drawRect(
                    toDevice(QRectF(QPointF(r.right(), r.top() + kShadowMm),
                                    QPointF(r.right() + kShadowMm, r.bottom() + kShadowMm))));
                painter_.drawRect(
                    toDevice(QRectF(QPointF(r.left() + kShadowMm, r.bottom()),
                                    QPointF(r.right() + kShadowMm, r.bottom() + kShadowMm))));
                break;
            }
            case PrintOperation::Kind::Line:
                painter_.drawLine(QLineF(op.line.x1() * sx_, op.line.y1() * sy_, op.line.x2() * sx_,
                                         op.line.y2() * sy_));
                break;
            case PrintOperation::Kind::Bitmap:
                painter_.drawImage(toDevice(op.rect), op.bitmap);
                break;
            case PrintOperation::Kind::Text:
                renderText(op);
                break;
        }
        painter_.restore();
    }

private:
    QRectF toDevice(const QRectF& mm) const {
        return QRectF(mm.left() * sx_, mm.top() * sy_, mm.width() * sx_, mm.height() * sy_);
    }

    void renderText(const PrintOperation& op) {
        QFont font(familiesFor(op.font.face).value(0));
        font.setFamilies(familiesFor(op.font.face));
        font.setPixelSize(
            std::max(1, static_cast<int>(op.font.size / 72.0 * kMillimetresPerInch * sy_ + 0.5)));
        font.setBold(op.font.bold);
        painter_.setFont(font);
        const QRectF clip = toDevice(op.rect);
        painter_.setClipRect(clip);
        const QFontMetricsF metrics(font, painter_.device());
        const double advance = metrics.horizontalAdvance(op.text);
        double x = clip.left();
        if (op.alignment == 2)
            x = clip.right() - advance;
        else if (op.alignment != 0)
            x = clip.left() + (clip.width() - advance) / 2;
        painter_.drawText(QPointF(x, clip.top() + metrics.ascent()), op.text);
    }

    QPainter& painter_;
    double sx_;
    double sy_;
};

}  // namespace

Printer& printer() {
    static Printer thePrinter;
    return thePrinter;
}

void Printer::beginDoc() {
    pages_.clear();
    printing_ = true;
}

void Printer::newPage() {
    if (!printing_) beginDoc();
    pages_.emplace_back();
}

void Printer::endDoc() {
    printing_ = false;
}

PrintedPage* Printer::currentPage() {
    if (pages_.empty()) newPage();
    return &pages_.back();
}

void Printer::box(double left, double top, double right, double bottom) {
    PrintOperation op;
    op.kind = PrintOperation::Kind::Box;
    op.rect = QRectF(QPointF(left, top), QPointF(right, bottom));
    currentPage()->operations.push_back(op);
}

void Printer::shadow(double left, double top, double right, double bottom) {
    PrintOperation op;
    op.kind = PrintOperation::Kind::Shadow;
    op.rect = QRectF(QPointF(left, top), QPointF(right, bottom));
    currentPage()->operations.push_back(op);
}

void Printer::line(double x1, double y1, double x2, double y2) {
    PrintOperation op;
    op.kind = PrintOperation::Kind::Line;
    op.line = QLineF(x1, y1, x2, y2);
    currentPage()->operations.push_back(op);
}

void Printer::bitmap(const QImage& image, double left, double top, double width, double height) {
    if (image.isNull()) return;
    PrintOperation op;
    op.kind = PrintOperation::Kind::Bitmap;
    op.rect = QRectF(left, top, width, height);
    op.bitmap = image;
    currentPage()->operations.push_back(op);
}

void Printer::text(const QString& text, double left, double top, double right, double bottom,
                   int alignment) {
    if (text.isEmpty()) return;
    PrintOperation op;
    op.kind = PrintOperation::Kind::Text;
    op.rect = QRectF(QPointF(left, top), QPointF(right, bottom));
    op.text = text;
    op.alignment = alignment;
    op.font = font_;
    currentPage()->operations.push_back(op);
}

std::vector<int> Printer::millimetresToUnits(const std::vector<double>& millimetres) const {
    std::vector<int> units;
    units.reserve(millimetres.size());
    for (double mm : millimetres)
        units.push_back(
            static_cast<int>(std::lround(mm * kPageUnitsPerInch / kMillimetresPerInch)));
    return units;
}

void Printer::textInUnits(const QString& text, const QRect& clip, int alignment) {
    constexpr double kMm = kMillimetresPerInch / kPageUnitsPerInch;
    const QRectF mm(clip.left() * kMm, clip.top() * kMm, clip.width() * kMm, clip.height() * kMm);
    this->text(text, mm.left(), mm.top(), mm.right(), mm.bottom(), alignment);
}

void Printer::preview() {
    if (onPreview_) onPreview_();
}

void Printer::renderPage(QPainter& painter, int page) const {
    PageRenderer renderer(painter);
    for (const PrintOperation& op : pages_.at(static_cast<size_t>(page)).operations)
        renderer.render(op);
}

bool Printer::renderDocument(QPagedPaintDevice& device) const {
    if (pages_.empty()) return false;
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageOrientation(orientation_ == kLandscape ? QPageLayout::Landscape
                                                         : QPageLayout::Portrait);
    device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&device)) return false;
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (i > 0) device.newPage();
        renderPage(painter, static_cast<int>(i));
    }
    return painter.end();
}

bool Printer::printToPdf(const QString& path) const {
    QPdfWriter writer(path);
    writer.setResolution(static_cast<int>(kPageUnitsPerInch));
    return renderDocument(writer);
}

bool Printer::print() {
    if (testing::Session* session = testing::Session::active()) {
        if (dialog_ && !session->takePrintAnswer()) return false;
        return !pages_.empty();
    }
    QPrinter device(QPrinter::HighResolution);
    device.setFullPage(true);
    if (dialog_) {
        QPrintDialog dialog(&device);
        if (dialog.exec() != QDialog::Accepted) return false;
    }
    return renderDocument(device);
}

}  // namespace cf::ui
