// The printer object: one for the whole program. A document is recorded page by page, each page
// a list of drawing operations in millimetres from the page's top left corner; printing shows
// the print dialog (when the dialog flag is on) and renders every recorded page on the chosen
// printer. Each new document replaces the one recorded before.
#pragma once

#include <functional>
#include <vector>

#include <QImage>
#include <QLineF>
#include <QRect>
#include <QRectF>
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace cf::ui {

inline constexpr int kPortrait = 0;
inline constexpr int kLandscape = 1;
// A4.
inline constexpr double kPaperWidthMm = 210.0;
inline constexpr double kPaperHeightMm = 297.0;
// Page units: dots of a 600 dots-per-inch page, in both directions.
inline constexpr double kPageUnitsPerInch = 600.0;

struct PrintFont {
    QString face = QStringLiteral("Arial");
    int size = 10;  // points
    bool bold = false;
    bool operator==(const PrintFont&) const = default;
};

struct PrintOperation {
    enum class Kind { Box, Shadow, Line, Bitmap, Text };
    Kind kind = Kind::Box;
    QRectF rect;  // box, shadow, bitmap, text: left, top, right, bottom
    QLineF line;  // line
    QString text;
    int alignment = 0;  // text: 0 left, 2 right, anything else centred
    PrintFont font;
    QImage bitmap;
};

struct PrintedPage {
    std::vector<PrintOperation> operations;
};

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
    void setFontSize(int points) { font_.size = points; }
    void setFontBold(bool bold) { font_.bold = bold; }
    const PrintFont& font() const { return font_; }

    // Drawing on the current page, in millimetres. A box is filled with white and outlined,
    // and covers what was drawn before inside it.
    void box(double left, double top, double right, double bottom);
    // Two black bars 1 mm thick along the right and bottom edges, 1 mm to the right and down.
    void shadow(double left, double top, double right, double bottom);
    void line(double x1, double y1, double x2, double y2);
    // The bitmap stretched to the rectangle; an empty bitmap draws nothing.
    void bitmap(const QImage& bitmap, double left, double top, double width, double height);
    // A single line of text in the current font, clipped to the rectangle. Alignment 0 puts
    // the text's top left corner at (left, top), 2 its top right corner at (right, top), any
    // other its top centre at the rectangle's middle. An empty text draws nothing.
    void text(const QString& text, double left, double top, double right, double bottom,
              int alignment);

    // Each odd element converted as a horizontal distance, each even one as a vertical one.
    std::vector<int> millimetresToUnits(const std::vector<double>& millimetres) const;
    // Text on the current page in page units, as drawn through the page's own surface: the
    // same placement and clipping as text() above.
    void textInUnits(const QString& text, const QRect& clip, int alignment);

    void setDialog(bool on) { dialog_ = on; }
    bool dialog() const { return dialog_; }
    // Runs the preview handler, when one is attached.
    void preview();
    void setOnPreview(std::function<void()> handler) { onPreview_ = std::move(handler); }
    // Shows the print dialog when the dialog flag is on, then prints every recorded page;
    // false when the dialog was cancelled or nothing was printed.
    bool print();

    // Renders one recorded page on a painter whose device is a page of paper.
    void renderPage(QPainter& painter, int page) const;
    // Prints the recorded pages to a PDF file, without a dialog.
    bool printToPdf(const QString& path) const;

private:
    PrintedPage* currentPage();
    bool renderDocument(QPagedPaintDevice& device) const;

    int orientation_ = kPortrait;
    bool printing_ = false;
    std::vector<PrintedPage> pages_;
    PrintFont font_;
    bool dialog_ = true;
    std::function<void()> onPreview_;
};

Printer& printer();

}  // namespace cf::ui
