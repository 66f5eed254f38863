// A printed card as the printer object records it, and what the user sees of a print.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QImage>
#include <QTemporaryDir>

#include "app/print_routines.h"
#include "tests/app/main_window_fixture.h"
#include "ui/message_dialog.h"
#include "ui/printer.h"

namespace cf::app::test {
namespace {

using namespace Qt::StringLiterals;
using Kind = ui::PrintOperation::Kind;

Value text(const char* bytes) {
    return Value::string(bytes);
}

// These tests call ImprimirFicha directly and read what the printer recorded, so no catalogue or
// card window takes part.
class CardPrintingTest : public MainWindowTest {
protected:
    // Prints the card "Casablanca" with the notes and the picture file given, going back from
    // the preview, and answers the pages recorded.
    const std::vector<ui::PrintedPage>& printCard(const std::string& notes,
                                                  const QString& picture = {}) {
        // The main window is asked for at each call, so one test can print several times.
        TPrincipal* main = showMain();
        // The titles and the year are given padded with spaces on purpose, so that the tests can
        // see them trimmed on the page. The other values are fixed, and only notes and picture
        // vary.
        main->ImprimirFicha(Value::integer(7, 10), text("  Casablanca  "),
                            text("Casablanca                 "), text("1942  "), text("EE.UU."),
                            text("Drama"), text("B/N"), text("102"), text("Humphrey Bogart"),
                            text("Ingrid Bergman"), text("Paul Henreid"), text("Claude Rains"),
                            text("Warner"), text("Hal B. Wallis"), text("Julius J. Epstein"),
                            text("Arthur Edeson"), text("Max Steiner"), text("Michael Curtiz"),
                            picture, Value::memo(notes));
        // This is a reference to the printer's own list, which holds the latest print. Read what
        // is needed from it before printing again.
        return ui::printer().pages();
    }

    // The texts of a page drawn below the "Argumento" rule, in order.
    static std::vector<const ui::PrintOperation*> notesLines(const ui::PrintedPage& page,
                                                             double below = 222) {
        // The default limit of 222 mm lies between the heading, whose top is at 214, and the first
        // line of notes at 224. The pointers go into the page given, so they last only as long as
        // it does.
        std::vector<const ui::PrintOperation*> lines;
        for (const ui::PrintOperation& op : page.operations)
            if (op.kind == Kind::Text && op.rect.top() > below) lines.push_back(&op);
        return lines;
    }

    static const ui::PrintOperation* findText(const ui::PrintedPage& page, const QString& start) {
        // The first text with this start wins. No match gives null, so callers assert on the
        // result before using it.
        for (const ui::PrintOperation& op : page.operations)
            if (op.kind == Kind::Text && op.text.startsWith(start)) return &op;
        return nullptr;
    }

    // The folder is removed with the fixture, together with the pictures a test leaves in it.
    QTemporaryDir dir;
};

TEST_F(CardPrintingTest, TheCardsPageHasItsFrameHeadingTitlesPictureFrameAndValues) {
    const auto& pages = printCard("");
    ASSERT_EQ(pages.size(), 1u);
    const ui::PrintedPage& page = pages[0];
    ASSERT_GE(page.operations.size(), 3u);
    // The order of drawing is part of the check: frame first, then its shadow, then the rule under
    // the number.
    EXPECT_EQ(page.operations[0].kind, Kind::Box);
    // Measures are in millimetres, and this form of rectangle takes two corners: from (18, 17) to
    // (192, 278) is 174 wide and 261 high.
    EXPECT_EQ(page.operations[0].rect, QRectF(QPointF(18, 17), QPointF(192, 278)));
    EXPECT_EQ(page.operations[1].kind, Kind::Shadow);
    EXPECT_EQ(page.operations[2].line, QLineF(20, 30, 190, 30));

    const ui::PrintOperation* number = findText(page, u"Número de Ficha. . "_s);
    ASSERT_NE(number, nullptr);
    // The number 7 is printed with zeros in front up to ten digits, after a row of 27 dots, each
    // followed by a space.
    EXPECT_TRUE(number->text.endsWith(u". 0000000007"_s));
    EXPECT_EQ(number->text.count(u". "_s), 27);
    EXPECT_EQ(number->font, (ui::PrintFont{u"Arial"_s, 16, false}));
    // The whole number shows: its rectangle is wider than the text.
    EXPECT_EQ(number->rect.topLeft(), QPointF(26, 20));
    EXPECT_LE(ui::textWidthMm(number->text, number->font), number->rect.width());
    EXPECT_LE(number->rect.right(), 190);

    const ui::PrintOperation* title = findText(page, u"Titulo Nacional: "_s);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, u"Titulo Nacional: Casablanca"_s);
    EXPECT_EQ(title->rect, QRectF(QPointF(20, 36), QPointF(150, 46)));
    const ui::PrintOperation* original = findText(page, u"Titulo  Original.: "_s);
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(original->text, u"Titulo  Original.: Casablanca"_s);

