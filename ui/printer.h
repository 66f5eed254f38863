// The printer object: one for the whole program. A document is recorded page by page, each page
// a list of drawing operations in millimetres from the page's top left corner. The recorded
// pages can be looked at in a print preview window, from which the user prints them or goes
// back, or printed straight away; printing shows the print dialog (when the dialog flag is on;
// it offers printing into a PDF file also when no printer is installed) and renders every
// recorded page on the chosen printer. Each new document replaces the one recorded before.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QImage>
#include <QLineF>
#include <QRect>
#include <QRectF>
#include <QString>

#include "ui/colour.h"

class QDialog;
class QPainter;
class QPagedPaintDevice;
class QPrintDialog;
class QPrinter;

namespace cf::ui {

inline constexpr int kPortrait = 0;
inline constexpr int kLandscape = 1;
// A4.
inline constexpr double kPaperWidthMm = 210.0;
inline constexpr double kPaperHeightMm = 297.0;
// Page units: dots of a 600 dots-per-inch page, in both directions.
inline constexpr double kPageUnitsPerInch = 600.0;
inline constexpr double kMillimetresPerInch = 25.4;

struct PrintFont {
    QString face = QStringLiteral("Arial");
    double size = 10;  // points
    bool bold = false;
    bool operator==(const PrintFont&) const = default;
};

// A text too wide for its rectangle is printed in smaller sizes of its face, half a point at a
// time, down to this size; only a text that does not fit even then is cut.
inline constexpr double kSmallestFittedPoints = 6;
inline constexpr double kFittingStepPoints = 0.5;
// What ends a text cut to fit its rectangle.
inline constexpr char16_t kCutMark = u'\u2026';

// The pen outlines boxes and draws lines; a pen of width 0 draws the thinnest line the device
// has.
struct PrintPen {
    ColourRef colour = kBlack;
    double widthMm = 0.2;
    bool operator==(const PrintPen&) const = default;
};

// The brush fills boxes; a clear brush leaves what lies under the box visible.
struct PrintBrush {
    ColourRef colour = kWhite;
    bool clear = false;
    bool operator==(const PrintBrush&) const = default;
};

struct PrintOperation {
    enum class Kind { Box, Shadow, Line, Bitmap, Text };
    Kind kind = Kind::Box;
    QRectF rect;  // box, shadow, bitmap, text: left, top, right, bottom
    QLineF line;  // line
    QString text;
    int alignment = 0;  // text: 0 left, 2 right, anything else centred
    PrintFont font;     // text: the font it is drawn in, smaller than asked when it had to fit
    // Text: the distance from the rectangle's top down to the text's baseline, that of the
    // font asked for, so that a text made smaller stands on the line of its neighbours.
    double baselineMm = 0;
    PrintPen pen;      // box, line
    PrintBrush brush;  // box
    QImage bitmap;
};

struct PrintedPage {
    std::vector<PrintOperation> operations;
};

// How a print ended. A failure comes with a text for the user.
enum class PrintOutcome { Printed, Cancelled, Failed, NothingToPrint };

// Height of a line of text in millimetres and the width of a text, in a font as the printed
// page renders it.
double textHeightMm(const PrintFont& font);
double textWidthMm(const QString& text, const PrintFont& font);
double textAscentMm(const PrintFont& font);

// A text as it is printed in a rectangle widthMm wide: as it is when it fits in its font's
// size; else in the largest smaller size, down to 6 points, in which it fits; else at 6 points
// cut after the last whole character that leaves room for "…". Spaces at the end of a left
// aligned text (alignment 0) show nothing and take no room.
struct FittedText {
    QString text;
    double size = 0;  // points
};
FittedText fitText(const QString& text, const PrintFont& font, double widthMm, int alignment);

class Printer {
public:
    void setOrientation(int orientation) { orientation_ = orientation; }
    int orientation() const { return orientation_; }

    void beginDoc();
    void newPage();
    void endDoc();
    bool printing() const { return printing_; }
    const std::vector<PrintedPage>& pages() const { return pages_; }

    void setFontName(const QString& face) { font_.face = face; }
    void setFontSize(double points) { font_.size = points; }
    void setFontBold(bool bold) { font_.bold = bold; }
    const PrintFont& font() const { return font_; }
    void setPen(const PrintPen& pen) { pen_ = pen; }
    const PrintPen& pen() const { return pen_; }
    void setBrush(const PrintBrush& brush) { brush_ = brush; }
    const PrintBrush& brush() const { return brush_; }

    // Drawing on the current page, in millimetres. A box is outlined with the current pen and
    // filled with the current brush, covering what was drawn before inside it.
    void box(double left, double top, double right, double bottom);
    // Two black bars 1 mm thick along the right and bottom edges, 1 mm to the right and down.
    void shadow(double left, double top, double right, double bottom);
    void line(double x1, double y1, double x2, double y2);
    // The bitmap stretched to the rectangle; an empty bitmap draws nothing.
    void bitmap(const QImage& bitmap, double left, double top, double width, double height);
    // A single line of text in the current font, clipped to the rectangle. Alignment 0 puts
    // the text's top left corner at (left, top), 2 its top right corner at (right, top), any
    // other its top centre at the rectangle's middle. A text wider than the rectangle is made
    // to fit it as fitText() says. An empty text draws nothing.
    void text(const QString& text, double left, double top, double right, double bottom,
              int alignment);

    // Each odd element converted as a horizontal distance, each even one as a vertical one.
    std::vector<int> millimetresToUnits(const std::vector<double>& millimetres) const;
    // Text on the current page in page units, as drawn through the page's own surface: the
    // same placement and clipping as text() above.
    void textInUnits(const QString& text, const QRect& clip, int alignment);

    void setDialog(bool on) { dialog_ = on; }
    bool dialog() const { return dialog_; }
    // Runs the handler attached for previews (the window is shown by showPreview()).
    void preview();
    void setOnPreview(std::function<void()> handler) { onPreview_ = std::move(handler); }
    // The recorded pages in a print preview window. From it the user prints them, through the
    // print dialog, or goes back and nothing is printed.
    PrintOutcome showPreview();
    // Shows the print dialog when the dialog flag is on, then prints every recorded page.
    PrintOutcome print();
    // What went wrong in the last print that failed, for the user.
    const QString& failure() const { return failure_; }

    // Renders one recorded page on a painter whose device is a page of paper.
    void renderPage(QPainter& painter, int page) const;
    // Prints the recorded pages to a PDF file, without a dialog.
    bool printToPdf(const QString& path) const;

private:
    PrintedPage* currentPage();
    // Told before each page (pages done, pages in all); false stops the rendering.
    using PageProgress = std::function<bool(size_t done, size_t total)>;
    bool renderDocument(QPagedPaintDevice& device, const PageProgress& progress = {}) const;
    void preparePrinter(QPrinter& device) const;
    PrintOutcome printOn(QPrinter& device);
    PrintOutcome printThroughDialog(QPrinter& device);
    PrintOutcome fail(const QString& why);

    int orientation_ = kPortrait;
    bool printing_ = false;
    std::vector<PrintedPage> pages_;
    PrintFont font_;
    PrintPen pen_;
    PrintBrush brush_;
    bool dialog_ = true;
    std::function<void()> onPreview_;
    QString failure_;
};

Printer& printer();

// The print dialog that print() shows, for the printer it sets up.
std::unique_ptr<QPrintDialog> buildPrintDialog(QPrinter& device);

}  // namespace cf::ui
