/*
 * Checks a printer that records pages as lists of operations in millimetres and replays them later
 * on a painter, in a PDF file or through the print dialog. A test brackets its drawing with
 * beginDoc, newPage and endDoc, then looks at the recorded operations, at the pixels of a page
 * rendered to an image, or at the words that the pdftotext program finds in a written PDF. Text
 * fitting is checked separately against the same measuring functions that predict where printed
 * ink must end. Dialogs are answered by a testing session, whose answers have to be queued before
 * the call that opens the dialog.
 */
#include "ui/printer.h"

#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QDialog>
#include <QFile>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "ui/testing.h"

namespace cf::ui {
namespace {

using Kind = PrintOperation::Kind;

// Gives a test its own printer, since googletest builds a new fixture object for each test, so
// fonts, pens and pages set in one test do not reach the next.
class PrinterTest : public ::testing::Test {
protected:
    // A page rendered at 10 pixels per millimetre (254 dots per inch, a whole number).
    static constexpr int kScale = 10;
    // Paints one recorded page, counted from 0, onto a fresh image. Pixel positions are
    // millimetres times kScale, so a point 20 mm from the left is at x = 200.
    QImage render(int page) {
        QImage image(static_cast<int>(kPaperWidthMm * kScale),
                     static_cast<int>(kPaperHeightMm * kScale), QImage::Format_RGB32);
        // The image has to declare the resolution it was sized for, 10 * 1000 dots per metre. Left
        // alone it would report a default unrelated to kScale, and sizes given in points would no
        // longer agree with positions in pixels.
        image.setDotsPerMeterX(kScale * 1000);
        image.setDotsPerMeterY(kScale * 1000);
        // A new QImage has undefined pixels; without the fill, inkIn could find ink that nobody
        // drew.
        image.fill(Qt::white);
        QPainter painter(&image);
        p.renderPage(painter, page);
        return image;
    }
    // Tells whether a dark pixel lies in the area, which must be inside the image. Lightness runs
    // from 0 to 255, so the pale fringe of smoothed edges does not count. Both loops include their
    // last value because QRect::bottom() and right() name the last row and column inside: a width
    // of 2 from x = 1921 covers 1921 and 1922.
    static bool inkIn(const QImage& image, QRect area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (QColor(image.pixel(x, y)).lightness() < 128) return true;
        return false;
    }