    // The frame of the picture has no fixed place among the operations, so it is looked for by its
    // exact rectangle.
    bool pictureFrame = false;
    for (const ui::PrintOperation& op : page.operations)
        pictureFrame |=
            op.kind == Kind::Box && op.rect == QRectF(QPointF(20, 62), QPointF(110, 204));
    EXPECT_TRUE(pictureFrame);

    // The sixteen values: label, trimmed value, 10 mm apart from 60 mm, Arial 12.
    struct Expected {
        QString text;
        QRectF rect;
    };
    const Expected values[] = {
        {u"Año. . . . . . :  1942"_s, QRectF(QPointF(114, 60), QPointF(150, 70))},
        {u"Pais. . . . . . :  EE.UU."_s, QRectF(QPointF(114, 80), QPointF(160, 90))},
        {u"1º Actor. . . .:  Humphrey Bogart"_s, QRectF(QPointF(114, 110), QPointF(180, 120))},
        {u"Director. . . . :  Michael Curtiz"_s, QRectF(QPointF(114, 200), QPointF(180, 210))},
    };
    for (const Expected& e : values) {
        const ui::PrintOperation* op = findText(page, e.text);
        ASSERT_NE(op, nullptr) << e.text.toStdString();
        // The search above accepts longer texts that merely start this way. Equality also rules
        // out trailing spaces, such as those given after the year.
        EXPECT_EQ(op->text, e.text);
        EXPECT_EQ(op->rect, e.rect);
        EXPECT_EQ(op->font, (ui::PrintFont{u"Arial"_s, 12, false}));
    }
    // Of the seventeen values after the number, the two titles stand apart, which leaves fifteen
    // in the column at 114 mm: one every 10 mm with tops from 60 to 200.
    int valueTexts = 0;
    for (const ui::PrintOperation& op : page.operations)
        valueTexts += op.kind == Kind::Text && op.rect.left() == 114;
    EXPECT_EQ(valueTexts, 15);

    const ui::PrintOperation* heading = findText(page, u"Argumento"_s);
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->rect.topLeft(), QPointF(90, 214));
    EXPECT_EQ(heading->font, (ui::PrintFont{u"Arial"_s, 14, false}));
    // The heading is not cut at its right edge.
    EXPECT_LE(ui::textWidthMm(heading->text, heading->font), heading->rect.width());
}

