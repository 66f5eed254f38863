// Typing into the card window and the search dialog as a user does: clicks anywhere in an
// edit, End, pastes, characters the files cannot hold, an empty title, and the keys that move
// between controls and close windows; each stored value read back by the independent reader.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QApplication>
#include <QClipboard>

#include "app/current_card.h"
#include "app/refused_characters.h"
#include "tests/app/catalogue_fixture.h"
#include "ui/label.h"
#include "ui/memo.h"
#include "ui/status_bar.h"
#include "ui/win1252.h"

namespace cf::app::test {
namespace {

using namespace Qt::StringLiterals;

// The field that the edit of a row of the card fills, as the independent reader names it.
QString rowField(size_t row) {
    // Rows on screen and fields in the file are joined by their member, not by position: the row's
    // member is looked up in kCardMembers, and the same index then names the field in kCardFields.
    // Upper case is how the reader keys its values. A row whose member is not in the table gives
    // an empty name, which then finds no value.
    for (size_t i = 0; i < kCardValues; ++i)
        if (kCardMembers[i] == kCardRows[row].member)
            return QString::fromLatin1(kCardFields[i].name).toUpper();
    return {};
}

// A stored value as the reader gives it (one character per byte) for a text typed in Qt.
QString asStored(const QString& typed) {
    // The typed text becomes Windows-1252 bytes, and Latin-1 then turns each byte into the
    // character of the same number. So "€", byte 0x80, is compared as U+0080 and not as the euro
    // sign; comparing the typed text itself would fail for such characters.
    const std::string bytes = ui::toWindows1252(typed);
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// What the window's status bar says; the text must be seen whole, along the window's foot.
QString statusText(ui::Form& window) {
    auto* bar = window.client()->findChild<ui::StatusBar*>();
    // A placeholder instead of a null pointer lets the caller's comparison fail with a readable
    // text.
    if (!bar || bar->panelCount() == 0) return u"(no status bar)"_s;
    // QRect::bottom() is top + height - 1, so a bar that ends exactly at the foot has its bottom
    // one below the client's height.
    EXPECT_EQ(bar->geometry().bottom(), window.client()->height() - 1);
    // It covers none of the window's controls (the labels are the card drawn beneath).
    for (const QWidget* control :
         window.client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control == bar || qobject_cast<const ui::Label*>(control)) continue;
        EXPECT_FALSE(control->geometry().intersects(bar->geometry()))
            << control->metaObject()->className();
    }
    // The advance of the whole text is measured in the bar's own font; a longer one would be cut
    // at the panel's edge even though text() still returned it whole.
    EXPECT_LE(bar->fontMetrics().horizontalAdvance(bar->panel(0)->text()),
              bar->panelRect(0).width() - 6);
    return bar->panel(0)->text();
}

// The point is in the widget's own coordinates, so the press also places the caret as a real click
// there would.
void clickAt(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

// Goes through the application's clipboard and Ctrl+V, so that the control's own handling of a
// paste runs; setting the text directly would pass it by.
void paste(QWidget* widget, const QString& text) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
}

// The text of a row's own test value, cut to what its edit takes.
QString rowValue(size_t row, qsizetype width) {
    // The row number tells the rows apart, so two values stored in each other's fields show up
    // where the width leaves the number in; the ñ adds a character outside ASCII. A width of 3
    // turns "Fila 4 ñ" into "Fil".
    return u"Fila %1 ñ"_s.arg(row).left(width);
}

// Runs a card window from the menu command to its end. The helpers queue the search, the window's
// step and whatever follows before they trigger the command, because the windows are handled while
// trigger() is still running; when a helper returns, the step has run and what it captured by
// reference can be checked. The tests then read the catalogue from disk rather than trusting the
// window.
class CardTypingTest : public CatalogueTest {
protected:
    // A new card through the menu, its window handled by the step.
    void withNewCard(const QString& title, std::function<void(ui::Form&)> step,
                     const std::function<void()>& thenExpect = {}) {
        // The picture is named after the title, which is why the title edit of the new card
        // already holds that text when the step begins.
        session.answerNextOpenFile(writePicture(title + u".jpg"_s, jpegBytes({8, 8})));
        expectSearch(u"ALTA DE FICHAS NUEVAS"_s, title);
        expectWindow(u"ALTA DE UNA FICHA NUEVA"_s, std::move(step));
        // Queued after the card window and before the trigger: messages that the step provokes
        // come later than the card window, and the order of the queue has to match.
        if (thenExpect) thenExpect();
        main->menu()->items().at(0)->action->trigger();
        expectAllShown();
    }
    // The correction of the card that the title finds.
    void withCorrection(const QString& title, std::function<void(ui::Form&)> step,
                        const std::function<void()>& thenExpect = {}) {
        expectSearch(u"CORREGIR FICHAS ARCHIVADAS"_s, title);
        expectWindow(u"CORREGIR UNA FICHA ARCHIVADA"_s, std::move(step));
        // The same order as for a new card: what follows the card window is queued behind it,
        // before the command starts.
        if (thenExpect) thenExpect();
        main->menu()->items().at(1)->action->trigger();
        expectAllShown();
    }
    QJsonObject onlyCard() {
        const CatalogueOnDisk disk = checkedCatalogue();
        EXPECT_EQ(disk.records.size(), 1);
        // The expectation above does not stop the test, so an empty catalogue must not be indexed;
        // an empty object makes the later comparisons fail instead.
        return disk.records.isEmpty() ? QJsonObject() : disk.records[0].toObject();
    }
};

// Three cards are made, one for each place of the click. The title is where the place matters, as
// it has text to click into; the other edits are empty and must store their text from its first
// character wherever they were clicked.
TEST_F(CardTypingTest, AClickAnywhereInAnEditThenTypingStoresWhatTheEditShows) {
    struct Point {
        const char* name;
        int percent;  // of the edit's width; the far right stays inside its frame
    };
    const Point points[] = {{"start", 0}, {"middle", 50}, {"far right", 100}};
    for (const Point& point : points) {
        const QString title = u"Cartel %1"_s.arg(QLatin1StringView(point.name));
        QString shownTitle;
        withNewCard(
            title,
            [&](ui::Form& window) {
                const QList<ui::Edit*> fields = edits(window);
                for (size_t row = 1; row < kCardValues; ++row) {
                    ui::Edit* edit = fields.at(static_cast<qsizetype>(row));
                    // Kept off the frame at both ends: in an edit 200 wide, 0 % gives 3, 50 %
                    // gives 100 and 100 % gives 196 instead of 200, which would lie outside it.
                    const int x =
                        std::clamp(edit->width() * point.percent / 100, 3, edit->width() - 4);
                    clickAt(edit, {x, edit->height() / 2});
                    // A failed ASSERT leaves this step and not the whole test.
                    ASSERT_TRUE(edit->hasFocus()) << row;
                    // The title starts as the picture's name; the others start empty.
                    typeText(edit, row == 1 ? u" x"_s : rowValue(row, edit->maxLength()));
                }
                // Read before the card is archived, while the edit can still be asked; the stored
                // title is compared with this afterwards.
                shownTitle = fields[1]->text();
                click(button(window, u"Archivar Esta Ficha"_s));
            },
            [&] { expectMessage(u"LA FICHA HA SIDO ARCHIVADA"_s); });

        const CatalogueOnDisk disk = checkedCatalogue();
        // Each pass adds a card to the same catalogue, so the one just stored is the last record.
        const QJsonObject card = disk.records.last().toObject();
        EXPECT_EQ(latin1Field(card, "TN"), asStored(shownTitle)) << point.name;
        // After a click in the middle the caret's place depends on the font, so that case is held
        // only to storing what the edit showed. The ends are fixed: before the first character or
        // after the last.
        if (point.percent == 0) {
            EXPECT_EQ(shownTitle, u" x"_s + title);
        } else if (point.percent == 100) {
            EXPECT_EQ(shownTitle, title + u" x"_s);
        }
        // Row 0 is the number, which is given, and row 1 is the title checked above.
        for (size_t row = 2; row < kCardValues; ++row) {
            const QString field = rowField(row);
            // The width comes from the file as the reader sees it, not from the edit, so an edit
            // that takes too few or too many characters does not confirm itself.
            const qsizetype width = disk.widths.value(field).toInt();
            EXPECT_EQ(card.value(field).toString(), asStored(rowValue(row, width)))
                << point.name << " " << field.toStdString();
        }
    }
}

TEST_F(CardTypingTest, EndThenTypingInACorrectionAddsToTheStoredValue) {
    // The pairs are row and value; the rows match those of the cases below.
    addCard(writePicture(u"Corazón.jpg"_s, jpegBytes({8, 8})), u"Corazón"_s,
            {{3, u"1990"_s}, {4, u"125"_s}, {8, u"Nicolas Cage"_s}});
    struct Case {
        size_t row;
        QString typed;
        QString stored;
    };
    const Case cases[] = {
        {1, u" salvaje"_s, u"Corazón salvaje"_s},
        {3, u"?"_s, u"1990?"_s},
        {8, u" y Laura Dern"_s, u"Nicolas Cage y Laura Dern"_s},
        // The running time already fills its three characters: nothing more goes in.
        {4, u"0"_s, u"125"_s},
    };
    withCorrection(
        u"Coraz"_s,
        [&](ui::Form& window) {
            const QList<ui::Edit*> fields = edits(window);
            for (const Case& c : cases) {
                ui::Edit* edit = fields.at(static_cast<qsizetype>(c.row));
                click(edit);
                // The click leaves the caret where the mouse fell; End takes it behind the last
                // character. If the edit held the padding of its field, the "?" would land after
                // the spaces and "1990?" would not come out.
                QTest::keyClick(edit, Qt::Key_End);
                typeText(edit, c.typed);
                EXPECT_EQ(edit->text(), c.stored) << c.row;
            }
            click(button(window, u"Archivar Esta Ficha"_s));
        },
        [&] { expectMessage(u"LA FICHA HA SIDO ARCHIVADA"_s); });
    const QJsonObject card = onlyCard();
    // The same cases serve for the edits and for the file, so a value that was right on screen and
    // lost on the way to disk is seen here.
    for (const Case& c : cases)
        EXPECT_EQ(card.value(rowField(c.row)).toString(), asStored(c.stored)) << c.row;
}

TEST_F(CardTypingTest, EachEditTakesWhatItsFieldHoldsAndATooLongPasteIsCutInTheEdit) {
    // Read while the catalogue has no cards: the widths belong to its fields, not to its records.
    const QJsonObject widths = checkedCatalogue().widths;
    const QString longText = u"Un texto pegado que es mucho más largo que cualquier campo"_s;
    // Guards the test itself: with a text that fitted, nothing would be cut and the checks below
    // would show nothing.
    ASSERT_GT(longText.size(), 50);
    QStringList shown;
    withNewCard(
        u"Largo"_s,
        [&](ui::Form& window) {
            const QList<ui::Edit*> fields = edits(window);
            // Starts at the number, whose length is checked as well; the paste begins at row 1, so
            // the list of shown texts is one behind the rows.
            for (size_t row = 0; row < kCardValues; ++row) {
                ui::Edit* edit = fields.at(static_cast<qsizetype>(row));
                EXPECT_EQ(edit->maxLength(), widths.value(rowField(row)).toInt()) << row;
                if (row == 0) continue;  // the number is given
                click(edit);
                // Without the selection the paste would be added to the title that is already
                // there.
                edit->selectAll();
                paste(edit, longText);
                shown.append(edit->text());
                EXPECT_EQ(edit->text(), longText.left(edit->maxLength())) << row;
            }
            click(button(window, u"Archivar Esta Ficha"_s));
        },
        [&] { expectMessage(u"LA FICHA HA SIDO ARCHIVADA"_s); });
    const QJsonObject card = onlyCard();
    // Entry row - 1 belongs to this row. Trimmed because a cut may end in a space that cannot be
    // told from the field's padding: in three characters the edit shows "Un " and the reader gives
    // "Un".
    for (size_t row = 1; row < kCardValues; ++row)
        EXPECT_EQ(card.value(rowField(row)).toString(), asStored(shown.at(row - 1).trimmed()))
            << row;
}

TEST_F(CardTypingTest, CharactersTheCatalogueCannotHoldAreRefusedAndTheStatusBarSaysWhy) {
    withNewCard(
        u"Cine"_s,
        [&](ui::Form& window) {
            // The bar starts empty, so the text found later comes from the refusal.
            EXPECT_EQ(statusText(window), QString());
            const QList<ui::Edit*> fields = edits(window);
            click(fields[1]);
            fields[1]->selectAll();
            typeText(fields[1], u"🎬 Cine 电影"_s);
            // Typed characters are refused one by one: the picture and the two ideographs go, the
            // spaces on either side of "Cine" stay.
            EXPECT_EQ(fields[1]->text(), u" Cine "_s);
            EXPECT_EQ(statusText(window), refusedCharacterText());
            click(fields[2]);
            paste(fields[2], u"Фильм"_s);
            EXPECT_EQ(fields[2]->text(), QString());
            // None of these is refused, since Windows-1252 has the dash, the curly quotes, the
            // euro and the half, though Latin-1 lacks some of them.
            typeText(fields[2], u"Ñandú – “€” ½"_s);
            auto* notes = window.client()->findChild<ui::Memo*>();
            click(notes);
            paste(notes, u"Notas 🎬"_s);
            // A paste into the notes is refused whole for one bad character, "Notas" included,
            // while typing below loses just the snowman and keeps both spaces around it.
            EXPECT_EQ(notes->text(), QString());
            typeText(notes, u"Notas ☃ ¿sí?"_s);
            EXPECT_EQ(notes->text(), u"Notas  ¿sí?"_s);
            click(button(window, u"Archivar Esta Ficha"_s));
        },
        [&] { expectMessage(u"LA FICHA HA SIDO ARCHIVADA"_s); });
    const QJsonObject card = onlyCard();
    // The space typed after the title is gone with the field's padding; the one in front is part
    // of the value.
    EXPECT_EQ(latin1Field(card, "TN"), u" Cine"_s);
    EXPECT_EQ(latin1Field(card, "TO"), asStored(u"Ñandú – “€” ½"_s));
    EXPECT_EQ(latin1Field(card, "ME"), asStored(u"Notas  ¿sí?"_s));

    // The search dialog refuses them too, and says so.
    expectWindow(u"CONSULTAR FICHAS"_s, [&](ui::Form& dialog) {
        // The key comes out as " Cine", its space in front included, which is how the card above
        // was stored; that is why the consultation opens.
        ui::Edit* key = edits(dialog).at(0);
        typeText(key, u" 电Ci影ne"_s);
        EXPECT_EQ(key->text(), u" Cine"_s);
        EXPECT_EQ(statusText(dialog), refusedCharacterText());
        click(dialog.client()->findChild<ui::PushButton*>());
    });
    expectWindow(u"CONSULTAR FICHAS."_s,
                 [&](ui::Form& window) { click(button(window, u"Conforme"_s)); });
    main->menu()->items().at(3)->action->trigger();
    expectAllShown();
}

TEST_F(CardTypingTest, ACardWithoutANationalTitleIsNotStoredUntilItHasOne) {
    // Queues one warning, which has no button to press here: advancing the clock by 3000 is what
    // closes it. It must be called once for each refused attempt.
    auto noTitle = [&] {
        expectWindow(u"FICHA SIN TÍTULO"_s, [&](ui::Form& warning) {
            EXPECT_EQ(warning.colour(), ui::kYellow);
            session.advance(3000);
            EXPECT_FALSE(warning.isVisible());
        });
    };
    withNewCard(
        u"Sin"_s,
        [&](ui::Form& window) {
            ui::Edit* title = edits(window)[1];
            for (const QString& typed : {QString(), u"   "_s}) {
                typeOver(title, typed);
                // With no text to type, Delete is what empties the title; the second round leaves
                // three spaces, which must count as no title too.
                if (typed.isEmpty()) QTest::keyClick(title, Qt::Key_Delete);
                click(button(window, u"Archivar Esta Ficha"_s));
                // The refusal keeps the window open with what was typed, and the file is read at
                // once to see that no record was begun.
                EXPECT_TRUE(window.isVisible());
                EXPECT_TRUE(checkedCatalogue().records.isEmpty());
                // The card window is active again once the warning has gone, as a window
                // manager makes it.
                window.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            }
            typeOver(title, u"Con título"_s);
            click(button(window, u"Archivar Esta Ficha"_s));
            EXPECT_FALSE(window.isVisible());
        },
        [&] {
            // One warning for each round of the loop, then the message for the title that is
            // accepted.
            noTitle();
            noTitle();
            expectMessage(u"LA FICHA HA SIDO ARCHIVADA"_s);
        });
    EXPECT_EQ(latin1Field(onlyCard(), "TN"), asStored(u"Con título"_s));

    // A correction that empties the title changes nothing.
    withCorrection(
        u"Con"_s,
        [&](ui::Form& window) {
            typeOver(edits(window)[1], u" "_s);
            // Changed along with the title, so that a correction stored in part would be seen in
            // the notes below.
            typeOver(window.client()->findChild<ui::Memo*>(), u"Notas"_s);
            click(button(window, u"Archivar Esta Ficha"_s));
            EXPECT_TRUE(window.isVisible());
            click(button(window, u"Cancelar Esta Ficha"_s));
        },
        noTitle);
    const QJsonObject card = onlyCard();
    EXPECT_EQ(latin1Field(card, "TN"), asStored(u"Con título"_s));
    EXPECT_EQ(latin1Field(card, "ME"), QString());
}

TEST_F(CardTypingTest, ReturnMovesOnTabLeavesTheNotesAndCtrlTabTypesATab) {
    withNewCard(
        u"Teclas"_s,
        [&](ui::Form& window) {
            const QList<ui::Edit*> fields = edits(window);
            auto* notes = window.client()->findChild<ui::Memo*>();
            click(fields[1]);
            for (size_t row = 1; row < kCardValues; ++row) {
                ui::Edit* edit = fields.at(static_cast<qsizetype>(row));
                // Checks the focus that Return gave in the pass before, or the first click for row
                // 1; the Return of the last row is checked by the notes having it after the loop.
                ASSERT_TRUE(edit->hasFocus()) << row;
                edit->selectAll();
                typeText(edit, u"r%1"_s.arg(row));
                QTest::keyClick(edit, Qt::Key_Return);
            }
            ASSERT_TRUE(notes->hasFocus());
            typeText(notes, u"uno"_s);
            // The memo keeps Ctrl+Tab as a tab character, while the plain Tab below moves the
            // focus to the button and adds nothing to the text.
            QTest::keyClick(notes, Qt::Key_Tab, Qt::ControlModifier);
            typeText(notes, u"dos"_s);
            QTest::keyClick(notes, Qt::Key_Tab);
            ui::PushButton* store = button(window, u"Archivar Esta Ficha"_s);
            EXPECT_TRUE(store->hasFocus());
            EXPECT_EQ(notes->text(), u"uno\tdos"_s);
            // Space presses the button that has the focus, so the card is stored without the
            // mouse.
            QTest::keyClick(store, Qt::Key_Space);
            EXPECT_FALSE(window.isVisible());
        },
        [&] { expectMessage(u"LA FICHA HA SIDO ARCHIVADA"_s); });
    const QJsonObject card = onlyCard();
    for (size_t row = 1; row < kCardValues; ++row)
        EXPECT_EQ(card.value(rowField(row)).toString(), u"r%1"_s.arg(row)) << row;
    EXPECT_EQ(latin1Field(card, "ME"), u"uno\tdos"_s);
}

TEST_F(CardTypingTest, EscClosesTheSearchDialogTheCardWindowsAndTheListWindowAsTheirCloseBox) {
    addCard(writePicture(u"Casablanca.jpg"_s, jpegBytes({8, 8})), u"Casablanca"_s);
    const CatalogueOnDisk before = checkedCatalogue();
    auto escape = [](ui::Form& window) {
        // The key goes to the control that has the focus, as from a keyboard, and has to reach the
        // window from there; the window itself gets it if nothing inside has the focus.
        QWidget* focused = window.focusWidget() ? window.focusWidget() : &window;
        QTest::keyClick(focused, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible()) << window.caption().toStdString();
    };
    // The search dialog with a key typed: nothing is searched, nothing follows.
    expectWindow(u"CONSULTAR FICHAS"_s, [&](ui::Form& dialog) {
        // "Casa" would find the stored card, so a search started by mistake would open a window
        // that nobody expects.
        typeText(edits(dialog).at(0), u"Casa"_s);
        escape(dialog);
    });
    main->menu()->items().at(3)->action->trigger();
    expectAllShown();
    // A correction with a changed title and a new card: nothing is stored.
    withCorrection(u"Casa"_s, [&](ui::Form& window) {
        // Without a change, a correction wrongly stored by Esc would look the same as one dropped.
        typeOver(edits(window)[1], u"Otro"_s);
        escape(window);
    });
    withNewCard(u"Nueva"_s, [&](ui::Form& window) {
        click(window.client()->findChild<ui::Memo*>());
        typeText(window.client()->findChild<ui::Memo*>(), u"Notas"_s);
        escape(window);
    });
    // A consultation: no new one follows.
    withFoundCard(4, u"Casa"_s, escape);
    expectWindow(u"OPCIONES PARA VER EL LISTADO"_s, escape);
    main->menu()->items().at(5)->action->trigger();
    expectAllShown();
    // The records are compared whole, so a changed value counts as well as an added or missing
    // card.
    EXPECT_EQ(checkedCatalogue().records, before.records);
}

}  // namespace
}  // namespace cf::app::test
