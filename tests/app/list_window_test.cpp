// The list window over film tables made through the engine: the grid in each order and the
// printed list's pages.
#include <map>

#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>

#include "tests/app/film_table_fixture.h"
#include "ui/message_dialog.h"
#include "ui/printer.h"
#include "ui/push_button.h"
#include "ui/string_grid.h"
#include "ui/win1252.h"

namespace cf::app::test {
namespace {

using namespace Qt::StringLiterals;
using Kind = ui::PrintOperation::Kind;

// Drives the list window from the main window and checks its grid and the pages it prints. A test
// first stores cards in the film table, then gives the session a handler and calls ListaImprimir,
// where kind 1 opens the form for viewing and kind 2 the one for printing. The handler receives
// the open window, presses its buttons and reads the grid; printed pages are read afterwards from
// ui::printer(). The table has to be made before the main window is shown, and the handler set
// before the list opens. An ASSERT_ inside a handler ends only that handler, so the test body runs
// on.
class ListWindowTest : public MainWindowTest {
protected:
    static ui::PushButton* button(ui::Form& window, const QString& caption) {
        for (ui::PushButton* b : window.client()->findChildren<ui::PushButton*>())
            if (b->caption() == caption) return b;
        // ASSERT_ macros need a function returning void, so a missing button is recorded here and
        // null is returned for the caller to check.
        ADD_FAILURE() << "no button " << caption.toStdString();
        return nullptr;
    }
    static ui::StringGrid* grid(ui::Form& window) {
        const auto grids = window.client()->findChildren<ui::StringGrid*>();
        EXPECT_EQ(grids.size(), 1);
        // value(0) gives null when the window holds no grid, where indexing an empty list would
        // stop the whole run.
        return grids.value(0);
    }
    // Reads one column from top to bottom. The cells keep the blanks that pad them to their
    // field's width, so they are trimmed to compare with plain text.
    static QStringList column(const ui::StringGrid* grid, int c) {
        QStringList cells;
        for (int r = 0; r < grid->rowCount(); ++r)
            cells << grid->cell(r, c).trimmed();
        return cells;
    }
    // Opens the list window of the kind, presses the buttons in turn and runs check after each.
    void pressInTurn(int kind, const QStringList& captions,
                     const std::function<void(ui::Form&, ui::StringGrid*, int)>& check) {
        session.setModalHandler([&](ui::Form& window) {
            ui::StringGrid* g = grid(window);
            ASSERT_NE(g, nullptr);
            for (int i = 0; i < captions.size(); ++i) {
                ui::PushButton* b = button(window, captions[i]);
                ASSERT_NE(b, nullptr);
                b->click();
                // i is the position in captions, so check can look up what that press should give.
                // A fatal failure inside check leaves check alone, and the next button is still
                // pressed.
                check(window, g, i);
            }
        });
        showMain()->ListaImprimir(kind);
    }
};

// Stored in the order 3, 1, 2, which matches none of the sorted orders, so a grid filled in record
// order fails. By number the cards come 1, 2, 3; by title 2, 3, 1 (Amanece, Casablanca, Vertigo);
// by theme also 2, 3, 1 (Comedia, Drama, Suspense). Card 2 has no actors, which the test of empty
// actors relies on.
const std::vector<FilmCard> kThreeCards = {
    {3, "Casablanca", "Drama", "Michael Curtiz", "Humphrey Bogart", "Ingrid Bergman", "1942",
     "Warner", ""},
    {1, "Vertigo", "Suspense", "Alfred Hitchcock", "James Stewart", "Kim Novak", "1958",
     "Paramount", ""},
    {2, "Amanece, que no es poco", "Comedia", "Jose Luis Cuerda", "", "", "1989", "", ""},
};

TEST_F(ListWindowTest, TheViewingWindowHasItsGridColumnsAndButtons) {
    makeFilmTable(kThreeCards);
    // Set at the handler's end and tested after the window has closed: without it the test would
    // pass if the handler were not called.
    bool checked = false;
    session.setModalHandler([&](ui::Form& window) {
        EXPECT_EQ(window.caption(), u"OPCIONES PARA VER EL LISTADO"_s);
        EXPECT_EQ(window.size(), QSize(984, 680));
        EXPECT_EQ(window.borderStyle(), ui::kBorderDialog);
        EXPECT_EQ(window.colour(), ui::kCyan);
        EXPECT_EQ(window.position(), ui::kPositionActiveCentre);
        EXPECT_EQ(window.owner(), nullptr);
        ui::StringGrid* g = grid(window);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->geometry(), QRect(0, 0, 978, 600));
        // hasFocus() is true only while the window is the active one, which a test run cannot
        // count on; focusWidget() names the child that holds the focus within the window even when
        // it is inactive.
        EXPECT_TRUE(g->hasFocus() || window.client()->focusWidget() == g);
        // The table holds three cards, yet the grid starts empty: rows come only when a list
        // button is pressed.
        EXPECT_EQ(g->rowCount(), 0);
        EXPECT_TRUE(g->horizontalHeader()->font().bold());
        EXPECT_EQ(g->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_FALSE(g->footer());
        const QStringList headers = {u"Codigo"_s,    u"Titulo"_s, u"Actores"_s,     u"Tema"_s,
                                     u"Dirección"_s, u"Año"_s,    u"Destribución"_s};
        const int alignments[] = {1, 0, 0, 0, 0, 2, 0};
        ASSERT_EQ(g->columnCount(), 7);
        for (int c = 0; c < 7; ++c) {
            EXPECT_EQ(g->columnHeader(c), headers[c]);
            EXPECT_EQ(g->columnAlignment(c), alignments[c]);
        }
        const QStringList captions = {u"Listado por Codigo"_s, u"Listado por Alfabeto"_s,
                                      u"Listado por Temas"_s, u"Salir del listado"_s};
        // Each button is 170 wide with a gap of 60 to the next: 60 + 170 + 60 = 290, and so on up
        // to 750.
        const int lefts[] = {60, 290, 520, 750};
        for (int i = 0; i < 4; ++i) {
            ui::PushButton* b = button(window, captions[i]);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->geometry(), QRect(lefts[i], 614, 170, 30));
        }
        // Pressed last, because it closes the window the checks above read from.
        button(window, u"Salir del listado"_s)->click();
        EXPECT_FALSE(window.isVisible());
        checked = true;
    });
    showMain()->ListaImprimir(1);
    EXPECT_TRUE(checked);
    EXPECT_EQ(session.leftOpen(), 0);
}

// The width the grid's style gives a cell's text, measured as the grid paints the cell.
int cellTextWidth(ui::StringGrid* g, int row, int column) {
    // Asks the style for the text rectangle instead of using the column width, because the style
    // keeps margins at both sides of a cell. initFrom() fills in the whole grid's rectangle and
    // font, so the cell's own values must be set after it.
    QStyleOptionViewItem option;
    option.initFrom(g);
    option.font = g->font();
    option.fontMetrics = QFontMetrics(g->font());
    option.rect = g->visualRect(g->model()->index(row, column));
    // The grid line takes the cell's last pixel column and row.
    if (g->showGrid()) option.rect.adjust(0, 0, -1, -1);
    // Tells the style that the item has text to lay out.
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = g->cell(row, column);
    return g->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, g).width();
}