    Printer p;
};

TEST_F(PrinterTest, PagesRecordTheirOperationsInMillimetres) {
    p.setOrientation(kPortrait);
    p.beginDoc();
    p.newPage();
    p.box(18, 17, 192, 278);
    p.shadow(18, 17, 192, 278);
    p.line(20, 30, 190, 30);
    p.setFontName(QStringLiteral("Arial"));
    p.setFontSize(16);
    p.text(QStringLiteral("Titulo Nacional: Casablanca"), 20, 36, 150, 46, 0);
    p.text(QString(), 20, 46, 150, 56, 0);
    p.bitmap(QImage(), 21, 72, 88, 122);
    // The line after this belongs to the second page; if it leaked into the first, the count of
    // four operations below would be wrong.
    p.newPage();
    p.line(0, 0, 1, 1);
    p.endDoc();

    // The sizes are asserted rather than expected, because the lines after them index into the
    // lists.
    ASSERT_EQ(p.pages().size(), 2u);
    const auto& ops = p.pages()[0].operations;
    ASSERT_EQ(ops.size(), 4u);  // the empty text and the empty bitmap draw nothing
    EXPECT_EQ(ops[0].kind, Kind::Box);
    // The four numbers of a box are two corners, not a corner and a size: this one is 192 - 18 =
    // 174 mm wide and 278 - 17 = 261 mm high.
    EXPECT_EQ(ops[0].rect, QRectF(QPointF(18, 17), QPointF(192, 278)));
    EXPECT_EQ(ops[1].kind, Kind::Shadow);
    EXPECT_EQ(ops[2].line, QLineF(20, 30, 190, 30));
    EXPECT_EQ(ops[3].text, QStringLiteral("Titulo Nacional: Casablanca"));
    EXPECT_EQ(ops[3].font, (PrintFont{QStringLiteral("Arial"), 16, false}));
    EXPECT_FALSE(p.printing());
}

// Starts a second document after a finished one of two pages. A count of 3 would mean that
// beginDoc had kept the old pages.
TEST_F(PrinterTest, ANewDocumentReplacesTheLastOne) {
    p.beginDoc();
    p.newPage();
    p.newPage();
    p.endDoc();
    p.beginDoc();
    p.newPage();
    p.endDoc();
    EXPECT_EQ(p.pages().size(), 1u);
}

TEST_F(PrinterTest, MillimetresBecomePageUnitsAtSixHundredDotsPerInch) {
    // A unit is 1/600 inch, so 25.4 mm gives 600. The 210 mm show that the result is rounded: 210
    // / 25.4 * 600 is 4960.6, which becomes 4961, where truncation would give 4960.
    EXPECT_EQ(p.millimetresToUnits({25.4, 50.8, 0, 210}), (std::vector<int>{600, 1200, 0, 4961}));
}

TEST_F(PrinterTest, TextInPageUnitsLandsWhereItsMillimetresWould) {
    p.beginDoc();
    p.newPage();
    const std::vector<int> units = p.millimetresToUnits({20, 36, 150, 46});
    // QRect built from two points counts the second as its last unit inside, hence the - 1. The
    // left edge of 20 mm is unit 472 and the right edge of 150 mm is unit 3543, so the rectangle
    // runs from 472 to 3542 and is 3071 units wide, exactly 3543 - 472.
    p.textInUnits(QStringLiteral("Titulo"),
                  QRect(QPoint(units[0], units[1]), QPoint(units[2] - 1, units[3] - 1)), 0);
    p.endDoc();
    const PrintOperation& op = p.pages()[0].operations.at(0);
    // One unit is 25.4 / 600 = 0.042 mm, so the tolerance of 0.05 allows for the rounding to whole
    // units and little more.
    EXPECT_NEAR(op.rect.left(), 20, 0.05);
    EXPECT_NEAR(op.rect.top(), 36, 0.05);
    EXPECT_NEAR(op.rect.right(), 150, 0.05);
    EXPECT_NEAR(op.rect.bottom(), 46, 0.05);
}

TEST_F(PrinterTest, TextIsClippedToItsRectangleAndPlacedByAlignment) {
    p.beginDoc();
    p.newPage();
    p.setFontName(QStringLiteral("Arial"));
    p.setFontSize(16);
    const QString longText = QStringLiteral("Titulo Nacional: una película de título larguísimo");
    p.text(longText, 20, 36, 60, 46, 0);
    // The last argument is the alignment: 0 is left, 1 is centred and 2 is right.
    p.text(QStringLiteral("Derecha"), 100, 100, 180, 110, 2);
    p.endDoc();
    const QImage page = render(0);
    // The rectangle is 40 mm wide and 10 mm high. The blank area checked next starts at 61 mm
    // instead of 60, which leaves a millimetre for smoothing at the edge.
    EXPECT_TRUE(inkIn(page, QRect(20 * kScale, 36 * kScale, 40 * kScale, 10 * kScale)));
    // Nothing right of the rectangle, where the long text would have gone on.
    EXPECT_FALSE(inkIn(page, QRect(61 * kScale, 30 * kScale, 100 * kScale, 20 * kScale)));
    // Right-aligned text ends at the right edge, leaving the left part empty.
    EXPECT_TRUE(inkIn(page, QRect(165 * kScale, 100 * kScale, 15 * kScale, 10 * kScale)));
    EXPECT_FALSE(inkIn(page, QRect(100 * kScale, 100 * kScale, 40 * kScale, 10 * kScale)));
}

TEST_F(PrinterTest, ShadowIsTwoBarsOffsetRightAndDown) {
    p.beginDoc();
    p.newPage();
    p.box(18, 17, 192, 278);
    p.shadow(18, 17, 192, 278);
    p.endDoc();
    const QImage page = render(0);
    // The probes are 2 by 2 pixels, placed one pixel beyond the right edge (x = 1921) and the
    // bottom edge (y = 2781), halfway along the sides and away from the corners.
    EXPECT_TRUE(inkIn(page, QRect(192 * kScale + 1, 150 * kScale, 2, 2)));
    EXPECT_TRUE(inkIn(page, QRect(100 * kScale, 278 * kScale + 1, 2, 2)));
    // No shadow along the left and top edges, outside the frame.
    EXPECT_FALSE(inkIn(page, QRect(17 * kScale - 3, 150 * kScale, 2, 2)));
    // The frame's top is at y = 170 and the probe covers 167 and 168, leaving a row free so that
    // the outline itself is not taken for a shadow.
    EXPECT_FALSE(inkIn(page, QRect(100 * kScale, 17 * kScale - 3, 2, 2)));
}

TEST_F(PrinterTest, PrintShowsTheDialogWhenTheFlagIsOn) {
    testing::Session session;
    p.beginDoc();
    p.newPage();
    p.line(0, 0, 10, 10);
    p.endDoc();
    // The flag is on without having been set, so both prints that follow open the dialog. The
    // cancelled one counts as shown too, which makes the count 2; with the flag off it has to stay
    // there.
    session.answerNextPrintDialog(false);
    EXPECT_EQ(p.print(), PrintOutcome::Cancelled);
    session.answerNextPrintDialog(true);
    EXPECT_EQ(p.print(), PrintOutcome::Printed);
    EXPECT_EQ(session.printDialogsShown(), 2);
    p.setDialog(false);
    EXPECT_EQ(p.print(), PrintOutcome::Printed);
    EXPECT_EQ(session.printDialogsShown(), 2);
}

TEST_F(PrinterTest, PreviewRunsItsHandlerOnlyWhenOneIsAttached) {
    // With no handler attached the call must simply return. The count of 1 below comes from the
    // second call.
    p.preview();
    int previews = 0;
    p.setOnPreview([&] { ++previews; });
    p.preview();
    EXPECT_EQ(previews, 1);
}

TEST_F(PrinterTest, RecordedPagesPrintToAPdfFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ficha.pdf"));
    EXPECT_FALSE(p.printToPdf(path));  // nothing recorded
    p.beginDoc();
    p.newPage();
    p.box(18, 17, 192, 278);
    p.newPage();
    p.text(QStringLiteral("Pagina Nº: 0000000002"), 23, 20, 230, 34, 0);
    p.endDoc();
    ASSERT_TRUE(p.printToPdf(path));
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // A page's dictionary says "/Type /Page" while the page tree says "/Type /Pages". Asking for a
    // line end or a space after the word keeps the tree out of the count, so two recorded pages
    // give 2.
    EXPECT_EQ(
        bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "),
        2);
}

TEST_F(PrinterTest, BoxesAreOutlinedWithThePenAndFilledWithTheBrush) {
    p.beginDoc();
    p.newPage();
    p.setPen({kRed, 1.0});
    p.setBrush({kYellow, false});
    p.box(20, 20, 60, 60);
    p.line(20, 100, 60, 100);
    // The second field makes the brush clear. It is changed after the first box is recorded, and
    // the first operation must still hold the yellow brush: each operation carries the pen and
    // brush in force when it was made.
    p.setBrush({kWhite, true});
    p.box(100, 20, 140, 60);
    p.endDoc();
    const auto& ops = p.pages()[0].operations;
    EXPECT_EQ(ops[0].pen, (PrintPen{kRed, 1.0}));
    EXPECT_EQ(ops[0].brush, (PrintBrush{kYellow, false}));
    EXPECT_EQ(ops[1].pen, (PrintPen{kRed, 1.0}));
    const QImage page = render(0);
    EXPECT_EQ(QColor(page.pixel(40 * kScale, 40 * kScale)), QColor(Qt::yellow));
    // A pen is centred on the path it follows, so the pixel right on the box's left edge, x = 200,
    // belongs to the outline and not to the filling.
    EXPECT_EQ(QColor(page.pixel(20 * kScale, 40 * kScale)), QColor(Qt::red));
    EXPECT_EQ(QColor(page.pixel(40 * kScale, 100 * kScale)), QColor(Qt::red));
    // A clear brush leaves the paper as it was inside the outline.
    EXPECT_EQ(QColor(page.pixel(120 * kScale, 40 * kScale)), QColor(Qt::white));
    EXPECT_EQ(QColor(page.pixel(100 * kScale, 40 * kScale)), QColor(Qt::red));
}

TEST_F(PrinterTest, MeasuredTextWidthIsWhereTheRenderedTextEnds) {
    const PrintFont font{QStringLiteral("Arial"), 16, false};
    const QString text = QStringLiteral("Número de Ficha");
    const double width = textWidthMm(text, font);
    EXPECT_GT(width, 30);
    EXPECT_LT(width, 60);
    // Expects a line height of about 1.15 times the font size: 16 points are 16 / 72 inch or 5.64
    // mm, which gives 6.49 mm, with 1 mm either way for the font in use.
    EXPECT_NEAR(textHeightMm(font), 16 / 72.0 * 25.4 * 1.15, 1.0);
    p.beginDoc();
    p.newPage();
    // The face is not set, so the printer's initial one is used; the test relies on it measuring
    // like the Arial asked for above.
    p.setFontSize(16);
    p.text(text, 20, 20, 200, 40, 0);
    p.endDoc();
    const QImage page = render(0);
    // The text starts at 20 mm and should end at 20 + width. Ink is required between 3 and 1 mm
    // before that end, and none may appear from 1 mm after it, so a wrong measurement shows in
    // either direction.
    EXPECT_TRUE(inkIn(page, QRect(static_cast<int>((20 + width - 3) * kScale), 20 * kScale,
                                  2 * kScale, 8 * kScale)));
    EXPECT_FALSE(inkIn(page, QRect(static_cast<int>((20 + width + 1) * kScale), 20 * kScale,
                                   20 * kScale, 10 * kScale)));
}

// The fitting of a text to its rectangle, checked against the measurements of the page: the
// table names the way each text must come out, the checks say what each way means.
TEST(TextFittingTest, ATextShrinksInHalfPointsDownToSixPointsAndOnlyThenIsCut) {
    // Whole keeps both text and size, Smaller keeps the text in a reduced size, and Cut shortens
    // the text at the smallest size and adds the mark.
    enum class Way { Whole, Smaller, Cut };
    struct Case {
        const char* what;
        QString text;
        double size;
        double width;
        int alignment;
        Way way;
    };
    // The title has 47 characters; left(45) below drops the final "es".
    const QString title45 = QStringLiteral("El extraño caso del hombre que amaba los filmes");
    // Sizes are in points and widths in millimetres. The ten digits show the three ways: with
    // Arial's digits of 0.556 em they take 21.6 mm at 11 points and fit in 22. For 15 mm they
    // shrink to 7.5 points (14.7 mm), as 8 points would need 15.7. At 6 points they still need
    // 11.8 mm, so 10 mm forces a cut.
    const Case cases[] = {
        {"fits", QStringLiteral("Casablanca"), 11, 60, 0, Way::Whole},
        {"ten digits in 10 mm", QStringLiteral("0000000000"), 11, 10, 2, Way::Cut},
        {"ten digits in 15 mm", QStringLiteral("9999999999"), 11, 15, 2, Way::Smaller},
        {"ten digits in 22 mm", QStringLiteral("9999999999"), 11, 22, 2, Way::Whole},
        {"a long title", QStringLiteral("Titulo Nacional: ") + title45.left(45), 16, 130, 0,
         Way::Smaller},
        {"a long theme", QStringLiteral("Ciencia fic."), 11, 19, 0, Way::Smaller},
        {"a colour", QStringLiteral("Color. . . . . .:  Blanco y Negro"), 12, 46, 0, Way::Smaller},
        {"padding of a left text takes no room", QStringLiteral("Casablanca") + QString(35, u' '),
         11, 30, 0, Way::Whole},
        {"padding of a right text takes room", QStringLiteral("Casablanca") + QString(35, u' '), 11,
         45, 2, Way::Smaller},
        {"wide capitals", QString(27, u'W'), 11, 44, 0, Way::Cut},
        {"a centred heading", QStringLiteral("Codigo de la ficha"), 11, 22, 1, Way::Smaller},
        {"never made larger", QStringLiteral("Un texto largo"), 5, 5, 0, Way::Cut},
        {"only spaces", QString(12, u' '), 11, 10, 0, Way::Whole},
    };
    // Gives the part of a text that takes up room. Spaces at the end of a left-aligned text run
    // out to the right unseen and are dropped; with the other alignments they move the letters, so
    // they count.
    const auto shown = [](const QString& text, int alignment) {
        QString part = text;
        while (alignment == 0 && part.endsWith(u' '))
            part.chop(1);
        return part;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PrintFont asked{QStringLiteral("Arial"), c.size, false};
        const FittedText fitted = fitText(c.text, asked, c.width, c.alignment);
        const PrintFont drawn{asked.face, fitted.size, false};
        // Whatever the way, what is printed fits.
        EXPECT_LE(textWidthMm(shown(fitted.text, c.alignment), drawn), c.width);
        EXPECT_LE(fitted.size, c.size);
        switch (c.way) {
            case Way::Whole:
                EXPECT_EQ(fitted.text, c.text);
                EXPECT_EQ(fitted.size, c.size);
                break;
            case Way::Smaller: {
                EXPECT_EQ(fitted.text, c.text);
                EXPECT_LT(fitted.size, c.size);
                EXPECT_GE(fitted.size, kSmallestFittedPoints);
                // The largest size that fits, in steps of half a point.
                const PrintFont larger{asked.face, fitted.size + kFittingStepPoints, false};
                // One step larger must overflow. Without this a fitter that always went straight
                // to the smallest size would pass.
                EXPECT_GT(textWidthMm(shown(c.text, c.alignment), larger), c.width);
                break;
            }
            case Way::Cut: {
                // The limit of shrinking does not enlarge a text that was asked for smaller: the
                // case of 5 points stays at 5, the others come down to the smallest fitted size.
                EXPECT_EQ(fitted.size, std::min(c.size, kSmallestFittedPoints));
                // The whole text must be too wide even at this size, otherwise there was no reason
                // to cut it.
                EXPECT_GT(textWidthMm(shown(c.text, c.alignment), drawn), c.width);
                ASSERT_TRUE(fitted.text.endsWith(kCutMark)) << fitted.text.toStdString();
                // The mark is a single character, so taking one off leaves the kept beginning of
                // the text.
                const QString kept = fitted.text.chopped(1);
                ASSERT_TRUE(c.text.startsWith(kept)) << kept.toStdString();
                // Cut after the last whole character that leaves room for the mark.
                qsizetype next = kept.size() + 1;
                // The kept part may stop before a run of spaces, and one more space alone would
                // prove nothing. The loop goes on to the next visible character: if "Un" was kept
                // of "Un texto largo", next goes from 3 to 4 and "Un t" with the mark must be too
                // wide.
                while (next < c.text.size() && c.text[next - 1] == u' ')
                    ++next;
                const QString oneMore = c.text.left(next) + kCutMark;
                EXPECT_GT(textWidthMm(oneMore, drawn), c.width);
                break;
            }
        }
    }
}

TEST_F(PrinterTest, ATextTooWideIsRecordedInTheSizeItFitsOnTheBaselineOfTheSizeAsked) {
    p.beginDoc();
    p.newPage();
    p.setFontName(QStringLiteral("Arial"));
    p.setFontSize(11);
    p.text(QStringLiteral("CASABLANCA"), 20, 40, 60, 48, 0);
    const QString director = QStringLiteral("LUIS GARCIA BERLANGA MARTI");
    // This rectangle is 44 mm wide, too narrow for the name at 11 points but wide enough once it
    // shrinks, so the text is recorded uncut.
    p.text(director, 144, 40, 188, 48, 0);
    p.endDoc();
    const auto& ops = p.pages().at(0).operations;
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].font.size, 11);
    EXPECT_EQ(ops[1].text, director);
    EXPECT_LT(ops[1].font.size, 11);
    EXPECT_GE(ops[1].font.size, kSmallestFittedPoints);
    // Fitting changes the font of the operation; the rectangle stays as it was asked for.
    EXPECT_EQ(ops[1].rect, QRectF(QPointF(144, 40), QPointF(188, 48)));
    // Both stand on the line of 11 points, so the row reads as one line.
    EXPECT_EQ(ops[0].baselineMm, ops[1].baselineMm);
    // The baseline equals the ascent alone although the rectangle starts at 40 mm, so it is a
    // distance from the rectangle's top and not from the page's.
    EXPECT_NEAR(ops[1].baselineMm, textAscentMm({QStringLiteral("Arial"), 11, false}), 1e-9);

