// The timed message windows: their look, their texts and their closing after 3 seconds.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/ui/qt_printers.h"

#include <QCloseEvent>
#include <QFontInfo>

#include "app/timed_messages.h"
#include "tests/app/main_window_fixture.h"
#include "ui/font.h"
#include "ui/label.h"

namespace cf::app::test {
namespace {

using namespace Qt::StringLiterals;

// A message window as its caller shows it, and what it must look like.
struct MessageCase {
    // Width, height, message, windowColour and text are what the caller passes to MensageAuto. The
    // other fields are what the window must show for that message number.
    int width, height, message;
    ui::ColourRef windowColour;
    const char16_t* caption;
    QPoint labelAt;
    ui::ColourRef labelColour, textColour;
    QStringList lines;
    QString text = {};  // shown in place of the message's own text when given
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MessageCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << "message " << c.message;
}

// The leading spaces in the lines belong to the expected text: lines are compared as plain
// strings, so a changed indent fails the case.
const MessageCase kCases[] = {
    {514,
     200,
     1,
     255,
     u"AVISO MUY GRAVE",
     {36, 20},
     65535,
     255,
     {u"La Base de Datos no existe"_s, u"y sin ella no puedo realizar"_s,
      u"  ninguna clase de gestión."_s}},
    {514,
     170,
     2,
     65535,
     u"INFORMACIÓN DE LA FICHA",
     {20, 26},
     16776960,
     0,
     {u"La ficha que usted quiere dar"_s, u"  de alta ya esta archibada."_s}},
    {514,
     170,
     3,
     65280,
     u"LA FICHA HA SIDO ARCHIVADA",
     {30, 26},
     16776960,
     0,
     {u"Esta ficha ha sido archivada"_s, u"            correctamente."_s}},
    {514,
     170,
     4,
     65535,
     u"INFORMACIÓN DE BUSCAR FICHA",
     {30, 26},
     16777215,
     255,
     {u"La ficha que usted busca no"_s, u"   se encuentra archivada."_s}},
    {529,
     170,
     5,
     255,
     u"INFORMACION DE BORRAR FICHA",
     {30, 26},
     65535,
     255,
     {u"Esta ficha ha sido borrada"_s, u"          corectamente."_s}},
};

// MainWindowTest already brings in the GoogleTest base class, so the parameter comes through
// WithParamInterface. TestWithParam would add a second Test base.
class TimedMessageTest : public MainWindowTest,
                         public ::testing::WithParamInterface<MessageCase> {};

// The checks run in the modal handler, while MensageAuto is still waiting for its window to close.
// The handler therefore has to bring about the closing itself, by advancing the session's time.
TEST_P(TimedMessageTest, WindowShowsItsCaptionAndLabelAndClosesAfterThreeSeconds) {
    const MessageCase& c = GetParam();
    TPrincipal* main = showMain();
    // Set only at the handler's last line. It stays false when no window was shown or when the
    // ASSERT in the handler left it early.
    bool checked = false;
    session.setModalHandler([&](ui::Form& window) {
        EXPECT_EQ(window.caption(), QString::fromUtf16(c.caption));
        EXPECT_EQ(window.size(), QSize(c.width, c.height));
        EXPECT_EQ(window.colour(), c.windowColour);
        EXPECT_EQ(window.borderStyle(), ui::kBorderDialog);
        EXPECT_EQ(window.position(), ui::kPositionActiveCentre);
        // Centres are whole pixels, so an odd and an even size cannot always share one. The
        // allowance is one pixel over both axes together.
        EXPECT_LE((window.geometry().center() - main->geometry().center()).manhattanLength(), 1);

        const auto labels = window.client()->findChildren<ui::Label*>();
        // An ASSERT in a lambda returns from the lambda only, not from the test. It guards
        // labels[0] below, and the unset flag then reports the early exit.
        ASSERT_EQ(labels.size(), 1);
        const ui::Label* label = labels[0];
        EXPECT_EQ(label->pos(), c.labelAt);
        EXPECT_EQ(label->colour(), std::optional<ui::ColourRef>(c.labelColour));
        EXPECT_EQ(label->fontColour(), c.textColour);
        EXPECT_EQ(label->borderStyle(), 1);
        // The label must paint its own background, because the pixel scan below takes every colour
        // other than labelColour for text.
        EXPECT_FALSE(label->transparent());
        EXPECT_TRUE(label->autoSize());
        EXPECT_EQ(label->font().pixelSize(), ui::pointsToPixels(22));
        EXPECT_TRUE(label->font().families().startsWith(u"Arial Black"_s));
        // The family above is only the one asked for. QFontInfo tells the font really used, so a
        // substitute for a missing Arial Black must still be bold.
        EXPECT_GE(QFontInfo(label->font()).weight(), static_cast<int>(QFont::Bold));
        EXPECT_EQ(label->lines(), c.lines);
        EXPECT_EQ(label->size(), label->textSize());
        // Nothing of the text stands within a few pixels of the border.
        const QImage shot = const_cast<ui::Label*>(label)->grab().toImage();
        const QColor background = ui::colourFromRef(c.labelColour);
        // Starts above any distance that a pixel inside the label can give, so the first text
        // pixel found replaces it.
        int nearest = label->width();
        // The loops leave out the outermost ring of pixels, which is the border. Each distance
        // counts the clear pixels between a text pixel and the border: x = 5 gives 4 on the left,
        // and in a label 100 wide x = 95 gives 3 on the right, which is too near.
        for (int y = 1; y < shot.height() - 1; ++y)
            for (int x = 1; x < shot.width() - 1; ++x)
                if (QColor(shot.pixel(x, y)) != background)
                    nearest = std::min(
                        {nearest, x - 1, y - 1, shot.width() - 2 - x, shot.height() - 2 - y});
        EXPECT_GE(nearest, 4);
        // The whole text has room in the window.
        EXPECT_LE(label->geometry().right(), c.width - 1);
        // QRect's bottom is the last row inside the rectangle, not the one after it: in a window
        // 170 high it may be 169 at most.
        EXPECT_LE(label->geometry().bottom(), c.height - 1);

        // Two steps pin the limit exactly: the window must still be open at 2999 ms and gone at
        // 3000. A single step of 3000 would also pass for a window that closed too early.
        session.advance(2999);
        EXPECT_TRUE(window.isVisible());
        session.advance(1);
        EXPECT_FALSE(window.isVisible());
        checked = true;
    });
    // For most cases c.text is empty, and the message number then decides the text.
    main->MensageAuto(c.width, c.height, c.message, c.windowColour, c.text);
    EXPECT_TRUE(checked);
    EXPECT_EQ(session.leftOpen(), 0);
}

INSTANTIATE_TEST_SUITE_P(FiveMessages, TimedMessageTest, ::testing::ValuesIn(kCases));

// The card windows' own messages: the catalogue in use, a changed card, a card without its
// title, and a new card stored under another number than its window showed.
const MessageCase kCardCases[] = {
    {514,
     170,
     kMessageInUse,
     255,
     u"CATÁLOGO EN USO",
     {30, 26},
     65535,
     255,
     {u"El catálogo lo está usando"_s, u"       otro programa."_s}},
    {514,
     170,
     kMessageNotTheCard,
     65535,
     u"LA FICHA HA CAMBIADO",
     {30, 26},
     65535,
     255,
     {u"La ficha ya no es la misma"_s, u"  y no se ha cambiado nada."_s}},
    {514,
     170,
     kMessageNoTitle,
     65535,
     u"FICHA SIN TÍTULO",
     {30, 26},
     65535,
     255,
     {u"Escriba el título nacional"_s, u"  para archivar esta ficha."_s}},
    {514,
     170,
     3,
     65280,
     u"LA FICHA HA SIDO ARCHIVADA",
     {30, 26},
     16776960,
     0,
     {u"Esta ficha ha sido archivada"_s, u"   con el código 9999999999."_s},
     storedUnderNumberText(9999999999)},
};

// The suite is instantiated again under another prefix, as GoogleTest needs a distinct one for
// each. The last case reuses message 3 with a text of its own: caption and colours stay those of
// message 3, only the lines change. Its code, 9999999999, is beyond the 32-bit range, so a
// narrower number type would show other digits.
INSTANTIATE_TEST_SUITE_P(CardMessages, TimedMessageTest, ::testing::ValuesIn(kCardCases));

// What the catalogue's files came to, and the pictures: each window as its caller shows it,
// with its whole text inside it.
const MessageCase kFileCases[] = {
    {kLongMessageWidth,
     kLongMessageHeight,
     kMessageBagRebuilt,
     65280,
     u"ÍNDICE REHECHO",
     {30, 26},
     16776960,
     0,
     {u"El índice Peliculas.cdx estaba"_s, u"dañado o incompleto: se ha"_s,
      u"rehecho desde la tabla y el"_s, u"dañado se guarda a su lado."_s}},
    {kLongMessageWidth,
     kLongMessageHeight,
     kMessageBagNotRebuilt,
     255,
     u"ÍNDICE DAÑADO",
     {30, 26},
     65535,
     255,
     {u"El índice Peliculas.cdx falta"_s, u"o está dañado, y el catálogo es"_s,
      u"de solo lectura: no se puede"_s, u"rehacer."_s}},
    {kLongMessageWidth,
     kLongMessageHeight,
     kMessageTableDamaged,
     255,
     u"ARCHIVO DAÑADO",
     {30, 26},
     65535,
     255,
     {u"El archivo Peliculas.dbf está"_s, u"dañado o no se puede leer."_s,
      u"Puede revisarlo con dbfutil"_s, u"check y dbfutil repair."_s}},
    {kLongMessageWidth,
     kLongMessageHeight,
     kMessageMemoDamaged,
     255,
     u"ARCHIVO DAÑADO",
     {30, 26},
     65535,
     255,
     {u"El archivo Peliculas.fpt está"_s, u"dañado o no se puede leer."_s,
      u"Puede revisarlo con dbfutil"_s, u"check y dbfutil repair."_s}},
    {kLongMessageWidth,
     kShortMessageHeight,
     kMessageReadOnly,
     255,
     u"CATÁLOGO DE SOLO LECTURA",
     {30, 26},
     16777215,
     255,
     {u"El catálogo es de solo lectura:"_s, u"  no se puede cambiar nada."_s}},
    {kLongMessageWidth,
     kShortMessageHeight,
     kMessageCannotCreate,
     255,
     u"AVISO MUY GRAVE",
     {30, 26},
     65535,
     255,
     {u"No se puede crear el catálogo:"_s, u"esta carpeta es de solo lectura."_s}},
    {514,
     170,
     kMessagePictureUnusable,
     65535,
     u"IMAGEN NO VÁLIDA",
     {30, 26},
     65535,
     255,
     {u"El archivo elegido no se puede"_s, u"   mostrar ni archivar."_s}},
    {514,
     170,
     kMessagePictureNotShown,
     65535,
     u"IMAGEN DE LA FICHA",
     {30, 26},
     65535,
     255,
     {u"La imagen de esta ficha no"_s, u"     se puede mostrar."_s}},
};

// The four-line texts go with kLongMessageHeight and the two-line ones with a lower window. A text
// that is lengthened must still pass the test's checks of the label's right and bottom edges.
INSTANTIATE_TEST_SUITE_P(FileMessages, TimedMessageTest, ::testing::ValuesIn(kFileCases));

TEST_F(MainWindowTest, ClosedByItsCloseBoxTheWindowEndsAtOnceWithNoLaterEffect) {
    TPrincipal* main = showMain();
    // Taken before the message opens, so that the count afterwards shows whether the message's own
    // timer was disarmed.
    const int armedBefore = session.armedTimers();
    int closedSignals = 0;
    session.setModalHandler([&](ui::Form& window) {
        QObject::connect(&window, &ui::Form::closed, [&] { ++closedSignals; });
        // One second in, the three-second timer is still pending when the window is closed by
        // hand.
        session.advance(1000);
        QCloseEvent event;
        // The event is sent to the native window, where the platform's close request arrives, so
        // it takes the path of a click on the close box. The window handle exists because the
        // window is already shown.
        QCoreApplication::sendEvent(window.windowHandle(), &event);
        EXPECT_FALSE(window.isVisible());
    });
    main->MensageAuto(514, 170, 3, ui::kGreen);
    EXPECT_EQ(closedSignals, 1);
    EXPECT_EQ(session.armedTimers(), armedBefore);
    // Goes well past the two seconds that were left, so a timer that had survived the closing
    // would fire here.
    session.advance(10000);
    EXPECT_EQ(session.modalCaptions().size(), 1);
    EXPECT_TRUE(main->isVisible());
}

TEST_F(MainWindowTest, MessageNumberOutsideOneToFiveGivesABareWindowThatStillCloses) {
    TPrincipal* main = showMain();
    // 0 and 6 are the neighbours of the range 1 to 5. The named messages, such as kMessageInUse,
    // have numbers of their own and do get a caption.
    for (int message : {0, 6}) {
        // Declared inside the loop, so each number starts from false and a handler that never ran
        // fails that number.
        bool closedInTime = false;
        session.setModalHandler([&](ui::Form& window) {
            EXPECT_EQ(window.caption(), QString());
            EXPECT_TRUE(window.client()->findChildren<ui::Label*>().isEmpty());
            session.advance(2999);
            // Read before the last millisecond, since both states are needed: open at 2999 ms and
            // closed at 3000.
            const bool stillOpen = window.isVisible();
            session.advance(1);
            closedInTime = stillOpen && !window.isVisible();
        });
        main->MensageAuto(514, 170, message, ui::kYellow);
        EXPECT_TRUE(closedInTime) << message;
    }
    EXPECT_EQ(session.leftOpen(), 0);
}

TEST_F(MainWindowTest, FixedTextsByNumber) {
    TPrincipal* main = showMain();
    // These numbers are not those of MensageAuto: number 8 here gives the lines that its message 5
    // shows, while 5 and 6 have no text. The label is made all the same and holds one empty line,
    // not an empty list.
    const std::pair<int, QStringList> cases[] = {
        {7, {u"Esta usted seguro de querer"_s, u"        borrar esta ficha."_s}},
        {8, {u"Esta ficha ha sido borrada"_s, u"          corectamente."_s}},
        {5, {QString()}},
        {6, {QString()}},
    };
    for (const auto& [number, lines] : cases) {
        // A new parent for each number keeps the count of labels at one, and its destructor
        // deletes the label made in it.
        QWidget parent;
        main->LLamaMensage(&parent, 36, 18, ui::kYellow, u"Arial Black"_s, 22, ui::kRed, number);
        const auto labels = parent.findChildren<ui::Label*>();
        ASSERT_EQ(labels.size(), 1) << number;
        EXPECT_EQ(labels[0]->lines(), lines) << number;
        EXPECT_EQ(labels[0]->pos(), QPoint(36, 18));
    }
    // A line break is one carriage return.
    EXPECT_EQ(messageText(3), u"Esta ficha ha sido archivada\r            correctamente."_s);
}

}  // namespace
}  // namespace cf::app::test
