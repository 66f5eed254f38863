// The film table's files made on the main window's first show, a missing bag rebuilt from
// the records, a bag left from an earlier table replaced, and a missing table refused.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QProcess>

#include "tests/app/catalogue_fixture.h"

namespace cf::app::test {
namespace {

using namespace Qt::StringLiterals;

// Runs the table utility as a separate process in the folder, so the tags are read from the files
// on disk and not from the engine's own state. Each output line is split at its tabs and the first
// two columns are joined with a space: "NU", "Field->NU" becomes "NU Field->NU". A missing column
// counts as empty text. A timeout is reported as a failure, but the function still returns what it
// has read.
QStringList tagsInCreationOrder(const QString& folder) {
    QProcess tags;
    tags.setWorkingDirectory(folder);
    tags.start(QStringLiteral(CF_DBFUTIL), {u"tags"_s, u"Peliculas.dbf"_s});
    EXPECT_TRUE(tags.waitForFinished(60000));
    QStringList lines;
    for (const QString& line :
         QString::fromUtf8(tags.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList columns = line.split(u'\t');
        lines.append(columns.value(0) + u' ' + columns.value(1));
    }
    return lines;
}

// The order of the entries matters: the tests join the whole list into one string, upper-cased on
// both sides, so a tag out of place fails while a difference in letter case does not.
const QStringList kOrders = {u"NU Field->NU"_s, u"TN Field->TN"_s, u"AN Field->AN"_s,
                             u"TE Field->TE"_s, u"DI Field->DI"_s};

// The body makes nothing itself; the three files must already be there when it starts.
TEST_F(CatalogueTest, TheFirstShowMakesAnEmptyTableWithItsMemoFileAndFiveOrders) {
    for (const char16_t* name : {u"Peliculas.dbf", u"Peliculas.fpt", u"Peliculas.cdx"})
        EXPECT_TRUE(QFile::exists(workPath(QString::fromUtf16(name))));
    EXPECT_TRUE(checkedCatalogue().records.isEmpty());
    EXPECT_EQ(tagsInCreationOrder(workPath(QString())).join(u'|').toUpper(),
              kOrders.join(u'|').toUpper());
}

TEST_F(CatalogueTest, AMissingBagIsRebuiltFromTheRecordsAtTheNextStart) {
    for (const QString& title : {u"Zorba"_s, u"Amelie"_s, u"Mamma Roma"_s})
        addCard(writePicture(title + u".jpg"_s, jpegBytes({8, 8})), title);
    // Only the bag goes. The table keeps its three records, which are all that the next start has
    // to rebuild the keys from.
    ASSERT_TRUE(QFile::remove(workPath(u"Peliculas.cdx"_s)));
    main->close();
    main = showMain<PrintRecordingPrincipal>();
    EXPECT_EQ(checkedCatalogue().records.size(), 3);
    EXPECT_EQ(tagsInCreationOrder(workPath(QString())).join(u'|').toUpper(),
              kOrders.join(u'|').toUpper());
    // Listing the tags shows only that the orders exist. This search by the beginning of "Mamma
    // Roma" uses the rebuilt bag to reach a record.
    withFoundCard(4, u"Mam"_s, [&](ui::Form& window) { click(button(window, u"Conforme"_s)); });
}

TEST_F(CatalogueTest, ABagLeftFromAnEarlierTableIsReplacedWithTheNewTable) {
    for (const QString& title : {u"Zorba"_s, u"Amelie"_s})
        addCard(writePicture(title + u".jpg"_s, jpegBytes({8, 8})), title);
    // Table and memo file go while the bag stays behind, with the keys of Zorba and Amelie for
    // records that no longer exist.
    ASSERT_TRUE(QFile::remove(workPath(u"Peliculas.dbf"_s)));
    ASSERT_TRUE(QFile::remove(workPath(u"Peliculas.fpt"_s)));
    main = showMain<PrintRecordingPrincipal>();
    // Every order of the bag holds the keys of the new, empty table.
    EXPECT_TRUE(checkedCatalogue().records.isEmpty());
    // Zorba was a key of the old bag, so a bag that was kept would still find it. The search and
    // the message are announced before the menu command that brings them up.
    expectSearch(u"CONSULTAR FICHAS"_s, u"Zorba"_s);
    expectMessage(u"INFORMACIÓN DE BUSCAR FICHA"_s);
    main->menu()->items().at(3)->action->trigger();
    expectAllShown();
    addCard(writePicture(u"Nueva.jpg"_s, jpegBytes({8, 8})), u"Nueva"_s);
    EXPECT_EQ(checkedCatalogue().records.size(), 1);
}

TEST_F(CatalogueTest, WithTheTableGoneEveryCardCommandShowsMessageOne) {
    addCard(writePicture(u"Uno.jpg"_s, jpegBytes({8, 8})), u"Uno"_s);
    ASSERT_TRUE(QFile::remove(workPath(u"Peliculas.dbf"_s)));
    // The first five menu items are the card commands. expectAllShown() stands inside the loop so
    // that every command has to show its own message, and one cannot make up for another.
    for (size_t item = 0; item < 5; ++item) {
        expectMessage(u"AVISO MUY GRAVE"_s);
        main->menu()->items().at(item)->action->trigger();
        expectAllShown();
    }
    // The commands must not make a new table in passing; an empty one would hide the loss of the
    // old.
    EXPECT_FALSE(QFile::exists(workPath(u"Peliculas.dbf"_s)));
}

}  // namespace
}  // namespace cf::app::test