    const QImage page = render(0);
    // Looks at one row of pixels at a time from y = 480 up to 400, so the first row with ink is
    // the lowest. It gives -1 for a blank strip. The two results may differ by one pixel, 0.1 mm.
    const auto lowestInk = [&](int left, int right) {
        for (int y = 48 * kScale; y >= 40 * kScale; --y)
            if (inkIn(page, QRect(left * kScale, y, (right - left) * kScale, 1))) return y;
        return -1;
    };
    // Capitals without descenders: their lowest ink is the baseline.
    EXPECT_NEAR(lowestInk(20, 60), lowestInk(144, 188), 1);
    // The whole name shows: ink reaches the last letter, inside the rectangle.
    EXPECT_TRUE(inkIn(page, QRect(186 * kScale, 40 * kScale, 2 * kScale, 8 * kScale)) ||
                inkIn(page, QRect(184 * kScale, 40 * kScale, 2 * kScale, 8 * kScale)));
}

// The rightmost ink of a page rendered at the given resolution, in millimetres.
double inkRightMm(const Printer& printer, double pixelsPerMm) {
    // Only the top 60 mm of the page are rendered, enough for a text near the top and much smaller
    // at 1200 dots per inch than a whole page.
    QImage image(static_cast<int>(kPaperWidthMm * pixelsPerMm), static_cast<int>(60 * pixelsPerMm),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(static_cast<int>(pixelsPerMm * 1000));
    image.setDotsPerMeterY(static_cast<int>(pixelsPerMm * 1000));
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        printer.renderPage(painter, 0);
    }
    // Goes through the columns from the right, so the first dark pixel is the answer. The + 1
    // gives the column's right edge: column 719 at 4 pixels per millimetre ends at 720 / 4 = 180
    // mm.
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (QColor(image.pixel(x, y)).lightness() < 128) return (x + 1) / pixelsPerMm;
    return 0;
}