TEST_F(CardPrintingTest, ValuesThatFillTheirFieldsPrintWholeInTheirRectanglesOrCutOnlyAtSixPoints) {
    // The widest values of each field: a 10-digit number, titles of 45 characters, names of 27.
    const std::string name27 = "Alfredo Landa Areta Navarro";
    // The escape is one byte in Latin-1, so the size in bytes equals the number of characters. In
    // UTF-8 the same letter would take two bytes and the title would count 46.
    const std::string title45 = "El extra\xF1o caso del hombre que amaba el cine.";
    ASSERT_EQ(title45.size(), 45u);
    ASSERT_EQ(name27.size(), 27u);
    // The values follow the order of ImprimirFicha's arguments after the number, seventeen in each
    // case. The flag tells whether at least one of them is expected to be cut.
    struct Case {
        const char* what;
        std::vector<std::string> values;  // TN to DI
        bool cut;
    } cases[] = {
        {"filled fields",
         {title45, title45, "1942  ", "Estados Unidos", "Ciencia fic.", "Blanco y Negro", "142",
          name27, name27, name27, name27, name27, name27, name27, name27, name27, name27},
         false},
        {"capitals no size can hold",
         {std::string(45, 'W'), std::string(45, 'M'), "888888", std::string(20, 'W'),
          std::string(12, 'W'), std::string(14, 'W'), "888", std::string(27, 'W'),
          std::string(27, 'W'), std::string(27, 'W'), std::string(27, 'W'), std::string(27, 'W'),
          std::string(27, 'W'), std::string(27, 'W'), std::string(27, 'W'), std::string(27, 'W'),
          std::string(27, 'W')},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The largest ten-digit number does not fit in 32 bits. With the seventeen values after
        // it, v has the eighteen entries, 0 to 17, that the call reads.
        std::vector<Value> v{Value::integer(9999999999, 10)};
        for (const std::string& value : c.values)
            v.push_back(Value::string(value));
        showMain()->ImprimirFicha(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
                                  v[11], v[12], v[13], v[14], v[15], v[16], v[17], QString(),
                                  Value::memo(""));
        const ui::PrintedPage& page = ui::printer().pages().at(0);
        const ui::PrintOperation* number = findText(page, u"Número de Ficha"_s);
        ASSERT_NE(number, nullptr);
        EXPECT_TRUE(number->text.endsWith(u"9999999999"_s));
        // What follows each label, and whether it was cut.
        std::vector<std::pair<QString, bool>> printed;
        for (const ui::PrintOperation& op : page.operations) {
            // Texts from 214 mm down are the notes' heading and the notes, which have no part in
            // fitting the values.
            if (op.kind != Kind::Text || op.rect.top() >= 214) continue;
            SCOPED_TRACE(op.text.toStdString());
            // What is printed fits its rectangle of the card's layout, in a size of 6 points
            // or more; a text is cut only at 6 points.
            EXPECT_LE(ui::textWidthMm(op.text, op.font), op.rect.width());
            EXPECT_GE(op.font.size, ui::kSmallestFittedPoints);
            EXPECT_EQ(op.font.face, u"Arial"_s);
            const bool cut = op.text.endsWith(ui::kCutMark);
            if (cut) {
                EXPECT_EQ(op.font.size, ui::kSmallestFittedPoints);
            }
            // The number stands above 36 mm and is left out; titles and values start there or
            // lower. For the rest, the mark is dropped if the text was cut, then everything after
            // the first colon is taken: "Titulo Nacional: Casablanca" gives "Casablanca".
            if (op.rect.top() >= 36)
                printed.emplace_back(
                    (cut ? op.text.chopped(1) : op.text).section(u':', 1).trimmed(), cut);
        }
        ASSERT_EQ(printed.size(), 17u);
        // Nothing lost: each value follows its label whole or, where it was cut, as far as the
        // cut.
        int cuts = 0;
        // A value is looked for among all the printed texts, so the order in which they were drawn
        // does not matter.
        for (const std::string& field : c.values) {
            const QString value = QString::fromLatin1(field).trimmed();
            bool found = false;
            for (const auto& [after, cut] : printed) {
                if (after == value && !cut) found = true;
                // A cut text has to be a beginning of its value. An empty one is refused, as it
                // would count as the beginning of any value.
                if (cut && value.startsWith(after) && !after.isEmpty()) {
                    found = true;
                    ++cuts;
                    break;
                }
            }
            EXPECT_TRUE(found) << field;
        }
        // Only whether something was cut is compared, not how many values were.
        EXPECT_EQ(cuts > 0, c.cut);
    }
    // The layout keeps its rectangles.
    const ui::PrintOperation* country = findText(ui::printer().pages().at(0), u"Pais"_s);
    // The page is that of the last case, with its overlong capitals. The country still has the
    // rectangle it has on an ordinary card, so fitting changes the size of the letters and not the
    // layout.
    ASSERT_NE(country, nullptr);
    EXPECT_EQ(country->rect, QRectF(QPointF(114, 80), QPointF(160, 90)));
}

TEST_F(CardPrintingTest, NotesLinesStandFourMillimetresApartFrom224) {
    // The three lines are parted by a lone line feed and by a carriage return with a line feed,
    // and each counts as one break: a second one would push the third line down to 236 mm.
    const auto& pages = printCard("Primera linea\nSegunda linea\r\nTercera\tlinea");
    const auto lines = notesLines(pages.at(0));
    ASSERT_EQ(lines.size(), 3u);
    const double tops[] = {224, 228, 232};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i]->rect.top(), tops[i]);
        EXPECT_EQ(lines[i]->rect.left(), 20);
        EXPECT_EQ(lines[i]->alignment, 0);
        EXPECT_EQ(lines[i]->font, (ui::PrintFont{u"Arial"_s, 12, false}));
    }
    EXPECT_EQ(lines[1]->text, u"Segunda linea"_s);
    // The tab reaches column 8, the next multiple of 4.
    EXPECT_EQ(lines[2]->text, u"Tercera linea"_s);
}

