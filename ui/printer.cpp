/*
 * Records drawing calls as operations on pages, in millimetres, and replays them later on a
 * printer, a PDF file or the preview. Each call adds to the last page a copy of the pen, brush or
 * font it needs, so later changes of these do not touch what is already recorded. Texts are shrunk
 * or cut to their width while they are recorded, measured in the same page units in which they are
 * drawn. beginDoc empties the pages and endDoc keeps them, so a finished document can be previewed
 * and printed again until the next one begins.
 */
#include "ui/printer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTransform>

#include "ui/font.h"
#include "ui/testing.h"

namespace cf::ui {
namespace {

using namespace Qt::StringLiterals;

constexpr double kShadowMm = 1.0;
// The preview window's answer when the user chose to print from it with our own button.
constexpr int kPreviewPrint = 2;
// Documents of this many pages or more show the progress of their printing.
constexpr size_t kPagesWorthAProgress = 20;

constexpr double kUnitsPerMm = kPageUnitsPerInch / kMillimetresPerInch;

// The font of printed texts at page-unit resolution. Texts are measured and drawn in page units
// on every device (the painter scales them to its resolution), and without hinting, so that a
// text takes on paper, in a PDF file and in the preview the width it was measured to take.
QFont printFont(const PrintFont& font) {
    QFont qfont(familiesFor(font.face).value(0));
    qfont.setFamilies(familiesFor(font.face));
    qfont.setStyleHint(QFont::SansSerif);
    qfont.setHintingPreference(QFont::PreferNoHinting);
    // Points become page units, rounded to the nearest: 12 points are a sixth of an inch, so a
    // sixth of kPageUnitsPerInch. The floor of 1 is there because Qt refuses a pixel size of zero.
    qfont.setPixelSize(
        std::max(1, static_cast<int>(font.size / 72.0 * kMillimetresPerInch * kUnitsPerMm + 0.5)));
    qfont.setBold(font.bold);
    return qfont;
}

struct UnitFont {
    QFont font;
    QFontMetricsF metrics;
};

// Fonts and their metrics in page units, made once per face, size and boldness.
const UnitFont& unitFont(const PrintFont& font) {
    // Entries are never removed and a map does not move its nodes, so the references handed out
    // stay valid and can be compared by address, as renderText does.
    static std::map<std::tuple<QString, double, bool>, UnitFont> cache;
    const auto key = std::make_tuple(font.face, font.size, font.bold);
    auto it = cache.find(key);
    if (it == cache.end()) {
        const QFont qfont = printFont(font);
        it = cache.emplace(key, UnitFont{qfont, QFontMetricsF(qfont)}).first;
    }
    return it->second;
}

const QFontMetricsF& unitMetrics(const PrintFont& font) {
    return unitFont(font).metrics;
}

// The part of a text that takes room on the page: spaces at the end of a left-aligned text
// show nothing.
QStringView shownPart(const QString& text, int alignment) {
    // The view returned points into the given text, which has to outlive it. "Total  " aligned
    // left gives its first five characters; with any other alignment the spaces count, since they
    // shift the text.
    qsizetype end = text.size();
    if (alignment == 0)
        while (end > 0 && text[end - 1] == u' ')
            --end;
    return QStringView(text).left(end);
}

bool fitsIn(QStringView text, const PrintFont& font, double widthUnits) {
    return unitMetrics(font).horizontalAdvance(text.toString()) <= widthUnits;
}

// The longest start of the text, cut between whole characters and without the spaces before the
// cut, that fits the width with the cut mark after it.
QString cutToFit(QStringView text, const PrintFont& font, double widthUnits) {
    const auto cutAt = [&](qsizetype length) {
        // A character outside the basic plane is two code units: never cut between them.
        if (length > 0 && length < text.size() && text[length].isLowSurrogate()) --length;
        QString cut = text.left(length).toString();
        while (!cut.isEmpty() && cut.back() == u' ')
            cut.chop(1);
        return cut + kCutMark;
    };
    // A binary search over the length of the cut. A cut drops at least one code unit, so for a
    // text of 10 the lengths 1 to 9 are searched: 5 is tried first, then 7 if it fits or 2 if it
    // does not.
    qsizetype fitting = 0;  // the longest length known to fit
    qsizetype low = 1, high = text.size() - 1;
    while (low <= high) {
        const qsizetype middle = low + (high - low) / 2;
        if (fitsIn(cutAt(middle), font, widthUnits)) {
            fitting = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    // When no length fits, this gives the cut mark alone, even if the mark is wider than the room.
    return cutAt(fitting);
}

// Paints recorded operations on a device, with millimetres scaled to its resolution.
class PageRenderer {
public:
    // The transform the painter has now is taken as that of the page, and it has to be in force
    // again when the next renderer is made.
    explicit PageRenderer(QPainter& painter)
        : painter_(painter), pageTransform_(painter.worldTransform()) {
        const QPaintDevice* device = painter.device();
        sx_ = device->logicalDpiX() / kMillimetresPerInch;
        sy_ = device->logicalDpiY() / kMillimetresPerInch;
        // Qt applies the left factor first: page units are scaled to device pixels and then go
        // through the page's own transform. The other way round, an offset of the page would be
        // scaled too.
        unitTransform_ =
            QTransform::fromScale(sx_ / kUnitsPerMm, sy_ / kUnitsPerMm) * pageTransform_;
    }

    // renderDocument makes a renderer for each page on one painter. Left in page units, the
    // painter would hand that scale to the next renderer as its page transform, and the scale
    // would be applied twice.
    ~PageRenderer() { painter_.setWorldTransform(pageTransform_); }

    void render(const PrintOperation& op) {
        // Shapes are given in device pixels, so the scale a text left behind is taken off first;
        // renderText puts it on by itself.
        if (op.kind != PrintOperation::Kind::Text) inUnits(false);
        switch (op.kind) {
            case PrintOperation::Kind::Box:
                // A text leaves its clip rectangle on the painter, which would cut the shapes that
                // follow it.
                painter_.setClipping(false);
                painter_.setPen(pen(op.pen));
                if (op.brush.clear)
                    painter_.setBrush(Qt::NoBrush);
                else
                    painter_.setBrush(colourFromRef(op.brush.colour));
                painter_.drawRect(toDevice(op.rect));
                break;
            // Two black strips, one at the right and one below, each set in by the shadow's width.
            // For a rectangle from (10, 10) to (50, 30) they run from (50, 11) to (51, 31) and
            // from (11, 30) to (51, 31).
            case PrintOperation::Kind::Shadow: {
                const QRectF r = op.rect;
                painter_.setClipping(false);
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
                painter_.setClipping(false);
                painter_.setPen(pen(op.pen));
                painter_.drawLine(QLineF(op.line.x1() * sx_, op.line.y1() * sy_, op.line.x2() * sx_,
                                         op.line.y2() * sy_));
                break;
            case PrintOperation::Kind::Bitmap:
                painter_.setClipping(false);
                painter_.drawImage(toDevice(op.rect), op.bitmap);
                break;
            case PrintOperation::Kind::Text:
                renderText(op);
                break;
        }
    }

private:
    QPen pen(const PrintPen& pen) const {
        // The horizontal scale serves lines in both directions. A width of 0 gives Qt's cosmetic
        // pen, one pixel wide on any device.
        QPen qpen(colourFromRef(pen.colour), pen.widthMm * sx_);
        // With flat caps a line ends exactly at its end points instead of half a pen width beyond
        // them.
        qpen.setCapStyle(Qt::FlatCap);
        return qpen;
    }

    QRectF toDevice(const QRectF& mm) const {
        return QRectF(mm.left() * sx_, mm.top() * sy_, mm.width() * sx_, mm.height() * sy_);
    }

    // Texts are drawn in page units, in which they were measured and fitted.
    void inUnits(bool on) {
        if (on == inUnits_) return;
        painter_.setWorldTransform(on ? unitTransform_ : pageTransform_);
        inUnits_ = on;
    }

    // A long list prints thousands of texts in one font: the font is set only when it changes.
    void renderText(const PrintOperation& op) {
        inUnits(true);
        const UnitFont& font = unitFont(op.font);
        // The same face, size and boldness come from the cache at the same address, so comparing
        // pointers is enough.
        if (currentFont_ != &font) {
            painter_.setFont(font.font);
            currentFont_ = &font;
        }
        const QRectF clip(op.rect.left() * kUnitsPerMm, op.rect.top() * kUnitsPerMm,
                          op.rect.width() * kUnitsPerMm, op.rect.height() * kUnitsPerMm);
        painter_.setClipRect(clip);
        painter_.setPen(Qt::black);
        double x = clip.left();
        // 0 is left, 2 is right and anything else is centred. In a width of 100 units a text of 40
        // starts at 60 when aligned right and at 30 when centred.
        if (op.alignment != 0) {
            const double advance = font.metrics.horizontalAdvance(op.text);
            x = op.alignment == 2 ? clip.right() - advance
                                  : clip.left() + (clip.width() - advance) / 2;
        }
        // The recorded baseline wins over the font's own ascent, because the font may have been
        // shrunk after the baseline was fixed.
        const double baseline =
            op.baselineMm > 0 ? op.baselineMm * kUnitsPerMm : font.metrics.ascent();
        painter_.drawText(QPointF(x, clip.top() + baseline), op.text);
    }

    QPainter& painter_;
    const QTransform pageTransform_;
    QTransform unitTransform_;
    bool inUnits_ = false;
    double sx_;
    double sy_;
    const UnitFont* currentFont_ = nullptr;
};

void configurePage(QPagedPaintDevice& device, int orientation) {
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageOrientation(orientation == kLandscape ? QPageLayout::Landscape
                                                        : QPageLayout::Portrait);
    // Without margins, the origin of the recorded millimetres is the corner of the sheet.
    device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// The pages a print covers: all, or the range chosen in the print dialog (1-based).
std::pair<size_t, size_t> chosenPages(const QPagedPaintDevice& device, size_t count) {
    const auto* printer = dynamic_cast<const QPrinter*>(&device);
    if (!printer || printer->printRange() != QPrinter::PageRange || printer->fromPage() <= 0)
        return {0, count};
    // The result counts from 0 and leaves out its end: pages 3 to 5 become 2 and 5, which covers
    // the indexes 2, 3 and 4. Both ends are held to the number of pages, so 3 to 9 of a document
    // of 5 gives the same.
    const size_t from = static_cast<size_t>(printer->fromPage()) - 1;
    const size_t to = printer->toPage() > 0 ? static_cast<size_t>(printer->toPage()) : count;
    return {std::min(from, count), std::min(to, count)};
}

// Copies the printer cannot make by itself are printed one after the other.
int copiesToRender(const QPagedPaintDevice& device) {
    const auto* printer = dynamic_cast<const QPrinter*>(&device);
    // A printer that makes the copies itself gets the pages once; rendering them repeatedly as
    // well would turn 3 copies into 9.
    if (!printer || printer->supportsMultipleCopies()) return 1;
    return std::max(1, printer->copyCount());
}

}  // namespace

// Measured in page units and converted, so the answer does not depend on the device that prints
// later.
double textHeightMm(const PrintFont& font) {
    return unitMetrics(font).height() * kMillimetresPerInch / kPageUnitsPerInch;
}

double textWidthMm(const QString& text, const PrintFont& font) {
    return unitMetrics(font).horizontalAdvance(text) * kMillimetresPerInch / kPageUnitsPerInch;
}

double textAscentMm(const PrintFont& font) {
    return unitMetrics(font).ascent() * kMillimetresPerInch / kPageUnitsPerInch;
}

// Tries the full size first, then smaller sizes step by step down to the smallest allowed, and
// cuts the text only when that fails too. A text that fits at some size comes back whole, with its
// trailing spaces; a cut one is made from the shown part.
FittedText fitText(const QString& text, const PrintFont& font, double widthMm, int alignment) {
    const QStringView shown = shownPart(text, alignment);
    const double width = widthMm * kUnitsPerMm;
    if (fitsIn(shown, font, width)) return {text, font.size};
    PrintFont smaller = font;
    // The width shrinks with the size: start near the size at which it would just fit.
    const double advance = unitMetrics(font).horizontalAdvance(shown.toString());
    // A 10-point text twice as wide as its room gives about 5 points, rounded down to a whole
    // step.
    const double estimate =
        std::floor(font.size * width / advance / kFittingStepPoints) * kFittingStepPoints;
    // The search starts one step above the estimate, since widths do not shrink exactly with the
    // size. It also starts at least one step below the size that has already failed.
    smaller.size = std::min(font.size - kFittingStepPoints,
                            std::max(kSmallestFittedPoints, estimate + kFittingStepPoints));
    for (; smaller.size >= kSmallestFittedPoints; smaller.size -= kFittingStepPoints)
        if (fitsIn(shown, smaller, width)) return {text, smaller.size};
    // A font already below the smallest fitted size keeps its own size rather than being enlarged.
    smaller.size = std::min(font.size, kSmallestFittedPoints);
    return {cutToFit(shown, smaller, width), smaller.size};
}

Printer& printer() {
    static Printer thePrinter;
    return thePrinter;
}

void Printer::beginDoc() {
    // Only the pages are dropped; the pen, brush and font stay as they were set.
    pages_.clear();
    printing_ = true;
}

void Printer::newPage() {
    // Outside a document this begins a new one, so the pages of the finished document are lost.
    if (!printing_) beginDoc();
    pages_.emplace_back();
}

void Printer::endDoc() {
    printing_ = false;
}

// Drawing before any newPage opens the first page by itself. The pointer does not outlive the next
// beginDoc, which clears the pages.
PrintedPage* Printer::currentPage() {
    if (pages_.empty()) newPage();
    return &pages_.back();
}

void Printer::box(double left, double top, double right, double bottom) {
    PrintOperation op;
    op.kind = PrintOperation::Kind::Box;
    op.rect = QRectF(QPointF(left, top), QPointF(right, bottom));
    op.pen = pen_;
    op.brush = brush_;
    currentPage()->operations.push_back(std::move(op));
}

void Printer::shadow(double left, double top, double right, double bottom) {
    PrintOperation op;
    op.kind = PrintOperation::Kind::Shadow;
    op.rect = QRectF(QPointF(left, top), QPointF(right, bottom));
    currentPage()->operations.push_back(std::move(op));
}

void Printer::line(double x1, double y1, double x2, double y2) {
    PrintOperation op;
    op.kind = PrintOperation::Kind::Line;
    op.line = QLineF(x1, y1, x2, y2);
    op.pen = pen_;
    currentPage()->operations.push_back(std::move(op));
}

void Printer::bitmap(const QImage& image, double left, double top, double width, double height) {
    // A null image records nothing and does not open a page either; the same goes for an empty
    // text.
    if (image.isNull()) return;
    PrintOperation op;
    op.kind = PrintOperation::Kind::Bitmap;
    op.rect = QRectF(left, top, width, height);
    op.bitmap = image;
    currentPage()->operations.push_back(std::move(op));
}

void Printer::text(const QString& text, double left, double top, double right, double bottom,
                   int alignment) {
    if (text.isEmpty()) return;
    PrintOperation op;
    op.kind = PrintOperation::Kind::Text;
    op.rect = QRectF(QPointF(left, top), QPointF(right, bottom));
    // The fitting happens now, with the font set at this moment. The operation then carries the
    // fitted text and size, so every device shows the same cut.
    FittedText fitted = fitText(text, font_, right - left, alignment);
    op.text = std::move(fitted.text);
    op.alignment = alignment;
    op.font = font_;
    op.font.size = fitted.size;
    // Taken from the font at its full size, not the fitted one: a 12-point text shrunk to 9 points
    // still stands on the line of its 12-point neighbours.
    op.baselineMm = textAscentMm(font_);
    currentPage()->operations.push_back(std::move(op));
}

std::vector<int> Printer::millimetresToUnits(const std::vector<double>& millimetres) const {
    std::vector<int> units;
    units.reserve(millimetres.size());
    // Each value is rounded to the nearest unit on its own, so rounding errors do not add up along
    // the list.
    for (double mm : millimetres)
        units.push_back(
            static_cast<int>(std::lround(mm * kPageUnitsPerInch / kMillimetresPerInch)));
    return units;
}

void Printer::textInUnits(const QString& text, const QRect& clip, int alignment) {
    constexpr double kMm = kMillimetresPerInch / kPageUnitsPerInch;
    // Built from the width and height because the right edge of a QRect is one less than left plus
    // width: for left 10 and width 50, right() gives 59 where the edge lies at 60.
    const QRectF mm(clip.left() * kMm, clip.top() * kMm, clip.width() * kMm, clip.height() * kMm);
    this->text(text, mm.left(), mm.top(), mm.right(), mm.bottom(), alignment);
}

void Printer::preview() {
    if (onPreview_) onPreview_();
}

void Printer::renderPage(QPainter& painter, int page) const {
    PageRenderer renderer(painter);
    // The page counts from 0; an index outside the document makes at() throw.
    for (const PrintOperation& op : pages_.at(static_cast<size_t>(page)).operations)
        renderer.render(op);
}

// Prints the chosen pages, copy after copy, and answers false when there are no pages, the device
// cannot be opened, a new page is refused or the progress callback asks to stop.
bool Printer::renderDocument(QPagedPaintDevice& device, const PageProgress& progress) const {
    if (pages_.empty()) return false;
    const auto [from, to] = chosenPages(device, pages_.size());
    const int copies = copiesToRender(device);
    const size_t total = (to - from) * static_cast<size_t>(copies);
    QPainter painter;
    if (!painter.begin(&device)) return false;
    size_t done = 0;
    for (int copy = copies; copy > 0; --copy) {
        for (size_t i = from; i < to; ++i, ++done) {
            // Asked before each page with the number already finished, so the first call passes 0.
            if (progress && !progress(done, total)) {
                painter.end();
                return false;
            }
            // The device starts with a page open, so only the later ones need a new one. The count
            // runs on through the copies: 3 pages in 2 copies make 6 pages and 5 calls, and the
            // second copy starts on a sheet of its own.
            if (done > 0 && !device.newPage()) {
                painter.end();
                return false;
            }
            renderPage(painter, static_cast<int>(i));
        }
    }
    return painter.end();
}

bool Printer::printToPdf(const QString& path) const {
    if (pages_.empty()) return false;
    QPdfWriter writer(path);
    // At this resolution one page unit is one pixel of the writer, so texts are drawn at the scale
    // they were measured in.
    writer.setResolution(static_cast<int>(kPageUnitsPerInch));
    writer.setCreator(u"Cinefolio"_s);
    configurePage(writer, orientation_);
    return renderDocument(writer);
}

void Printer::preparePrinter(QPrinter& device) const {
    // Full page comes before the margins: in Qt's standard mode a printer may refuse margins
    // narrower than its own minimum.
    device.setFullPage(true);
    configurePage(device, orientation_);
    device.setDocName(u"Cinefolio"_s);
}

// Keeps the reason and returns the outcome, so a caller can fail in a single return.
PrintOutcome Printer::fail(const QString& why) {
    failure_ = why;
    return PrintOutcome::Failed;
}

PrintOutcome Printer::printOn(QPrinter& device) {
    failure_.clear();
    // A long document shows how far it has gone, and the user may stop it.
    std::unique_ptr<QProgressDialog> shown;
    bool stopped = false;
    const PageProgress progress = [&](size_t done, size_t total) {
        // The total counts rendered copies too, so 5 pages in 4 copies reach the limit of 20.
        // Under a test session no progress window is made.
        if (testing::Session::active() || total < kPagesWorthAProgress) return true;
        if (!shown) {
            shown = std::make_unique<QProgressDialog>(u"Imprimiendo..."_s, u"Detener"_s, 0,
                                                      static_cast<int>(total));
            shown->setWindowTitle(u"IMPRIMIENDO"_s);
            shown->setWindowModality(Qt::ApplicationModal);
            // A print that ends within half a second does not flash the window.
            shown->setMinimumDuration(500);
        }
        shown->setLabelText(u"Imprimiendo la página %1 de %2"_s.arg(done + 1).arg(total));
        // For a modal progress dialog setValue also processes events, which is how a click on
        // "Detener" gets through before wasCanceled is read.
        shown->setValue(static_cast<int>(done));
        stopped = shown->wasCanceled();
        return !stopped;
    };
    const bool rendered = renderDocument(device, progress);
    // Looked at first, because a stopped print also makes renderDocument answer false and would
    // otherwise be reported as a failure.
    if (stopped) {
        device.abort();
        return PrintOutcome::Cancelled;
    }
    if (rendered && device.printerState() != QPrinter::Error) return PrintOutcome::Printed;
    // PDF output without a file name is what QPrinter falls back on when it finds no printer, so
    // this case has to come before the one that names the file.
    if (device.outputFormat() == QPrinter::PdfFormat && device.outputFileName().isEmpty())
        return fail(u"No hay ninguna impresora instalada: elija imprimir en un fichero PDF."_s);
    if (device.outputFormat() == QPrinter::PdfFormat)
        return fail(u"No se ha podido escribir el fichero \"%1\"."_s.arg(device.outputFileName()));
    return fail(
        u"La impresora \"%1\" no ha podido imprimir el documento."_s.arg(device.printerName()));
}

std::unique_ptr<QPrintDialog> buildPrintDialog(QPrinter& device) {
    return std::make_unique<QPrintDialog>(&device);
}

// The print dialog writes the user's choices into the device, and printOn then reads the range and
// copies from it. With the dialog turned off, the device prints as it was prepared.
PrintOutcome Printer::printThroughDialog(QPrinter& device) {
    // Without a printer installed the dialog still offers printing into a PDF file.
    if (dialog_ && buildPrintDialog(device)->exec() != QDialog::Accepted)
        return PrintOutcome::Cancelled;
    return printOn(device);
}

PrintOutcome Printer::print() {
    failure_.clear();
    if (pages_.empty()) return PrintOutcome::NothingToPrint;
    if (testing::Session* session = testing::Session::active()) {
        // What holds when no dialog is wanted: confirmed, no file, one copy and all pages.
        testing::Session::PrintAnswer answer{true, {}, 1, 0, 0};
        if (dialog_) {
            if (session->hasStandardDialogHandler()) {
                QPrinter shown(QPrinter::HighResolution);
                preparePrinter(shown);
                session->showStandardDialog(*buildPrintDialog(shown));
            }
            answer = session->takePrintAnswer();
            if (!answer.confirm) return PrintOutcome::Cancelled;
        }
        // Without a file to write, a confirmed test print counts as printed and nothing is
        // rendered.
        if (answer.pdfFile.isEmpty()) return PrintOutcome::Printed;
        QPrinter device(QPrinter::HighResolution);
        preparePrinter(device);
        device.setOutputFormat(QPrinter::PdfFormat);
        device.setOutputFileName(answer.pdfFile);
        device.setCopyCount(answer.copies);
        // A first page of 0 leaves the print range alone, so the whole document is printed.
        if (answer.fromPage > 0) {
            device.setPrintRange(QPrinter::PageRange);
            device.setFromTo(answer.fromPage, answer.toPage);
        }
        return printOn(device);
    }
    QPrinter device(QPrinter::HighResolution);
    preparePrinter(device);
    return printThroughDialog(device);
}

PrintOutcome Printer::showPreview() {
    failure_.clear();
    if (pages_.empty()) return PrintOutcome::NothingToPrint;
    // The handler runs after the check for pages and before any page is rendered.
    preview();
    testing::Session* session = testing::Session::active();
    // A test session without a preview handler only gives its answer, and no window is built.
    if (session && !session->previewHandler())
        return session->takePreviewAnswer() ? print() : PrintOutcome::Cancelled;

    // Declared before the dialog, which keeps a pointer to it and so has to be destroyed first.
    QPrinter device(QPrinter::HighResolution);
    preparePrinter(device);
    QPrintPreviewDialog dialog(&device);
    dialog.setWindowTitle(u"VISTA PREVIA DE LA IMPRESIÓN"_s);
    dialog.resize(900, 1000);
    // Holds the outcome of the latest painting, which decides the answer when the window's tool
    // bar did the printing.
    bool rendered = true;
    // Laying out the pages of a long list takes a few seconds: the pointer says so meanwhile.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&](QPrinter* target) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        rendered = renderDocument(*target);
        QGuiApplication::restoreOverrideCursor();
    });
    // Our own two choices under the pages, beside the print button of the window's tool bar.
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* printButton = buttons->addButton(u"Imprimir..."_s, QDialogButtonBox::AcceptRole);
    QPushButton* backButton = buttons->addButton(u"Volver"_s, QDialogButtonBox::RejectRole);
    // Closes with 2, which differs from both Accepted and Rejected, so our button can be told from
    // the print button of the tool bar.
    QObject::connect(printButton, &QPushButton::clicked, &dialog,
                     [&dialog] { dialog.done(kPreviewPrint); });
    QObject::connect(backButton, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (dialog.layout()) dialog.layout()->addWidget(buttons);

    int result = QDialog::Rejected;
    if (session) {
        // Shown without exec, so that control comes back and the handler can work on the open
        // window.
        dialog.show();
        session->previewHandler()(dialog);
        const bool answer = session->takePreviewAnswer();
        // A handler that left the window open lets the session's answer decide; one that closed
        // it, by pressing a button for instance, has already set the dialog's result.
        if (dialog.isVisible()) {
            dialog.hide();
            result = answer ? kPreviewPrint : QDialog::Rejected;
        } else {
            result = dialog.result();
        }
    } else {
        result = dialog.exec();
    }
    // Printed on the preview's own printer, with what the user set up in the preview.
    if (result == kPreviewPrint) return session ? print() : printThroughDialog(device);
    // The print button of the window's tool bar printed through the print dialog itself.
    if (result == QDialog::Accepted)
        return rendered ? PrintOutcome::Printed
                        : fail(u"No se ha podido imprimir el documento en \"%1\"."_s.arg(
                              device.outputFormat() == QPrinter::PdfFormat ? device.outputFileName()
                                                                           : device.printerName()));
    // Reached by "Volver" or by closing the window.
    return PrintOutcome::Cancelled;
}

}  // namespace cf::ui