TEST_F(ListWindowTest, TheColumnsFitTheGridEveryNumberShowsWholeAndHeadingsWidenThem) {
    std::vector<FilmCard> cards;
    for (int n = 1; n <= 60; ++n)
        cards.push_back(numberedCard(n));
    // Numbers of ten digits, the widest: no digit may be cut.
    cards[0].number = 9999999999;
    // One more than the largest signed 32-bit number, 2147483647, so a number passed through 32
    // bits on the way to the grid would come out wrong.
    cards[1].number = 2147483648;
    // Six wide digits fill the year's field of six characters, the most that column has to show.
    cards[0].year = "888888";
    makeFilmTable(cards);
    // The widths asked for, in column order. They add up to 1024, more than the grid's 978, so the
    // columns have to shrink and the factor below must be under 1.
    const int asked[] = {82, 230, 290, 84, 150, 48, 140};
    pressInTurn(1, {u"Listado por Codigo"_s}, [&](ui::Form&, ui::StringGrid* g, int) {
        ASSERT_EQ(g->rowCount(), 60);
        // The grid lays out its new rows as the window's events are handled.
        QApplication::processEvents();
        QHeaderView* header = g->horizontalHeader();
        // Sixty rows need the vertical scroll bar; the columns still fit beside it.
        EXPECT_TRUE(g->verticalScrollBar()->isVisible());
        int sum = 0;
        for (int c = 0; c < 7; ++c)
            sum += g->columnWidth(c);
        // The viewport is what remains of the grid beside the scroll bar, so the sum is held
        // against it and not against the grid's full width.
        EXPECT_LE(sum, g->viewport()->width());
        EXPECT_EQ(g->horizontalScrollBar()->maximum(), 0);
        EXPECT_FALSE(g->horizontalScrollBar()->isVisible());
        // The columns without numbers keep the proportions of the widths asked for.
        const double factor = g->columnWidth(1) / 230.0;
        EXPECT_LT(factor, 1.0);
        // The title column sets the scale and the others may differ by a pixel of rounding. If it
        // came to 207, the factor would be 0.9 and the actors' column should be 261, give or take
        // 1.
        for (int c : {2, 3, 4})
            EXPECT_NEAR(g->columnWidth(c), asked[c] * factor, 1.0) << c;
        // Every number and year shows whole, by the font metrics the grid paints with.
        const QFontMetrics metrics(g->font());
        for (int r = 0; r < g->rowCount(); ++r)
            for (int c : {0, 5}) {
                const QString text = g->cell(r, c);
                EXPECT_LE(metrics.horizontalAdvance(text), cellTextWidth(g, r, c))
                    << text.toStdString();
            }
        // Makes sure the ten-digit number reached the grid; otherwise the width checks above could
        // pass on shorter numbers alone.
        bool widest = false;
        for (int r = 0; r < g->rowCount(); ++r)
            widest |= g->cell(r, 0) == u"9999999999"_s;
        EXPECT_TRUE(widest);

        // Dragging the title heading's right edge 60 pixels to the right widens the column.
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(header->sectionResizeMode(c), QHeaderView::Interactive);
        const int before = g->columnWidth(1);
        // The last pixel inside the title heading, close enough to the border for the header to
        // take a press there as the start of a resize.
        const int edge = header->sectionViewportPosition(1) + before - 1;
        const int y = header->height() / 2;
        // Sends one mouse event at mid-height of the header. It goes to the viewport, where a
        // scrolling view gets its mouse events. button is the one that changed and held those down
        // afterwards: a move has no changed button, and a release no longer counts the left one as
        // held.
        const auto send = [&](QEvent::Type type, int x, Qt::MouseButton button,
                              Qt::MouseButtons held) {
            const QPointF at(x, y);
            QMouseEvent event(type, at, header->viewport()->mapToGlobal(at), button, held,
                              Qt::NoModifier);
            QApplication::sendEvent(header->viewport(), &event);
        };
        send(QEvent::MouseMove, edge, Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, edge + 30, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, edge + 60, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, edge + 60, Qt::LeftButton, Qt::NoButton);
        // The width follows the pointer's distance from the press, so the step at 30 must not add
        // to the final 60.
        EXPECT_EQ(g->columnWidth(1), before + 60);
    });
}