TEST_F(PrinterTest, AFittedTextEndsWhereItWasMeasuredToEndAtEveryResolution) {
    // Ending in "H", whose ink reaches nearly to the end of its advance.
    const QString text = QStringLiteral("Fotografia. . :  Jose Luis Alcaine Escalante, ASEH");
    p.beginDoc();
    p.newPage();
    p.setFontSize(12);
    p.text(text, 114, 20, 180, 30, 0);
    p.endDoc();
    const PrintOperation& op = p.pages().at(0).operations.at(0);
    // If the text fitted at 12 points, the rest would say nothing about shrunk text.
    ASSERT_LT(op.font.size, 12);
    const double end = 114 + textWidthMm(op.text, op.font);
    EXPECT_LE(end, 180);
    // These are about 102, 254, 600 and 1200 dots per inch. Letter widths rounded to whole pixels
    // would add up to different ends at the coarse resolutions.
    for (double pixelsPerMm : {4.0, 10.0, 600 / 25.4, 1200 / 25.4}) {
        SCOPED_TRACE(pixelsPerMm);
        const double ink = inkRightMm(p, pixelsPerMm);
        // A quarter of a millimetre for the gap after the last letter, plus one pixel: 0.5 mm in
        // all at 4 pixels per millimetre, 0.35 mm at 10.
        EXPECT_NEAR(ink, end, 0.25 + 1 / pixelsPerMm);
        EXPECT_LE(ink, 180 + 1 / pixelsPerMm);
    }
}

