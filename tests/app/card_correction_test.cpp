// Values typed into a card reaching their fields, corrections, deletions, and cards that
// changed between being shown and being stored.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include "app/card_store.h"
#include "app/current_card.h"
#include "tests/app/catalogue_fixture.h"
#include "ui/memo.h"

namespace cf::app::test {
namespace {

using namespace Qt::StringLiterals;

// The field of each row of the card, in row order.
const char* const kRowFields[] = {"NU", "TN", "TO", "AN", "DU", "NA", "TE", "CL", "A1",
                                  "A2", "A3", "A4", "DS", "PR", "GI", "FO", "MU", "DI"};

TEST_F(CatalogueTest, EveryTypedValueReachesItsFieldAndLongTextIsCut) {
    const QString longTitle = u"Una película de título larguísimo que no cabe en su campo..."_s;
    ASSERT_EQ(longTitle.size(), 60);
    // Rows index kRowFields, so row 1 is TN. Row 0 is left out because it holds the card's number,
    // which the program gives and the user cannot type.
    std::vector<std::pair<int, QString>> rows = {{1, longTitle}};
    for (int row = 2; row < 18; ++row)
        rows.emplace_back(row, u"v%1 ñ"_s.arg(row));
    addCard(writePicture(u"Cartel.jpg"_s, jpegBytes({30, 40})), u"Cartel"_s, rows,
            u"Primera línea\nSegunda línea"_s);

    const CatalogueOnDisk disk = checkedCatalogue();
    ASSERT_EQ(disk.records.size(), 1);
    const QJsonObject card = disk.records[0].toObject();
    // Of the 60 characters typed, the first 45 are kept, the width of the title field.
    EXPECT_EQ(latin1Field(card, "TN"), longTitle.left(45));
    for (int row = 2; row < 18; ++row) {
        // The short fields keep what fits: the running time is three characters wide.
        const QString typed = u"v%1 ñ"_s.arg(row);
        // DU is row 4: "v4 ñ" is cut to "v4 " and the blank at its end is trimmed, which leaves
        // "v4". The longest of the other values, such as "v10 ñ", has five characters and must
        // come back whole.
        EXPECT_EQ(latin1Field(card, kRowFields[row]),
                  std::strcmp(kRowFields[row], "DU") == 0 ? typed.left(3).trimmed() : typed)
            << kRowFields[row];
    }
    // The memo's single line feed is stored as a carriage return and line feed.
    EXPECT_EQ(latin1Field(card, "ME"), u"Primera línea\r\nSegunda línea"_s);
}

TEST_F(CatalogueTest, ACorrectionChangesTitleAndNotesAndKeepsThePicture) {
    const QByteArray jpeg = jpegBytes({64, 48});
    addCard(writePicture(u"Casablanca.jpg"_s, jpeg), u"Casablanca"_s, {{8, u"Bogart"_s}},
            u"Notas viejas"_s);
    // Taken before the correction, as the reference for the fields that must stay as they were.
    const QJsonObject before = checkedCatalogue().records[0].toObject();

    // The windows are announced in the order in which they will appear, before the menu item that
    // opens them is triggered.
    expectSearch(u"CORREGIR FICHAS ARCHIVADAS"_s, u"Casa"_s);
    expectWindow(u"CORREGIR UNA FICHA ARCHIVADA"_s, [&](ui::Form& window) {
        EXPECT_EQ(window.colour(), ui::kYellow);
        const QList<ui::Edit*> fields = edits(window);
        EXPECT_EQ(fields[0]->text(), u"0000000001"_s);
        // Shown without the spaces that pad them in their fields.
        EXPECT_EQ(fields[1]->text(), u"Casablanca"_s);
        EXPECT_EQ(fields[8]->text(), u"Bogart"_s);
        EXPECT_EQ(window.client()->findChild<ui::Memo*>()->text(), u"Notas viejas"_s);
        EXPECT_EQ(picture(window)->picture().size(), QSize(64, 48));
        // A value reaches the current card when its edit is left, not before.
        typeOver(fields[1], u"Casablanca (1942)"_s);
        // The current card still has the title as read from the table, padded with spaces to the
        // 45 characters of its field.
        EXPECT_EQ(cardText(main->oTN), u"Casablanca"_s.leftJustified(45));
        QTest::keyClick(fields[1], Qt::Key_Tab);
        EXPECT_TRUE(fields[2]->hasFocus());
        // Leaving the edit has replaced the value. It now has just the 17 characters typed,
        // without the padding that the value read from the table had.
        EXPECT_EQ(cardText(main->oTN), u"Casablanca (1942)"_s);
        typeOver(window.client()->findChild<ui::Memo*>(), u"Notas nuevas"_s);
        // The memo has not been left yet, so the current card keeps the old notes. The click on
        // the button must carry the new ones over, which the ME field read back from disk proves.
        EXPECT_EQ(cardText(main->oMe), u"Notas viejas"_s);
        click(button(window, u"Archivar Esta Ficha"_s));
    });
    expectMessage(u"LA FICHA HA SIDO ARCHIVADA"_s);
    main->menu()->items().at(1)->action->trigger();
    expectAllShown();

    const CatalogueOnDisk disk = checkedCatalogue();
    ASSERT_EQ(disk.records.size(), 1);
    const QJsonObject after = disk.records[0].toObject();
    EXPECT_EQ(latin1Field(after, "TN"), u"Casablanca (1942)"_s);
    EXPECT_EQ(latin1Field(after, "ME"), u"Notas nuevas"_s);
    // The number, the picture's name, size and hash, and the actor typed in row 8 (A1) were not
    // touched, so storing the card must write them back unaltered.
    for (const char* unchanged : {"NU", "NOM", "DATOS_SIZE", "DATOS_SHA256", "A1"})
        EXPECT_EQ(after.value(QLatin1StringView(unchanged)),
                  before.value(QLatin1StringView(unchanged)))
            << unchanged;
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(CatalogueTest, CancellingAndRefusingChangeNothing) {
    addCard(writePicture(u"Casablanca.jpg"_s, jpegBytes({10, 10})), u"Casablanca"_s);
    const CatalogueOnDisk before = checkedCatalogue();

    expectSearch(u"CORREGIR FICHAS ARCHIVADAS"_s, u"Casa"_s);
    expectWindow(u"CORREGIR UNA FICHA ARCHIVADA"_s, [&](ui::Form& window) {
        // The title is typed but then abandoned: no stored message is announced, and the
        // comparison at the end of the test would show a changed record.
        typeOver(edits(window)[1], u"Otro título"_s);
        click(button(window, u"Cancelar Esta Ficha"_s));
        EXPECT_FALSE(window.isVisible());
    });
    main->menu()->items().at(1)->action->trigger();
    expectAllShown();

    // One pass for each way of refusing the warning. The card has to survive the first pass, or
    // the second could not find it again.
    for (const QString& answer : {u"Borrar NO"_s, QString()}) {
        withFoundCard(
            3, u"Casa"_s, [&](ui::Form& window) { click(button(window, u"Borrar Esta Ficha"_s)); },
            [&] {
                expectWindow(u"AVISO MUY GRAVE"_s, [&](ui::Form& warning) {
                    // "Borrar NO", or the window's close box.
                    if (answer.isEmpty())
                        warning.close();
                    else
                        click(button(warning, answer));
                    EXPECT_FALSE(warning.isVisible());
                });
            });
    }
    // Here the deletion is given up in the card's own window, before any warning, so none is
    // announced.
    withFoundCard(3, u"Casa"_s,
                  [&](ui::Form& window) { click(button(window, u"Cancelar Borrar"_s)); });
    EXPECT_EQ(checkedCatalogue().records, before.records);
}

// While a card window is open the table is closed; another card whose title the key finds
// first may be stored meanwhile (by another copy of the program).
void storeCardBehindTheWindow(const char* title, int64_t number) {
    Card other;
    other.values[0] = Value::integer(number, 10);
    other.values[1] = Value::string(title);
    for (size_t i = 2; i < kCardValues; ++i)
        other.values[i] = Value::string("");
    // A failed assertion here returns from this helper alone; the calling test goes on.
    ASSERT_EQ(appendCard(other), CardOutcome::Done);
}

TEST_F(CatalogueTest, ACardThatIsNoLongerTheOneShownIsNeitherCorrectedNorDeleted) {
    addCard(writePicture(u"Casablanca.jpg"_s, jpegBytes({10, 10})), u"Casablanca"_s, {},
            u"Notas"_s);

    expectSearch(u"CORREGIR FICHAS ARCHIVADAS"_s, u"Casa"_s);
    expectWindow(u"CORREGIR UNA FICHA ARCHIVADA"_s, [&](ui::Form& window) {
        typeOver(window.client()->findChild<ui::Memo*>(), u"Cambiadas"_s);
        // A blank sorts before "b", so "Casa Antigua" comes before "Casablanca" and the key "Casa"
        // now leads to a different card from the one in the window.
        storeCardBehindTheWindow("Casa Antigua", 2);
        click(button(window, u"Archivar Esta Ficha"_s));
        // The window closes although nothing is stored; the message that follows tells the user
        // why.
        EXPECT_FALSE(window.isVisible());
    });
    expectMessage(u"LA FICHA HA CAMBIADO"_s);
    main->menu()->items().at(1)->action->trigger();
    expectAllShown();

    withFoundCard(
        3, u"Casab"_s,
        [&](ui::Form& window) {
            // The key "Casab" passes over "Casa Antigua" and finds "Casablanca". The new title
            // equals the key itself and sorts before the longer one, so the key now finds card 3.
            storeCardBehindTheWindow("Casab", 3);
            click(button(window, u"Borrar Esta Ficha"_s));
        },
        [&] {
            // The warning is still shown and answered with yes; the change is reported after that
            // answer, in place of the deletion.
            expectWindow(u"AVISO MUY GRAVE"_s,
                         [&](ui::Form& warning) { click(button(warning, u"Borrar SI"_s)); });
            expectMessage(u"LA FICHA HA CAMBIADO"_s);
        });

    const CatalogueOnDisk disk = checkedCatalogue();
    // The original and the two cards stored meanwhile are all there, listed in the order they were
    // stored and not by title. The first still has its old notes, not "Cambiadas".
    ASSERT_EQ(disk.records.size(), 3);
    EXPECT_EQ(latin1Field(disk.records[0].toObject(), "TN"), u"Casablanca"_s);
    EXPECT_EQ(latin1Field(disk.records[0].toObject(), "ME"), u"Notas"_s);
    EXPECT_EQ(latin1Field(disk.records[1].toObject(), "TN"), u"Casa Antigua"_s);
    EXPECT_EQ(latin1Field(disk.records[2].toObject(), "TN"), u"Casab"_s);
}

}  // namespace
}  // namespace cf::app::test
