// The look of the search dialogs, the card window in its five modes and the deletion warning.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QFontInfo>

#include "app/card_warnings.h"
#include "app/current_card.h"
#include "tests/app/catalogue_fixture.h"
#include "ui/cursor.h"
#include "ui/font.h"
#include "ui/label.h"
#include "ui/memo.h"

namespace cf::app::test {
namespace {

using namespace Qt::StringLiterals;

ui::Label* labelAt(ui::Form& window, QPoint at) {
    // The search goes through nested labels too, and pos() is relative to each one's own parent.
    // Positions must match exactly, and the first label found wins.
    for (ui::Label* label : window.client()->findChildren<ui::Label*>())
        if (label->pos() == at) return label;
    return nullptr;
}

ui::Label* labelWithText(ui::Form& window, const QString& text) {
    // The caption must be equal, spaces included; null tells the caller that there is no such
    // label.
    for (ui::Label* label : window.client()->findChildren<ui::Label*>())
        if (label->caption() == text) return label;
    return nullptr;
}

// One row of the table below: what differs between the dialogs. What they have in common is
// written out in the test.
struct SearchLook {
    // Counts from 0, unlike the operations of the card window further down, which start at 1.
    int menuItem;
    const char16_t* caption;
    const char16_t* title;
    QPoint titleAt;
    ui::ColourRef titleColour;
    const char16_t* button;
};

const SearchLook kSearchLooks[] = {
    {0,
     u"ALTA DE FICHAS NUEVAS",
     u"Ficha Para dar de Alta",
     {30, 10},
     ui::kBlack,
     u"Comprobar si Esta Ficha ya Esta Archivada"},
    {1,
     u"CORREGIR FICHAS ARCHIVADAS",
     u"Ficha Para Corregir",
     {56, 12},
     ui::kBlack,
     u"Ficha Para Corregir o Modificar"},
    {2,
     u"BORRAR FICHAS ARCHIVADAS",
     u"Ficha Para Borrar",
     {74, 12},
     ui::kRed,
     u"Ficha Para dar de Baja o Borrar"},
    {3,
     u"CONSULTAR FICHAS",
     u"Ficha Para Consultar",
     {44, 12},
     ui::kBlack,
     u"Ficha Para Visualizar o Consultar"},
    {4, u"IMPRIMIR FICHAS", u"Ficha Para Imprimir", {58, 12}, ui::kBlack, u"Ficha Para Imprimir"},
};

// The five commands are run in turn, each dialog being checked while it is open and then closed,
// so that no search begins and no second window has to be expected.
TEST_F(CatalogueTest, SearchDialogsOfTheFiveCommands) {
    for (const SearchLook& look : kSearchLooks) {
        expectWindow(QString::fromUtf16(look.caption), [&](ui::Form& dialog) {
            EXPECT_EQ(dialog.size(), QSize(474, 210));
            EXPECT_EQ(dialog.borderStyle(), ui::kBorderDialog);
            EXPECT_EQ(dialog.position(), ui::kPositionActiveCentre);
            ui::Label* title = labelWithText(dialog, QString::fromUtf16(look.title));
            // The pointer is used right after, so a missing title has to end the check here.
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->pos(), look.titleAt);
            EXPECT_EQ(title->fontColour(), look.titleColour);
            EXPECT_TRUE(title->transparent());
            // Compares the first family asked for, not the font the system found, so it holds on a
            // machine without that font.
            EXPECT_TRUE(title->font().families().startsWith(u"Arial Black"_s));
            EXPECT_EQ(title->font().pixelSize(), ui::pointsToPixels(25));
            // The label is exactly as large as its text, so a wrong font or caption shows in its
            // size as well.
            EXPECT_EQ(title->size(), title->textSize());

            const QList<ui::Edit*> keys = edits(dialog);
            ASSERT_EQ(keys.size(), 1);
            EXPECT_EQ(keys[0]->geometry().topLeft(), QPoint(30, 70));
            EXPECT_EQ(keys[0]->width(), 410);
            // The height follows the edit's font and is taken from its own hint; a fixed number
            // would depend on the fonts installed.
            EXPECT_EQ(keys[0]->height(), keys[0]->sizeHint().height());
            // Empty, taking as many characters as a title holds.
            EXPECT_EQ(keys[0]->text(), QString());
            // Field 1 is the title's, and a longer key could match no title.
            EXPECT_EQ(keys[0]->maxLength(), kCardFields[1].width);
            EXPECT_EQ(keys[0]->font().pixelSize(), ui::pointsToPixels(14));
            // The user can type at once, without a click.
            EXPECT_TRUE(keys[0]->hasFocus());

            ui::PushButton* b = button(dialog, QString::fromUtf16(look.button));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->geometry(), QRect(90, 122, 285, 30));
            EXPECT_EQ(b->cursorCode(), ui::kCursorHandPoint);
            // Closed by its frame: nothing follows.
            dialog.close();
        });
        main->menu()->items().at(static_cast<size_t>(look.menuItem))->action->trigger();
        expectAllShown();
    }
}