// Where each printed word of a PDF file ends, in millimetres, as pdftotext reads its boxes.
std::vector<std::pair<QString, double>> wordEnds(const QString& path) {
    // Needs the pdftotext program on the search path; the "-" sends its result to standard output.
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    // Expected and not asserted, because an assertion of googletest can only be used in a function
    // returning void. On failure the list comes back empty and the caller's check of its size
    // stops the test.
    EXPECT_TRUE(reader.waitForFinished(60000));
    const QString html = QString::fromUtf8(reader.readAllStandardOutput());
    std::vector<std::pair<QString, double>> ends;
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"[0-9.]+\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" "
                       "yMax=\"[0-9.]+\">([^<]*)</word>"));
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        // The boxes are in PDF points of 1/72 inch, so an xMax of 510.24 is 180 mm.
        ends.emplace_back(match.captured(2), match.captured(1).toDouble() * 25.4 / 72);
    }
    return ends;
}

TEST_F(PrinterTest, InAPdfFileAShrunkTextEndsWhereItWasMeasuredToEnd) {
    testing::Session session;
    QTemporaryDir dir;
    p.beginDoc();
    p.newPage();
    p.setFontSize(11);
    p.text(QStringLiteral("Director: Luis Garcia Berlanga Marti"), 144, 40, 188, 48, 0);
    p.text(QStringLiteral("2147483648"), 32, 50, 42, 58, 2);
    p.endDoc();
    const auto& ops = p.pages().at(0).operations;
    ASSERT_LT(ops[0].font.size, 11);
    const double directorEnd = 144 + textWidthMm(ops[0].text, ops[0].font);
    // Through the program's own PDF writer and through the print dialog's printer, whose
    // resolutions differ.
    const QString written = dir.filePath(QStringLiteral("escrito.pdf"));
    ASSERT_TRUE(p.printToPdf(written));
    const QString printed = dir.filePath(QStringLiteral("impreso.pdf"));
    session.answerNextPrintDialogToFile(printed);
    ASSERT_EQ(p.print(), PrintOutcome::Printed);
    for (const QString& path : {written, printed}) {
        SCOPED_TRACE(path.toStdString());
        const auto ends = wordEnds(path);
        // The first text has five words, the last being "Marti" at index 4, and the number is the
        // sixth.
        ASSERT_EQ(ends.size(), 6u);
        EXPECT_EQ(ends[4].first, QStringLiteral("Marti"));
        EXPECT_NEAR(ends[4].second, directorEnd, 0.25);
        EXPECT_LE(ends[4].second, 188.1);
        // Cut to fit: the right-aligned number still ends at the rectangle's right edge.
        EXPECT_EQ(ends[5].first, ops[1].text);
        EXPECT_NEAR(ends[5].second, 42, 0.25);
    }
}