TEST_F(CardPrintingTest, NoNotesLeaveOnlyTheArgumentoHeading) {
    const auto& pages = printCard("");
    ASSERT_EQ(pages.size(), 1u);
    // The heading is still drawn, but its top at 214 mm is above the limit of notesLines, so it is
    // not taken for a note.
    EXPECT_TRUE(notesLines(pages[0]).empty());
    EXPECT_NE(findText(pages[0], u"Argumento"_s), nullptr);
}

TEST_F(CardPrintingTest, EmptyLinesKeepTheirPlaceAndLeadingSpacesGo) {
    const auto& pages = printCard("uno\n\n    tres");
    const auto lines = notesLines(pages.at(0));
    // An empty line draws no text but uses up its 4 mm: "uno" is at 224, the blank at 228 and
    // "tres" at 232.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]->text, u"tres"_s);
    EXPECT_EQ(lines[1]->rect.top(), 232);
}

TEST_F(CardPrintingTest, AParagraphWrapsAtWordsIntoLinesOfAtMost90ColumnsThatFitTheirRectangle) {
    std::string paragraph;
    // The words are numbered, as in "argumento0 pelicula1 pelicula2 argumento3", so each is
    // different and a lost or misplaced one shows.
    for (int i = 0; paragraph.size() < 200; ++i)
        paragraph.append(i ? " " : "")
            .append(i % 3 ? "pelicula" : "argumento")
            .append(std::to_string(i));
    // Cutting at 200 may split the last word or leave a space at the end, which the loop below
    // removes. The words expected are taken from this shortened text, so a split word does no
    // harm.
    paragraph.resize(200);
    while (paragraph.back() == ' ')
        paragraph.pop_back();
    const auto& pages = printCard(paragraph);
    const auto lines = notesLines(pages.at(0));
    // At least 199 characters remain, and two lines of 90 columns hold only 180.
    ASSERT_GE(lines.size(), 3u);
    QStringList words;
    for (const ui::PrintOperation* line : lines) {
        EXPECT_LE(line->text.size(), kMemoColumns);
        EXPECT_LE(ui::textWidthMm(line->text, line->font), line->rect.width());
        // Empty parts are skipped because a wrapped line may keep the space at which it was
        // broken.
        words += line->text.split(u' ', Qt::SkipEmptyParts);
    }
    // Every word is whole, in order: nothing cut, nothing lost.
    EXPECT_EQ(words, QString::fromLatin1(paragraph).split(u' ', Qt::SkipEmptyParts));
}

TEST_F(CardPrintingTest, WrappingCases) {
    const ui::PrintFont font{u"Arial"_s, 12, false};
    // Worked numbers: 88 letters and a space fill 89 columns, and "iiii" would reach 93, so it
    // moves down. With tabs, "ab" goes from column 2 to 4, "c" ends at 5, and two tabs lead to 8
    // and then 12, where "d" stands. Returns alone give no lines, and a final line feed adds none.
    struct Case {
        QString notes;
        QStringList lines;
    } cases[] = {
        // A word with no space before it is broken where the line is full.
        {QString(95, u'i'), {QString(90, u'i'), QString(5, u'i')}},
        // The word that does not fit starts the next line.
        {QString(88, u'i') + u" iiii"_s, {QString(88, u'i') + u' ', u"iiii"_s}},
        // Tabs advance to the next multiple of 4 columns.
        {u"ab\tc\t\td"_s, {u"ab  c       d"_s}},
        {u"\r\r"_s, {}},
        {u"a\n"_s, {u"a"_s}},
    };
    // A width of 1000 mm leaves the 90 columns as the limit that decides these cases.
    for (const Case& c : cases)
        EXPECT_EQ(memoLines(c.notes, font, 1000), c.lines) << c.notes.toStdString();
    // Wide capitals break by their width before 90 columns.
    const QStringList wide = memoLines(QString(80, u'W'), font, 170);
    ASSERT_GE(wide.size(), 2);
    for (const QString& line : wide)
        EXPECT_LE(ui::textWidthMm(line, font), 170);
}