// Shows the card window of an operation over a stored card with a picture and values.
class CardWindowLookTest : public CatalogueTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        std::vector<std::pair<int, QString>> rows;
        // Rows 1 to 17; row 0 is the card's number, which the catalogue gives. Row 1 makes the
        // stored title "Valor 1", which the key "Valor" still finds as its beginning.
        for (int row = 1; row < 18; ++row)
            rows.emplace_back(row, u"Valor %1"_s.arg(row));
        addCard(writePicture(u"Cartel.jpg"_s, jpegBytes({150, 217})), u"Valor"_s, rows,
                u"Las notas"_s);
    }
    // Takes an operation from 1 to 5, one more than its index in the menu and in the table of
    // searches. The windows are queued first and the command triggered last.
    void showWindow(int operation, const std::function<void(ui::Form&)>& check) {
        static const char16_t* const kSearches[] = {
            u"ALTA DE FICHAS NUEVAS", u"CORREGIR FICHAS ARCHIVADAS", u"BORRAR FICHAS ARCHIVADAS",
            u"CONSULTAR FICHAS", u"IMPRIMIR FICHAS"};
        // A new card asks for its picture; the other operations show the stored one, and an answer
        // queued for them would be left over.
        if (operation == 1)
            session.answerNextOpenFile(writePicture(u"Nueva.jpg"_s, jpegBytes({150, 217})));
        // A new card needs a title not yet archived, so its key is "Otra"; the others must find
        // the stored card.
        expectSearch(QString::fromUtf16(kSearches[operation - 1]),
                     operation == 1 ? u"Otra"_s : u"Valor"_s);
        expectWindow(QString::fromUtf16(cardMode(operation).caption), [&](ui::Form& window) {
            // A failed ASSERT in the check returns from the check alone, so the window is still
            // closed.
            check(window);
            window.close();
        });
        main->menu()->items().at(static_cast<size_t>(operation - 1))->action->trigger();
        expectAllShown();
    }
};