// Starts each test with two recorded pages, a dialog session and a temporary folder. The members
// are built before the constructor's body runs, so the session already exists while the pages are
// recorded.
class PrintPathTest : public PrinterTest {
protected:
    PrintPathTest() {
        p.beginDoc();
        p.newPage();
        p.setFontSize(16);
        p.text(QStringLiteral("Casablanca"), 20, 36, 150, 46, 0);
        p.newPage();
        p.text(QStringLiteral("Pagina Nº: 0000000002"), 23, 20, 190, 34, 0);
        p.endDoc();
    }
    testing::Session session;
    QTemporaryDir dir;
};

TEST_F(PrintPathTest, NothingRecordedShowsNoDialogAndPrintsNothing) {
    // A document without a page replaces the two of the fixture, which leaves nothing to print.
    p.beginDoc();
    p.endDoc();
    EXPECT_EQ(p.showPreview(), PrintOutcome::NothingToPrint);
    EXPECT_EQ(p.print(), PrintOutcome::NothingToPrint);
    EXPECT_EQ(session.previewsShown(), 0);
    EXPECT_EQ(session.printDialogsShown(), 0);
}

TEST_F(PrintPathTest, GoingBackFromThePreviewPrintsNothing) {
    session.answerNextPreview(false);
    EXPECT_EQ(p.showPreview(), PrintOutcome::Cancelled);
    EXPECT_EQ(session.previewsShown(), 1);
    EXPECT_EQ(session.printDialogsShown(), 0);
}