TEST_F(ListWindowTest, EachButtonReplacesTheRowsInItsOrderAndNamesItInTheCaption) {
    makeFilmTable(kThreeCards);
    struct Expected {
        QString caption;
        QStringList numbers;
    };
    // One entry for each press, in the same order. The first list is asked for again at the end,
    // so rows that were appended instead of replaced, or an order left over from the themes, would
    // show.
    const Expected expected[] = {
        {u"LISTADO POR CODIGO"_s, {u"0000000001"_s, u"0000000002"_s, u"0000000003"_s}},
        {u"LISTADOS POR ORDEN ALFABETICO"_s, {u"0000000002"_s, u"0000000003"_s, u"0000000001"_s}},
        {u"LISTADOS POR TEMAS"_s, {u"0000000002"_s, u"0000000003"_s, u"0000000001"_s}},
        {u"LISTADO POR CODIGO"_s, {u"0000000001"_s, u"0000000002"_s, u"0000000003"_s}},
    };
    pressInTurn(1,
                {u"Listado por Codigo"_s, u"Listado por Alfabeto"_s, u"Listado por Temas"_s,
                 u"Listado por Codigo"_s},
                [&](ui::Form& window, ui::StringGrid* g, int i) {
                    EXPECT_EQ(window.caption(), expected[i].caption);
                    // Titles and themes put these three cards in the same order, so it is the
                    // caption that tells those two lists apart.
                    EXPECT_EQ(column(g, 0), expected[i].numbers);
                });
}

