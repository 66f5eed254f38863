// A printed card and a printed list go through the print dialog into PDF files, which an
// independent reader (pdftotext, of poppler-utils) reads back.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QProcess>
#include <QTemporaryDir>

#include "tests/app/film_table_fixture.h"
#include "ui/printer.h"
#include "ui/push_button.h"

namespace cf::app::test {
namespace {

using namespace Qt::StringLiterals;

// The text of a PDF file as pdftotext reads it, page breaks as form feeds.
QString pdfText(const QString& path) {
    QProcess reader;
    // The last argument, a dash, makes pdftotext write to its standard output instead of a text
    // file beside the PDF.
    reader.start(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
    // waitForFinished is false both when the program cannot start and when 60 seconds pass. The
    // failure added here does not stop the test; the empty text returned then makes the caller's
    // checks fail too.
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext could not read " << path.toStdString() << ": "
                      << reader.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(reader.readAllStandardOutput());
}

class PrintedPdfTest : public MainWindowTest {
protected:
    // The directory and the PDF files in it are removed when the fixture is destroyed, so each
    // test starts with an empty one.
    QTemporaryDir out;
};

TEST_F(PrintedPdfTest, APrintedCardReadsBackWithItsTitleNumberAndNotes) {
    const QString path = out.filePath(u"ficha.pdf"_s);
    // Both answers are prepared before the call, because the preview and the print dialog come up
    // inside ImprimirFicha, which returns only after them.
    session.answerNextPreview(true);
    session.answerNextPrintDialogToFile(path);
    std::string notes;
    // Twenty lines are more than the first page has room for, which forces the second page checked
    // below.
    for (int i = 1; i <= 20; ++i)
        notes += "Linea de argumento " + std::to_string(i) + "\n";
    // The values hold single-byte text, so \xF3 is the ó that is looked for in the PDF as Unicode.
    showMain()->ImprimirFicha(Value::integer(42, 10), Value::string("El ladr\xF3n de bicicletas"),
                              Value::string(""), Value::string("1948"), Value::string("Italia"),
                              Value::string("Drama"), Value::string(""), Value::string("89"),
                              Value::string(""), Value::string(""), Value::string(""),
                              Value::string(""), Value::string(""), Value::string(""),
                              Value::string(""), Value::string(""), Value::string(""),
                              Value::string("Vittorio De Sica"), QString(), Value::memo(notes));
    ASSERT_TRUE(session.messages().empty());
    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains(u"Titulo Nacional: El ladrón de bicicletas"_s)) << text.toStdString();
    // The number 42, of width 10, is printed filled with zeros to ten digits.
    EXPECT_TRUE(text.contains(u"0000000042"_s));
    // pdftotext reads two spaces in a row as one.
    EXPECT_TRUE(text.contains(u"Director. . . . : Vittorio De Sica"_s));
    // The notes that do not fit continue on the second page.
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    // The form feed after the last page would leave an empty part, which the split skips. The
    // assertion stops the test before pages[1] is read out of range.
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(u"Linea de argumento 1\n"_s));
    EXPECT_TRUE(pages[1].contains(u"Argumento (continuación)"_s));
    EXPECT_TRUE(pages[1].contains(u"Linea de argumento 20"_s));
}

TEST_F(PrintedPdfTest, APrintedListReadsBackWithItsPageNumbers) {
    std::vector<FilmCard> cards;
    for (int n = 1; n <= 40; ++n)
        cards.push_back(numberedCard(n));
    makeFilmTable(cards);
    const QString path = out.filePath(u"lista.pdf"_s);
    session.answerNextPreview(true);
    session.answerNextPrintDialogToFile(path);
    // The handler runs while the list window is open: it finds the button by its caption, clicks
    // it to print, and closes the window so that ListaImprimir can return.
    session.setModalHandler([](ui::Form& window) {
        for (ui::PushButton* b : window.client()->findChildren<ui::PushButton*>())
            if (b->caption() == u"Imprimir por Codigo"_s) b->click();
        window.close();
    });
    showMain()->ListaImprimir(2);
    const QStringList pages = pdfText(path).split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(u"Pagina Nº: 0000000001"_s)) << pages[0].toStdString();
    EXPECT_TRUE(pages[1].contains(u"Pagina Nº: 0000000002"_s));
    // The list goes by code, not by ascending title: 0999 stands on the first page and 0960 on the
    // second.
    EXPECT_TRUE(pages[0].contains(u"Pelicula 0999"_s));
    EXPECT_TRUE(pages[1].contains(u"Pelicula 0960"_s));
    EXPECT_FALSE(pages[0].contains(u"Pelicula 0960"_s));
}

}  // namespace
}  // namespace cf::app::test