TEST_F(PrintPathTest, PrintingFromThePreviewGoesThroughThePrintDialogIntoAPdfFile) {
    const QString path = dir.filePath(QStringLiteral("lista.pdf"));
    session.answerNextPreview(true);
    session.answerNextPrintDialogToFile(path);
    EXPECT_EQ(p.showPreview(), PrintOutcome::Printed);
    EXPECT_EQ(session.printDialogsShown(), 1);
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
    // Cancelling the print dialog after the preview prints nothing either.
    session.answerNextPreview(true);
    // The preview was accepted, yet its result is that of the print dialog it leads to: Cancelled.
    session.answerNextPrintDialog(false);
    EXPECT_EQ(p.showPreview(), PrintOutcome::Cancelled);
}

TEST_F(PrintPathTest, AFileThatCannotBeWrittenIsAFailureWithItsName) {
    // The folder does not exist, so the file cannot be created there.
    const QString path = dir.filePath(QStringLiteral("no-such-folder/lista.pdf"));
    session.answerNextPrintDialogToFile(path);
    EXPECT_EQ(p.print(), PrintOutcome::Failed);
    EXPECT_TRUE(p.failure().contains(path)) << p.failure().toStdString();
    // A later print that succeeds must also clear the message kept from the failed one.
    session.answerNextPrintDialog(true);
    EXPECT_EQ(p.print(), PrintOutcome::Printed);
    EXPECT_TRUE(p.failure().isEmpty());
}