TEST_F(CardPrintingTest, NotesThatDoNotFitContinueOnASecondPageWithFrameAndHeading) {
    std::string notes;
    // At 4 mm a line, the fortieth would stand at 224 + 39 * 4 = 380 mm, well past the end of the
    // frame at 278.
    for (int i = 1; i <= 40; ++i)
        notes += "Linea " + std::to_string(i) + "\n";
    const auto& pages = printCard(notes);
    ASSERT_EQ(pages.size(), 2u);
    const auto first = notesLines(pages[0]);
    ASSERT_FALSE(first.empty());
    // The height of the letters is added to the top, so the whole line has to stay inside the
    // frame.
    EXPECT_LE(first.back()->rect.top() + ui::textHeightMm(first.back()->font), 278);

    const ui::PrintedPage& second = pages[1];
    EXPECT_EQ(second.operations.at(0).rect, QRectF(QPointF(18, 17), QPointF(192, 278)));
    EXPECT_EQ(second.operations.at(1).kind, Kind::Shadow);
    const ui::PrintOperation* number = findText(second, u"Número de Ficha"_s);
    ASSERT_NE(number, nullptr);
    EXPECT_TRUE(number->text.endsWith(u"0000000007"_s));
    ASSERT_NE(findText(second, u"Argumento (continuación)"_s), nullptr);
    // On the second page the notes begin much higher, so the limit drops to 42 mm. It must still
    // leave out the number and the heading, or the count of 40 below would not hold.
    const auto rest = notesLines(second, 42);
    ASSERT_FALSE(rest.empty());
    // Every line is printed once, in order, each page's lines 4 mm apart inside the frame.
    QStringList printed;
    for (const auto* line : first)
        printed << line->text;
    for (const auto* line : rest)
        printed << line->text;
    ASSERT_EQ(printed.size(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(printed[i], u"Linea %1"_s.arg(i + 1));
    // Starts at the second line, since each is measured against the one before it. The lines of
    // the first page are not compared with these.
    for (size_t i = 1; i < rest.size(); ++i)
        EXPECT_EQ(rest[i]->rect.top() - rest[i - 1]->rect.top(), 4);
    EXPECT_LE(rest.back()->rect.top() + ui::textHeightMm(rest.back()->font), 278);
}

TEST_F(CardPrintingTest, ThePictureIsReadFromItsFileByContentAndLeftInPlace) {
    QImage poster(30, 40, QImage::Format_RGB32);
    poster.fill(Qt::red);
    // Most of the names have no extension, so the kind can be told only from the content; the junk
    // file shows that an extension alone does not make a picture. An icon is a readable image, yet
    // it is expected not to be printed.
    struct Case {
        QString name;
        const char* format;  // null: the file holds the bytes below
        QByteArray bytes;
        bool printed;
    } cases[] = {
        {u"tmpJPEG"_s, "JPEG", {}, true},
        {u"tmpBMP"_s, "BMP", {}, true},
        // The smallest GIF: one pixel of a two-colour table.
        {u"tmpGIF"_s, nullptr,
         QByteArray::fromHex("474946383961010001008000"
                             "00ff0000000000"
                             "2c00000000010001000002"
                             "024401003b"),
         true},
        {u"tmpICO"_s, "ICO", {}, false},
        {u"tmpEMPTY"_s, nullptr, {}, false},
        {u"tmpJUNK.jpg"_s, nullptr, "not a picture at all", false},
        {u"tmpMISSING"_s, nullptr, {}, false},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        if (c.format) {
            // Asserted because a format that could not be written would leave no file, and the
            // case would then test something else.
            ASSERT_TRUE(poster.save(path, c.format)) << c.format;
        } else if (c.name != u"tmpMISSING"_s) {  // bytes of our own
            // The file object ends with this block, which writes out and closes the file before
            // the print reads it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        const auto& pages = printCard("", path);
        int bitmaps = 0;
        for (const ui::PrintOperation& op : pages.at(0).operations) {
            if (op.kind != Kind::Bitmap) continue;
            ++bitmaps;
            // This form takes a corner, a width and a height: from (21, 72), 88 by 122 ends at
            // (109, 194), inside the frame drawn from (20, 62) to (110, 204).
            EXPECT_EQ(op.rect, QRectF(21, 72, 88, 122));
            // Small pictures are recorded with their own pixels, not enlarged: 30 by 40 for those
            // saved from the poster, a single one for the GIF.
            EXPECT_EQ(op.bitmap.size(), c.format ? QSize(30, 40) : QSize(1, 1));
        }
        EXPECT_EQ(bitmaps, c.printed ? 1 : 0) << c.name.toStdString();
        // Whatever came of the print, the file has to be there afterwards; the missing one must
        // not have been created.
        EXPECT_EQ(QFile::exists(path), c.name != u"tmpMISSING"_s);
    }
    const auto& pages = printCard("", QString());
    for (const ui::PrintOperation& op : pages.at(0).operations)
        EXPECT_NE(op.kind, Kind::Bitmap);

    // A large picture is printed at no more than 300 dots per inch of its frame.
    QImage large(4000, 3000, QImage::Format_RGB32);
    large.fill(Qt::blue);
    const QString path = dir.filePath(u"tmpLARGE"_s);
    ASSERT_TRUE(large.save(path, "BMP"));
    int bitmaps = 0;
    // Looping straight over the call is sound because printCard answers a reference to the
    // printer's list, not a temporary.
    for (const ui::PrintOperation& op : printCard("", path).at(0).operations) {
        if (op.kind != Kind::Bitmap) continue;
        ++bitmaps;
        // The frame's 88 by 122 mm at 300 dots per inch, rounded up, gives 1040 by 1441. The
        // picture is wider than high, yet it takes the upright shape of its area.
        EXPECT_EQ(op.bitmap.size(), QSize(1040, 1441));
    }
    EXPECT_EQ(bitmaps, 1);
}

TEST_F(CardPrintingTest, ThePreviewComesFirstAndTheDialogIsShownOnEveryPrint) {
    // Answers are used up one print at a time: the first goes through both, the second is
    // cancelled at the dialog, and the third has none prepared. That makes three previews and two
    // dialogs.
    session.answerNextPreview(true);
    session.answerNextPrintDialog(true);
    printCard("");
    session.answerNextPreview(true);
    session.answerNextPrintDialog(false);
    printCard("");
    // Going back from the preview shows no print dialog.
    printCard("");
    EXPECT_EQ(session.previewsShown(), 3);
    EXPECT_EQ(session.printDialogsShown(), 2);
    EXPECT_TRUE(session.messages().empty());
    EXPECT_TRUE(ui::printer().dialog());
}

TEST_F(CardPrintingTest, AFailedPrintIsReportedToTheUser) {
    // The folder is not created, so the print to this file cannot succeed.
    const QString path = dir.filePath(u"no-such-folder/ficha.pdf"_s);
    session.answerNextPreview(true);
    session.answerNextPrintDialogToFile(path);
    // The error waits for an answer like any other message, so it is prepared before printing.
    session.answerNextMessage(ui::kResultOk);
    printCard("");
    ASSERT_EQ(session.messages().size(), 1u);
    const ui::testing::MessageRecord& shown = session.messages()[0];
    EXPECT_EQ(shown.kind, ui::kMessageError);
    EXPECT_TRUE(shown.text.startsWith(u"No se ha podido imprimir."_s));
    // The message has to name the file, so the user can tell where the print was meant to go.
    EXPECT_TRUE(shown.text.contains(path));
}

}  // namespace
}  // namespace cf::app::test