// Runs once for each operation. The parts that differ come from cardMode and kCardRows, while
// sizes and places are written out, so a slip in the layout is seen even where the tables agree
// with the window.
TEST_P(CardWindowLookTest, LayoutCaptionsValuesAndButtons) {
    const int operation = GetParam();
    const CardMode& mode = cardMode(operation);
    // New card and correction have edits; deletion, consultation and printing show labels in their
    // place.
    const bool editable = operation <= 2;
    showWindow(operation, [&](ui::Form& window) {
        EXPECT_EQ(window.size(), QSize(804, 740));
        EXPECT_EQ(window.borderStyle(), ui::kBorderDialog);
        EXPECT_EQ(window.position(), ui::kPositionActiveCentre);
        EXPECT_EQ(window.colour(), mode.colour);

        ui::Label* title = labelWithText(window, QString::fromUtf16(mode.title));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->pos(), QPoint(mode.titleLeft, 10));
        EXPECT_EQ(title->font().pixelSize(), ui::pointsToPixels(14));
        EXPECT_EQ(title->colour(), std::optional<ui::ColourRef>(mode.colour));
        EXPECT_EQ(title->alignment(), editable ? ui::kAlignCentre : ui::kAlignLeft);

        ui::Label* card = labelAt(window, {2, 42});
        ASSERT_NE(card, nullptr);
        // Wider than the window, 979 against 804, so its right border falls outside and is not
        // seen.
        EXPECT_EQ(card->size(), QSize(979, 616));
        EXPECT_EQ(card->borderStyle(), 1);
        ui::Label* notesFrame = labelAt(window, editable ? QPoint(80, 486) : QPoint(70, 486));
        ASSERT_NE(notesFrame, nullptr);
        // The frame and the notes go together: editable, both start at (80, 486) and the frame is
        // 2 larger each way; read-only, the notes lie 14 in from its left, 2 from its right and 8
        // from its top and foot.
        EXPECT_EQ(notesFrame->size(), editable ? QSize(632, 168) : QSize(646, 166));

        ui::Label* frame = labelAt(window, {6, 46});
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->size(), QSize(300, 434));
        ui::Image* shown = picture(window);
        ASSERT_NE(shown, nullptr);
        // The image belongs to the frame, so its rectangle is in the frame's coordinates and can
        // be compared with the frame's rect.
        EXPECT_EQ(shown->parentWidget(), frame);
        EXPECT_TRUE(shown->stretch());
        EXPECT_EQ(shown->pictureRect(), frame->rect());
        // The picture keeps its own size and is only drawn larger: 150 x 217 doubled is 300 x 434,
        // the frame exactly, so stretching does not distort it.
        EXPECT_EQ(shown->picture().size(), QSize(150, 217));

        const QList<ui::Edit*> fields = edits(window);
        // The edits are in the order of the rows, which the loop relies on to take one by index.
        EXPECT_EQ(fields.size(), editable ? 18 : 0);
        for (size_t i = 0; i < kCardValues; ++i) {
            const CardRow& row = kCardRows[i];
            ui::Label* caption = labelAt(window, {kCaptionLeft, row.captionTop});
            ASSERT_NE(caption, nullptr) << i;
            EXPECT_EQ(caption->caption(), QString::fromUtf16(row.caption));
            EXPECT_EQ(caption->font().pixelSize(), ui::pointsToPixels(11));
            EXPECT_EQ(caption->colour(), std::optional<ui::ColourRef>(ui::kWhite));
            // What was typed, as much as its field holds.
            const size_t field = static_cast<size_t>(
                std::find(kCardMembers.begin(), kCardMembers.end(), row.member) -
                kCardMembers.begin());
            // A new card has the next number, the title from its picture's name and nothing else.
            // A stored one has "Valor" and the row, cut to the field: "Valor 4" in three
            // characters is "Val". Trimmed because a cut may end in a space: "Valor 12" in six
            // characters is "Valor". The width is found through the row's member, which must be in
            // kCardMembers.
            const QString value =
                i == 0                     ? (operation == 1 ? u"0000000002"_s : u"0000000001"_s)
                : i == 1 && operation == 1 ? u"Nueva"_s
                : operation == 1           ? QString()
                                 : u"Valor %1"_s.arg(i).left(kCardFields[field].width).trimmed();
            if (editable) {
                ui::Edit* edit = fields[static_cast<qsizetype>(i)];
                EXPECT_EQ(edit->geometry(),
                          QRect(kValueLeft, row.editTop, row.editWidth, edit->sizeHint().height()))
                    << i;
                // Shown without the padding of its field, which is as long as the edit takes.
                EXPECT_EQ(edit->text(), value) << i;
                EXPECT_EQ(edit->maxLength(), kCardFields[field].width) << i;
                // The number can be seen but not changed, even in a correction.
                EXPECT_EQ(edit->isReadOnly(), i == 0) << i;
                EXPECT_TRUE(edit->alignment() &
                            (row.editAlignment == 1 ? Qt::AlignRight : Qt::AlignLeft));
                // Tall enough for its font.
                EXPECT_GE(edit->height(), QFontMetrics(edit->font()).height());
            } else {
                // A read-only value stands level with its caption, while an edit has a top of its
                // own.
                ui::Label* shownValue = labelAt(window, {kValueLeft, row.captionTop});
                ASSERT_NE(shownValue, nullptr) << i;
                // The label may carry the padding of its field, so the value is compared without
                // it; the edits above must show none.
                EXPECT_EQ(shownValue->caption().trimmed(), value) << i;
                EXPECT_EQ(shownValue->alignment(), row.valueAlignment) << i;
            }
        }
        ui::Memo* notes = window.client()->findChild<ui::Memo*>();
        ASSERT_NE(notes, nullptr);
        EXPECT_EQ(notes->geometry(),
                  editable ? QRect(80, 486, 630, 166) : QRect(84, 494, 630, 150));
        // The read-only card still uses a memo for the notes, so it has to refuse typing itself.
        EXPECT_EQ(notes->isReadOnly(), !editable);
        EXPECT_EQ(notes->text(), operation == 1 ? QString() : u"Las notas"_s);

        ui::PushButton* left = button(window, QString::fromUtf16(mode.leftButton));
        ui::PushButton* right = button(window, QString::fromUtf16(mode.rightButton));
        // Both are checked before use: button() finds them by the captions of the mode.
        ASSERT_TRUE(left && right);
        EXPECT_EQ(left->geometry(), QRect(160, 672, 170, 30));
        EXPECT_EQ(right->geometry(), QRect(490, 672, 170, 30));
        EXPECT_EQ(left->cursorCode(), ui::kCursorHandPoint);
    });
    // Closed by its frame: nothing stored, no file left.
    EXPECT_EQ(checkedCatalogue().records.size(), 1);
    // Closing the window must also clear away any file made to show the picture.
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