TEST_F(ListWindowTest, ARowHoldsTheCardsColumnsAndEmptyActorsGiveSpaces) {
    makeFilmTable(kThreeCards);
    pressInTurn(1, {u"Listado por Codigo"_s}, [&](ui::Form&, ui::StringGrid* g, int) {
        ASSERT_EQ(g->rowCount(), 3);
        // Card 1: Vertigo, every text at its field's width.
        EXPECT_EQ(g->cell(0, 0), u"0000000001"_s);
        EXPECT_EQ(g->cell(0, 1), u"Vertigo"_s.leftJustified(45));
        // Both actors share a cell: 27 characters, two blanks and 27 more, 56 in all.
        EXPECT_EQ(g->cell(0, 2), u"James Stewart"_s.leftJustified(27) + u"  "_s +
                                     u"Kim Novak"_s.leftJustified(27));
        EXPECT_EQ(g->cell(0, 3), u"Suspense"_s.leftJustified(12));
        EXPECT_EQ(g->cell(0, 4), u"Alfred Hitchcock"_s.leftJustified(27));
        EXPECT_EQ(g->cell(0, 5), u"1958  "_s);
        EXPECT_EQ(g->cell(0, 6), u"Paramount"_s.leftJustified(27));
        // Row 1 is card 2, whose actors are both empty: the padding and the separator remain, so
        // the cell is 56 blanks and not an empty text.
        EXPECT_EQ(g->cell(1, 2), QString(56, u' '));
    });
}

// Twelve cards are stored in number order, so the order of the records can be read from the
// numbers.
TEST_F(ListWindowTest, EqualThemesFollowTheIndexOrder) {
    std::vector<FilmCard> cards;
    for (int n = 1; n <= 12; ++n)
        cards.push_back(numberedCard(n));
    makeFilmTable(cards);
    pressInTurn(1, {u"Listado por Temas"_s}, [&](ui::Form&, ui::StringGrid* g, int) {
        const QStringList themes = column(g, 3);
        // A sorted copy of the column must equal the column itself, which checks the order without
        // knowing which themes numberedCard() gives.
        QStringList sorted = themes;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(themes, sorted);
        // Within a theme, the cards come in the order of their records, as the index keeps
        // equal keys.
        const QStringList numbers = column(g, 0);
        for (int r = 1; r < g->rowCount(); ++r)
            if (themes[r] == themes[r - 1]) {
                // This compares texts, and it works because the numbers are padded with zeros to
                // one length: "0000000009" sorts before "0000000010", while "9" would sort after
                // "10".
                EXPECT_LT(numbers[r - 1], numbers[r]);
            }
        EXPECT_EQ(g->rowCount(), 12);
    });
}

