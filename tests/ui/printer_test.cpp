/*
 * Checks the printer from recording to output. Between beginDoc and endDoc, drawing calls are
 * stored as operations on the current page, in millimetres and with the font, pen and brush in
 * force at that moment. Tests then inspect those operations, render a page to an image and probe
 * its pixels, or send the pages to a PDF file. A testing::Session answers the preview and print
 * dialogs, so the way from preview through print dialog to result runs without a user.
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
#include <QTemporaryDir>

#include "ui/testing.h"

namespace cf::ui {
namespace {

using Kind = PrintOperation::Kind;

class PrinterTest : public ::testing::Test {
protected:
    // A page rendered at 10 pixels per millimetre (254 dots per inch, a whole number).
    static constexpr int kScale = 10;
    QImage render(int page) {
        QImage image(static_cast<int>(kPaperWidthMm * kScale),
                     static_cast<int>(kPaperHeightMm * kScale), QImage::Format_RGB32);
        // 10 pixels per millimetre is 10000 per metre. The resolution is set before the painter is
        // opened on the image, so that the painter works with it.
        image.setDotsPerMeterX(kScale * 1000);
        image.setDotsPerMeterY(kScale * 1000);
        // A new QImage has undefined contents; the white fill is what lets inkIn take dark pixels
        // for ink.
        image.fill(Qt::white);
        QPainter painter(&image);
        p.renderPage(painter, page);
        return image;
    }
    // One pixel darker than mid-grey is enough. Pale pixels, such as the faint edge of smoothed
    // text, do not count.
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
    // The four numbers are two corners, not a corner and a size: this box is 174 wide and 261
    // high.
    p.box(18, 17, 192, 278);
    p.shadow(18, 17, 192, 278);
    p.line(20, 30, 190, 30);
    p.setFontName(QStringLiteral("Arial"));
    p.setFontSize(16);
    p.text(QStringLiteral("Titulo Nacional: Casablanca"), 20, 36, 150, 46, 0);
    p.text(QString(), 20, 46, 150, 56, 0);
    p.bitmap(QImage(), 21, 72, 88, 122);
    p.newPage();
    p.line(0, 0, 1, 1);
    p.endDoc();

    // The sizes are asserted first, because the checks below index into the pages and operations.
    ASSERT_EQ(p.pages().size(), 2u);
    const auto& ops = p.pages()[0].operations;
    ASSERT_EQ(ops.size(), 4u);  // the empty text and the empty bitmap draw nothing
    EXPECT_EQ(ops[0].kind, Kind::Box);
    EXPECT_EQ(ops[0].rect, QRectF(QPointF(18, 17), QPointF(192, 278)));
    EXPECT_EQ(ops[1].kind, Kind::Shadow);
    EXPECT_EQ(ops[2].line, QLineF(20, 30, 190, 30));
    EXPECT_EQ(ops[3].text, QStringLiteral("Titulo Nacional: Casablanca"));
    EXPECT_EQ(ops[3].font, (PrintFont{QStringLiteral("Arial"), 16, false}));
    EXPECT_FALSE(p.printing());
}

TEST_F(PrinterTest, ANewDocumentReplacesTheLastOne) {
    p.beginDoc();
    p.newPage();
    p.newPage();
    p.endDoc();
    // beginDoc discards the two pages recorded above, so only the one page that follows is left.
    p.beginDoc();
    p.newPage();
    p.endDoc();
    EXPECT_EQ(p.pages().size(), 1u);
}

TEST_F(PrinterTest, MillimetresBecomePageUnitsAtSixHundredDotsPerInch) {
    // Units are millimetres / 25.4 * 600, rounded: 210 mm gives 4960.6 and so 4961.
    EXPECT_EQ(p.millimetresToUnits({25.4, 50.8, 0, 210}), (std::vector<int>{600, 1200, 0, 4961}));
}

TEST_F(PrinterTest, TextInPageUnitsLandsWhereItsMillimetresWould) {
    p.beginDoc();
    p.newPage();
    const std::vector<int> units = p.millimetresToUnits({20, 36, 150, 46});
    // A QRect built from two points includes both corners, so 1 is taken from the right and bottom
    // to make its width exactly units[2] - units[0].
    p.textInUnits(QStringLiteral("Titulo"),
                  QRect(QPoint(units[0], units[1]), QPoint(units[2] - 1, units[3] - 1)), 0);
    p.endDoc();
    const PrintOperation& op = p.pages()[0].operations.at(0);
    // One unit is 25.4 / 600, about 0.042 mm, so the tolerance of 0.05 allows for rounding to a
    // whole unit.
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
    // At 16 points this text is far wider than the 40 mm it gets below, so without clipping it
    // would run on to the right.
    const QString longText = QStringLiteral("Titulo Nacional: una película de título larguísimo");
    p.text(longText, 20, 36, 60, 46, 0);
    p.text(QStringLiteral("Derecha"), 100, 100, 180, 110, 2);
    p.endDoc();
    const QImage page = render(0);
    EXPECT_TRUE(inkIn(page, QRect(20 * kScale, 36 * kScale, 40 * kScale, 10 * kScale)));
    // Nothing right of the rectangle, where the long text would have gone on.
    EXPECT_FALSE(inkIn(page, QRect(61 * kScale, 30 * kScale, 100 * kScale, 20 * kScale)));
    // Right-aligned text ends at the right edge, leaving the left part empty.
    EXPECT_TRUE(inkIn(page, QRect(165 * kScale, 100 * kScale, 15 * kScale, 10 * kScale)));
    // The strip covers 100 to 140 mm of a rectangle that ends at 180, where left-aligned text
    // would have begun.
    EXPECT_FALSE(inkIn(page, QRect(100 * kScale, 100 * kScale, 40 * kScale, 10 * kScale)));
}

TEST_F(PrinterTest, ShadowIsTwoBarsOffsetRightAndDown) {
    p.beginDoc();
    p.newPage();
    p.box(18, 17, 192, 278);
    p.shadow(18, 17, 192, 278);
    p.endDoc();
    const QImage page = render(0);
    // The probes sit one pixel beyond the right and bottom edges, halfway along each side: x is
    // 1921 for the edge at 192 mm.
    EXPECT_TRUE(inkIn(page, QRect(192 * kScale + 1, 150 * kScale, 2, 2)));
    EXPECT_TRUE(inkIn(page, QRect(100 * kScale, 278 * kScale + 1, 2, 2)));
    // No shadow along the left and top edges, outside the frame.
    EXPECT_FALSE(inkIn(page, QRect(17 * kScale - 3, 150 * kScale, 2, 2)));
    // The patch covers rows 167 and 168, just above the frame's top edge at row 170.
    EXPECT_FALSE(inkIn(page, QRect(100 * kScale, 17 * kScale - 3, 2, 2)));
}

TEST_F(PrinterTest, PrintShowsTheDialogWhenTheFlagIsOn) {
    testing::Session session;
    p.beginDoc();
    p.newPage();
    p.line(0, 0, 10, 10);
    p.endDoc();
    // Each answer serves one print() call, and a cancelled dialog still counts as shown, hence the
    // total of two.
    session.answerNextPrintDialog(false);
    EXPECT_EQ(p.print(), PrintOutcome::Cancelled);
    session.answerNextPrintDialog(true);
    EXPECT_EQ(p.print(), PrintOutcome::Printed);
    EXPECT_EQ(session.printDialogsShown(), 2);
    // With the flag off, print() goes ahead without taking an answer, and the count of dialogs
    // stays at two.
    p.setDialog(false);
    EXPECT_EQ(p.print(), PrintOutcome::Printed);
    EXPECT_EQ(session.printDialogsShown(), 2);
}

TEST_F(PrinterTest, PreviewRunsItsHandlerOnlyWhenOneIsAttached) {
    // Without a handler this call does nothing, and the count below shows that it is not made up
    // for once a handler is attached.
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
    // The character after /Page is part of each pattern so that the /Type /Pages node of the page
    // tree is not counted as a page.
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
    // The second field makes the brush clear, so its white is not painted. The change affects
    // later boxes only: the first operation keeps its yellow brush.
    p.setBrush({kWhite, true});
    p.box(100, 20, 140, 60);
    p.endDoc();
    const auto& ops = p.pages()[0].operations;
    EXPECT_EQ(ops[0].pen, (PrintPen{kRed, 1.0}));
    EXPECT_EQ(ops[0].brush, (PrintBrush{kYellow, false}));
    EXPECT_EQ(ops[1].pen, (PrintPen{kRed, 1.0}));
    const QImage page = render(0);
    // Probes at 40 mm fall in the middle of the first box, which spans 20 to 60 mm both ways;
    // those at x = 20 mm fall on its left outline.
    EXPECT_EQ(QColor(page.pixel(40 * kScale, 40 * kScale)), QColor(Qt::yellow));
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
    // 16 points are 16 / 72 inch, or 5.64 mm; with a line height of 1.15 times that, about 6.5 mm
    // is expected, give or take 1 mm.
    EXPECT_NEAR(textHeightMm(font), 16 / 72.0 * 25.4 * 1.15, 1.0);
    p.beginDoc();
    p.newPage();
    // Only the size is set, so the check also relies on the printer's starting font being as wide
    // as the Arial measured above.
    p.setFontSize(16);
    p.text(text, 20, 20, 200, 40, 0);
    p.endDoc();
    const QImage page = render(0);
    // Ink must appear between 3 and 1 mm before the measured end, and none in the 20 mm that begin
    // 1 mm after it. A width wrong by a few millimetres either way fails one of the two.
    EXPECT_TRUE(inkIn(page, QRect(static_cast<int>((20 + width - 3) * kScale), 20 * kScale,
                                  2 * kScale, 8 * kScale)));
    EXPECT_FALSE(inkIn(page, QRect(static_cast<int>((20 + width + 1) * kScale), 20 * kScale,
                                   20 * kScale, 10 * kScale)));
}

// Starts each test with two recorded pages and a session in place, so a test only has to queue its
// answers before it prints.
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
    // An empty document replaces the fixture's two pages, leaving nothing to print.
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
    // Both answers are queued beforehand, because the single showPreview() call uses them in turn:
    // accepting the preview opens the print dialog.
    session.answerNextPreview(true);
    session.answerNextPrintDialogToFile(path);
    EXPECT_EQ(p.showPreview(), PrintOutcome::Printed);
    EXPECT_EQ(session.printDialogsShown(), 1);
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
    // Cancelling the print dialog after the preview prints nothing either.
    session.answerNextPreview(true);
    session.answerNextPrintDialog(false);
    EXPECT_EQ(p.showPreview(), PrintOutcome::Cancelled);
}

TEST_F(PrintPathTest, AFileThatCannotBeWrittenIsAFailureWithItsName) {
    // The folder is never created, so the file cannot be opened for writing.
    const QString path = dir.filePath(QStringLiteral("no-such-folder/lista.pdf"));
    session.answerNextPrintDialogToFile(path);
    EXPECT_EQ(p.print(), PrintOutcome::Failed);
    EXPECT_TRUE(p.failure().contains(path)) << p.failure().toStdString();
    session.answerNextPrintDialog(true);
    EXPECT_EQ(p.print(), PrintOutcome::Printed);
    // A later success clears the message of the earlier failure.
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
    // Two copies of pages 2 to 3. The expected order 2, 3, 2, 3 means that the copies are
    // collated.
    session.answerNextPrintDialogToFile(path, 2, 2, 3);
    ASSERT_EQ(p.print(), PrintOutcome::Printed);
    QProcess reader;
    // Needs pdftotext on the machine: if it cannot be started, waitForFinished returns false and
    // the test fails. The dash sends the text to standard output.
    reader.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    ASSERT_TRUE(reader.waitForFinished(60000));
    // pdftotext ends each page with a form feed, so the empty part after the last one is skipped.
    const QStringList pages =
        QString::fromUtf8(reader.readAllStandardOutput()).split(u'\f', Qt::SkipEmptyParts);
    QStringList texts;
    for (const QString& page : pages)
        texts << page.trimmed();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Hoja 2"), QStringLiteral("Hoja 3"),
                                  QStringLiteral("Hoja 2"), QStringLiteral("Hoja 3")}));
}

TEST_F(PrintPathTest, ThePreviewWindowShowsEveryPageAndItsButtonsChoose) {
    // Stays at -1 if the handler never gets as far as counting, which cannot be mistaken for a
    // page count.
    int pagesShown = -1;
    QString caption;
    session.setPreviewHandler([&](QDialog& window) {
        caption = window.windowTitle();
        const auto previews = window.findChildren<QPrintPreviewWidget*>();
        ASSERT_EQ(previews.size(), 1);
        // The preview widget produces its pages when it is updated, so this has to come before
        // pageCount().
        previews[0]->updatePreview();
        pagesShown = previews[0]->pageCount();
        for (QPushButton* button : window.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Volver")) button->click();
    });
    EXPECT_EQ(p.showPreview(), PrintOutcome::Cancelled);
    EXPECT_EQ(pagesShown, 2);
    EXPECT_EQ(caption, QStringLiteral("VISTA PREVIA DE LA IMPRESIÓN"));

    // Replaces the first handler; the same two pages are previewed again, this time leaving by the
    // print button.
    session.setPreviewHandler([&](QDialog& window) {
        for (QPushButton* button : window.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Imprimir...")) button->click();
    });
    session.answerNextPrintDialog(true);
    EXPECT_EQ(p.showPreview(), PrintOutcome::Printed);
    // One in total: leaving the first preview by its back button opened no print dialog.
    EXPECT_EQ(session.printDialogsShown(), 1);
}

}  // namespace
}  // namespace cf::ui