// The end of Range is not included: this gives 1, 2, 3, 4 and 5.
INSTANTIATE_TEST_SUITE_P(FiveModes, CardWindowLookTest, ::testing::Range(1, 6));

TEST_F(CatalogueTest, TheDeletionWarningIsRedWithTextSevenAndTwoButtons) {
    addCard(writePicture(u"Uno.jpg"_s, jpegBytes({8, 8})), u"Uno"_s);
    // The click on the delete button is what raises the warning, so the warning is queued by the
    // second function, behind the card window.
    withFoundCard(
        3, u"Uno"_s, [&](ui::Form& window) { click(button(window, u"Borrar Esta Ficha"_s)); },
        [&] {
            expectWindow(u"AVISO MUY GRAVE"_s, [&](ui::Form& warning) {
                EXPECT_EQ(warning.size(), QSize(530, 200));
                EXPECT_EQ(warning.colour(), ui::kRed);
                EXPECT_EQ(warning.borderStyle(), ui::kBorderDialog);
                ui::Label* text = labelAt(warning, {36, 18});
                ASSERT_NE(text, nullptr);
                // The spaces that indent the second line are part of the caption, so they are
                // compared too.
                EXPECT_EQ(text->lines(), (QStringList{u"Esta usted seguro de querer"_s,
                                                      u"        borrar esta ficha."_s}));
                EXPECT_EQ(text->colour(), std::optional<ui::ColourRef>(ui::kYellow));
                EXPECT_EQ(text->fontColour(), ui::kRed);
                EXPECT_EQ(text->borderStyle(), 1);
                EXPECT_EQ(text->font().pixelSize(), ui::pointsToPixels(22));
                EXPECT_EQ(button(warning, u"Borrar SI"_s)->geometry(), QRect(80, 124, 140, 23));
                EXPECT_EQ(button(warning, u"Borrar NO"_s)->geometry(), QRect(300, 124, 140, 23));
                // Answering no must leave the card, which the count after the window shows; the
                // button that deletes is checked for its place and not pressed.
                click(button(warning, u"Borrar NO"_s));
            });
        });
    EXPECT_EQ(checkedCatalogue().records.size(), 1);
}

TEST_F(CatalogueTest, TheTwoWarningsShowTheirWholeTextAndCloseThemselves) {
    // In the order in which the calls at the end raise them, as the windows are expected in that
    // order.
    const std::pair<const char16_t*, QStringList> warnings[] = {
        {u"CATÁLOGO EN USO", {u"El catálogo lo está usando"_s, u"       otro programa."_s}},
        {u"LA FICHA HA CAMBIADO",
         {u"La ficha ya no es la misma"_s, u"  y no se ha cambiado nada."_s}}};
    for (const auto& [caption, lines] : warnings) {
        expectWindow(QString::fromUtf16(caption), [&](ui::Form& window) {
            EXPECT_EQ(window.size(), QSize(514, 170));
            const auto labels = window.client()->findChildren<ui::Label*>();
            // A single label, which also makes labels[0] safe to read below.
            ASSERT_EQ(labels.size(), 1);
            EXPECT_EQ(labels[0]->lines(), lines);
            // right() is left + width - 1, so a label that ends at the window's edge still passes;
            // one pixel more and its text could be cut.
            EXPECT_LE(labels[0]->geometry().right(), window.width() - 1);
            EXPECT_LE(labels[0]->geometry().bottom(), window.client()->height() - 1);
            // Nothing is pressed: the warning goes when its time has run out.
            session.advance(3000);
            EXPECT_FALSE(window.isVisible());
        });
    }
    warnCatalogueInUse(*main);
    // The result tells whether there was something to warn of: true with the second window for
    // NotTheCard, false for Done, for which no window is queued.
    EXPECT_TRUE(warnUnchanged(*main, CardOutcome::NotTheCard));
    EXPECT_FALSE(warnUnchanged(*main, CardOutcome::Done));
    expectAllShown();
}

}  // namespace
}  // namespace cf::app::test