// With no cards, the button still changes the caption, but printing ends in a single message,
// before any page, preview or print dialog.
TEST_F(ListWindowTest, AnEmptyTableGivesAnEmptyGridAndPrintsNoPage) {
    makeFilmTable({});
    pressInTurn(2, {u"Imprimir por Codigo"_s}, [&](ui::Form& window, ui::StringGrid* g, int) {
        EXPECT_EQ(window.caption(), u"IMPRIMIR POR CODIGO"_s);
        EXPECT_EQ(g->rowCount(), 0);
    });
    EXPECT_TRUE(ui::printer().pages().empty());
    EXPECT_EQ(session.previewsShown(), 0);
    EXPECT_EQ(session.printDialogsShown(), 0);
    ASSERT_EQ(session.messages().size(), 1u);
    EXPECT_EQ(session.messages()[0].text, u"El listado no tiene ninguna ficha que imprimir."_s);
}

class ListPrintingTest : public ListWindowTest {
protected:
    // Stores the cards numbered from 1 to the count given, presses one button of the printing form
    // and returns the printer's pages. The result is a reference to the printer's own list and not
    // a copy, so read it before printing again.
    const std::vector<ui::PrintedPage>& printList(int cards, const QString& caption) {
        std::vector<FilmCard> made;
        for (int n = 1; n <= cards; ++n)
            made.push_back(numberedCard(n));
        makeFilmTable(made);
        pressInTurn(2, {caption}, [&](ui::Form&, ui::StringGrid* g, int) {
            // The window shows what is printed.
            EXPECT_EQ(g->rowCount(), cards);
        });
        return ui::printer().pages();
    }
    // Gives one printed column, picked by the exact left edge of its rectangles in mm: 20 for
    // numbers, 46 for titles, 121 for themes. Rows start at 38 mm, and that limit leaves out the
    // page title and the column headings above them.
    static QStringList texts(const ui::PrintedPage& page, double left) {
        QStringList found;
        for (const ui::PrintOperation& op : page.operations)
            if (op.kind == Kind::Text && op.rect.left() == left && op.rect.top() >= 38)
                found << op.text.trimmed();
        return found;
    }
    // Finds the page's title line by its opening words. The pointer leads into the page given and
    // is null if there is no such line, so callers check it first.
    static const ui::PrintOperation* heading(const ui::PrintedPage& page) {
        for (const ui::PrintOperation& op : page.operations)
            if (op.kind == Kind::Text && op.text.startsWith(u"Listado por "_s)) return &op;
        return nullptr;
    }
};

TEST_F(ListPrintingTest, ThirtyThreeCardsFillOnePage) {
    const auto& pages = printList(33, u"Imprimir por Codigo"_s);
    ASSERT_EQ(pages.size(), 1u);
    const QStringList numbers = texts(pages[0], 20);
    ASSERT_EQ(numbers.size(), 33);
    EXPECT_EQ(numbers.front(), u"0000000001"_s);
    EXPECT_EQ(numbers.back(), u"0000000033"_s);
    const ui::PrintOperation* title = heading(pages[0]);
    ASSERT_NE(title, nullptr);
    // The page number is padded with zeros to ten digits, like the card numbers.
    EXPECT_EQ(title->text,
              u"Listado por Codigo"_s + QString(70, u' ') + u"Pagina Nº: 0000000001"_s);
    // Rows 5 mm apart from 38 mm: number right-aligned, title, theme and director left.
    int rowTexts = 0;
    for (const ui::PrintOperation& op : pages[0].operations) {
        if (op.kind != Kind::Text || op.rect.top() < 38) continue;
        ++rowTexts;
        // Turns the top edge back into a row number: 38 mm gives 1 and 198 mm gives 33. A fraction
        // would mean a row off the 5 mm step.
        const double n = (op.rect.top() - 33) / 5;
        EXPECT_EQ(n, std::floor(n));
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 33);
        EXPECT_EQ(op.rect.height(), 8);
        EXPECT_EQ(op.alignment, op.rect.left() == 20 ? 2 : 0);
        // The outer brackets keep the macro from taking the commas inside the braces as separators
        // between its arguments.
        EXPECT_EQ(op.font, (ui::PrintFont{u"Arial"_s, 11, false}));
    }
    // Four texts for each card, 132 in all, so a value left out or printed twice fails even if the
    // others are well placed.
    EXPECT_EQ(rowTexts, 33 * 4);
}