TEST_F(PrintPathTest, TheCopiesAndPagesChosenInTheDialogArePrinted) {
    p.beginDoc();
    for (int page = 1; page <= 3; ++page) {
        p.newPage();
        p.text(QStringLiteral("Hoja %1").arg(page), 20, 20, 100, 30, 0);
    }
    p.endDoc();
    const QString path = dir.filePath(QStringLiteral("copias.pdf"));
    // Asks for 2 copies of pages 2 to 3.
    session.answerNextPrintDialogToFile(path, 2, 2, 3);
    ASSERT_EQ(p.print(), PrintOutcome::Printed);
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    ASSERT_TRUE(reader.waitForFinished(60000));
    // pdftotext ends each page with a form feed, so the split leaves an empty piece after the last
    // page, which is skipped.
    const QStringList pages =
        QString::fromUtf8(reader.readAllStandardOutput()).split(u'\f', Qt::SkipEmptyParts);
    QStringList texts;
    for (const QString& page : pages)
        texts << page.trimmed();
    // Copies come out as complete sets, 2 3 2 3, and not page by page as 2 2 3 3.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Hoja 2"), QStringLiteral("Hoja 3"),
                                  QStringLiteral("Hoja 2"), QStringLiteral("Hoja 3")}));
}

TEST_F(PrintPathTest, ThePreviewWindowShowsEveryPageAndItsButtonsChoose) {
    // Starts at -1 so that a handler that never ran cannot be mistaken for a preview without
    // pages.
    int pagesShown = -1;
    QString caption;
    session.setPreviewHandler([&](QDialog& window) {
        caption = window.windowTitle();
        const auto previews = window.findChildren<QPrintPreviewWidget*>();
        // A failed assertion here leaves the handler only; the checks after showPreview still run.
        ASSERT_EQ(previews.size(), 1);
        // The preview widget draws its pages on request, so it is updated before its pages are
        // counted.
        previews[0]->updatePreview();
        pagesShown = previews[0]->pageCount();
        for (QPushButton* button : window.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Volver")) button->click();
    });
    EXPECT_EQ(p.showPreview(), PrintOutcome::Cancelled);
    EXPECT_EQ(pagesShown, 2);
    EXPECT_EQ(caption, QStringLiteral("VISTA PREVIA DE LA IMPRESIÓN"));

    // Replaces the first handler. The button matched by its caption now leads on to the print
    // dialog, which needs its own answer queued below. The single dialog counted at the end shows
    // that going back had opened none.
    session.setPreviewHandler([&](QDialog& window) {
        for (QPushButton* button : window.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Imprimir...")) button->click();
    });
    session.answerNextPrintDialog(true);
    EXPECT_EQ(p.showPreview(), PrintOutcome::Printed);
    EXPECT_EQ(session.printDialogsShown(), 1);
}

}  // namespace
}  // namespace cf::ui