TEST_F(ListPrintingTest, TheThirtyFourthCardOpensPageTwoWithFrameHeadingAndColumnHeadings) {
    const auto& pages = printList(34, u"Imprimir por Alfabeto"_s);
    ASSERT_EQ(pages.size(), 2u);
    const ui::PrintedPage& second = pages[1];
    EXPECT_EQ(second.operations.at(0).kind, Kind::Box);
    // The rectangle is given by two opposite corners, not by a corner and a size: it is 174 mm
    // wide and 261 mm high.
    EXPECT_EQ(second.operations.at(0).rect, QRectF(QPointF(18, 17), QPointF(192, 278)));
    EXPECT_EQ(second.operations.at(1).kind, Kind::Shadow);
    const ui::PrintOperation* title = heading(second);
    ASSERT_NE(title, nullptr);
    // The list by title has 73 blanks before the page number, where the lists by number and by
    // theme have 70.
    EXPECT_EQ(title->text,
              u"Listado por Titulo"_s + QString(73, u' ') + u"Pagina Nº: 0000000002"_s);
    EXPECT_EQ(title->rect, QRectF(QPointF(23, 20), QPointF(230, 34)));
    QStringList headings;
    for (const ui::PrintOperation& op : second.operations)
        if (op.kind == Kind::Text && op.rect.top() == 29) headings << op.text;
    EXPECT_EQ(headings, (QStringList{u"Codigo"_s, u"Titulo"_s, u"Tema"_s, u"Director"_s}));
    int verticalRules = 0;
    // Adds 1 for each vertical line running from 27 mm down to the frame's bottom edge at 278 mm.
    // Three such rules part the four columns.
    for (const ui::PrintOperation& op : second.operations)
        verticalRules += op.kind == Kind::Line && op.line.x1() == op.line.x2() &&
                         op.line.y1() == 27 && op.line.y2() == 278;
    EXPECT_EQ(verticalRules, 3);
    // By title: the last title of the alphabet, card 1's, alone on page 2 at the first row.
    EXPECT_EQ(texts(second, 46), QStringList{u"Pelicula 0999"_s});
    EXPECT_EQ(texts(second, 20), QStringList{u"0000000001"_s});
    // Titles fall as the numbers rise. The 34 titles run from 0966 to 0999: the first 33, up to
    // 0998, fill page 1 and leave 0999 for page 2.
    EXPECT_EQ(texts(pages[0], 46).front(), u"Pelicula 0966"_s);
}

TEST_F(ListPrintingTest, TenDigitNumbersLongTitlesThemesAndDirectorsPrintWhole) {
    // The texts are bytes in Windows-1252, written as hexadecimal escapes. Luis García's name is
    // split into two literals because the "a" after \xED is itself a hexadecimal digit and would
    // be read as part of the escape. The numbers are stored from largest to smallest, so the list
    // by number has to turn them round.
    const std::vector<FilmCard> cards = {
        {9999999999, "El extra\xF1o caso del hombre que amaba el cine.", "Ciencia fic.",
         "Fernando Fern\xE1n G\xF3mez P\xE9rez", "", "", "1961", "", ""},
        {2147483648, "Bienvenido, Mister Marshall", "Comedia",
         "Luis Garc\xED"
         "a Berlanga",
         "", "", "1953", "", ""},
        {1234567890, "Amanece, que no es poco", "Drama social", "Jos\xE9 Luis Cuerda Mart\xEDnez",
         "", "", "1989", "", ""},
        {7, "Casablanca", "Drama", "Michael Curtiz", "", "", "1942", "", ""},
    };
    makeFilmTable(cards);
    pressInTurn(2, {u"Imprimir por Codigo"_s}, [](ui::Form&, ui::StringGrid*, int) {});
    const auto& pages = ui::printer().pages();
    ASSERT_EQ(pages.size(), 1u);
    // The row values, column by column: number, title, theme, director.
    std::map<double, QStringList> columns;
    for (const ui::PrintOperation& op : pages[0].operations) {
        if (op.kind != Kind::Text || op.rect.top() < 38) continue;
        // Adds the printed text to any failure reported in this pass of the loop.
        SCOPED_TRACE(op.text.toStdString());
        EXPECT_FALSE(op.text.contains(ui::kCutMark));
        // Measured in the font the text was printed with, which may be smaller than the usual one;
        // the next check sets how far it may shrink.
        EXPECT_LE(ui::textWidthMm(op.text.trimmed(), op.font), op.rect.width());
        EXPECT_GE(op.font.size, ui::kSmallestFittedPoints);
        // Each rectangle lies inside its column, between the frame and the rules.
        const double rules[] = {20, 44, 118, 142, 190};
        bool inside = false;
        // Tries each pair of neighbouring limits in turn: 20 to 44, 44 to 118, 118 to 142 and 142
        // to 190. A title starting at 46 has to end by 118.
        for (size_t i = 0; i + 1 < std::size(rules); ++i)
            inside |= op.rect.left() >= rules[i] && op.rect.right() <= rules[i + 1];
        EXPECT_TRUE(inside);
        // The map sorts its keys, so going through it gives the columns from left to right
        // whatever the order of printing.
        columns[op.rect.left()] << op.text.trimmed();
    }
    // Exactly four left edges: a value printed a little to one side of its column would open a
    // fifth.
    ASSERT_EQ(columns.size(), 4u);
    QStringList numbers, titles, themes, directors;
    // Rising number order, the reverse of how the cards were stored: 7, 1234567890, 2147483648,
    // 9999999999.
    for (const FilmCard& card : {cards[3], cards[2], cards[1], cards[0]}) {
        numbers << QString::number(card.number).rightJustified(10, u'0');
        titles << ui::fromWindows1252(card.title);
        themes << ui::fromWindows1252(card.theme);
        directors << ui::fromWindows1252(card.director);
    }
    auto column = columns.begin();
    EXPECT_EQ((column++)->second, numbers);
    EXPECT_EQ((column++)->second, titles);
    EXPECT_EQ((column++)->second, themes);
    EXPECT_EQ((column++)->second, directors);
    // The number is right-aligned where the layout puts it.
    EXPECT_EQ(columns.begin()->first, 20);
}

TEST_F(ListPrintingTest, ByThemeTheHeadingNamesTheThemes) {
    const auto& pages = printList(5, u"Imprimir por Temas"_s);
    ASSERT_EQ(pages.size(), 1u);
    const ui::PrintOperation* title = heading(pages[0]);
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->text.startsWith(u"Listado por Temas"_s + QString(70, u' ') + u"Pagina"_s));
    QStringList themes = texts(pages[0], 121);
    // Equal neighbours are allowed here, since several cards may share a theme.
    EXPECT_TRUE(std::is_sorted(themes.begin(), themes.end()));
}

// Goes through BuscaBaseDatos on a real TPrincipal, where command 2 opens the viewing form and 3
// the printing form. The handler closes each window at once, so the captions recorded are those
// the windows open with, before a button changes them.
TEST_F(ListWindowTest, TheMainWindowsListCommandsOpenTheWindowInItsTwoForms) {
    makeFilmTable(kThreeCards);
    session.setModalHandler([](ui::Form& window) { window.close(); });
    TPrincipal* main = showMain();
    main->BuscaBaseDatos(2, std::nullopt, std::nullopt, std::nullopt);
    main->BuscaBaseDatos(3, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(session.modalCaptions(), (QStringList{u"OPCIONES PARA VER EL LISTADO"_s,
                                                    u"OPCIONES PARA IMPRIMIR EL LISTADO"_s}));
}

}  // namespace
}  // namespace cf::app::test
