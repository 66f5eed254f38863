/*
 * Shows short Spanish notices in modal windows that close themselves after a fixed time. A message
 * number selects a row of caption, label position, colours and text number, and that text number
 * then selects the wording, so the two numberings are separate. The window is built first, its
 * label is placed from the row, its countdown is started, and only then does it run modally. A
 * caller may supply its own wording, which replaces the numbered text but keeps the rest of the
 * row's look.
 */
#include "app/timed_messages.h"

#include <QPointer>

#include "app/principal.h"
#include "engine/call_context.h"
#include "ui/label.h"
#include "ui/timer.h"

namespace cf::app {

using namespace Qt::StringLiterals;

// Carriage returns split the lines, and the leading spaces indent the shorter line under the
// longer one, so rewording a line means adjusting its padding too. A number with no case gives an
// empty string, not an error.
QString messageText(int number) {
    switch (number) {
        case 1:
            return u"La Base de Datos no existe\ry sin ella no puedo realizar\r"
                   u"  ninguna clase de gestión."_s;
        case 2:
            return u"La ficha que usted quiere dar\r  de alta ya esta archibada."_s;
        case 3:
            return u"Esta ficha ha sido archivada\r"_s + QString(12, u' ') + u"correctamente."_s;
        case 4:
            return u"La ficha que usted busca no\r   se encuentra archivada."_s;
        case 7:
            return u"Esta usted seguro de querer\r"_s + QString(8, u' ') + u"borrar esta ficha."_s;
        case 8:
            return u"Esta ficha ha sido borrada\r"_s + QString(10, u' ') + u"corectamente."_s;
        case 9:
            return u"El catálogo lo está usando\r       otro programa."_s;
        case 10:
            return u"La ficha ya no es la misma\r  y no se ha cambiado nada."_s;
        case 11:
            return u"El índice Peliculas.cdx estaba\rdañado o incompleto: se ha\r"
                   u"rehecho desde la tabla y el\rdañado se guarda a su lado."_s;
        case 12:
            return u"El índice Peliculas.cdx falta\ro está dañado, y el catálogo es\r"
                   u"de solo lectura: no se puede\rrehacer."_s;
        // Both numbers share one wording and differ only in the file named: 13 names the table, 14
        // its memo file.
        case 13:
        case 14:
            return u"El archivo "_s + (number == 13 ? u"Peliculas.dbf"_s : u"Peliculas.fpt"_s) +
                   u" está\rdañado o no se puede leer.\r"
                   u"Puede revisarlo con dbfutil\rcheck y dbfutil repair."_s;
        case 15:
            return u"El catálogo es de solo lectura:\r  no se puede cambiar nada."_s;
        case 16:
            return u"No se puede crear el catálogo:\resta carpeta es de solo lectura."_s;
        case 17:
            return u"Escriba el título nacional\r  para archivar esta ficha."_s;
        case 21:
            return u"El archivo elegido no se puede\r   mostrar ni archivar."_s;
        case 22:
            return u"La imagen de esta ficha no\r     se puede mostrar."_s;
        default:
            return {};
    }
}

// The number is written in base 10, padded on the left with zeros to ten characters: 42 becomes
// 0000000042. A longer number is not cut.
QString storedUnderNumberText(int64_t number) {
    return u"Esta ficha ha sido archivada\r   con el código %1."_s.arg(number, 10, 10, QChar(u'0'));
}

// Message numbers are not text numbers: message 5 takes the fifth row, whose text is number 8,
// while text 7 has no row here at all. Captions point to string literals, so a returned copy stays
// valid for the whole run.
std::optional<TimedMessage> timedMessage(int message) {
    static constexpr TimedMessage kMessages[] = {
        {u"AVISO MUY GRAVE", 36, 20, ui::kYellow, ui::kRed, 1},
        {u"INFORMACIÓN DE LA FICHA", 20, 26, ui::kCyan, ui::kBlack, 2},
        {u"LA FICHA HA SIDO ARCHIVADA", 30, 26, ui::kCyan, ui::kBlack, 3},
        {u"INFORMACIÓN DE BUSCAR FICHA", 30, 26, ui::kWhite, ui::kRed, 4},
        {u"INFORMACION DE BORRAR FICHA", 30, 26, ui::kYellow, ui::kRed, 8},
    };
    // Warnings of the card commands: the catalogue held by another program, a card that
    // changed between showing it and storing it; then what the catalogue's files came to: a
    // bag rebuilt or one that cannot be, a damaged table or memo file, a catalogue that can
    // only be read, a folder where none can be made.
    static constexpr TimedMessage kWarnings[] = {
        {u"CATÁLOGO EN USO", 30, 26, ui::kYellow, ui::kRed, 9},
        {u"LA FICHA HA CAMBIADO", 30, 26, ui::kYellow, ui::kRed, 10},
        {u"ÍNDICE REHECHO", 30, 26, ui::kCyan, ui::kBlack, 11},
        {u"ÍNDICE DAÑADO", 30, 26, ui::kYellow, ui::kRed, 12},
        {u"ARCHIVO DAÑADO", 30, 26, ui::kYellow, ui::kRed, 13},
        {u"ARCHIVO DAÑADO", 30, 26, ui::kYellow, ui::kRed, 14},
        {u"CATÁLOGO DE SOLO LECTURA", 30, 26, ui::kWhite, ui::kRed, 15},
        {u"AVISO MUY GRAVE", 30, 26, ui::kYellow, ui::kRed, 16},
        {u"FICHA SIN TÍTULO", 30, 26, ui::kYellow, ui::kRed, 17},
    };
    // The rows must stay in the order of the constants, without gaps, because the offset from the
    // first constant is the index: message 13 gives 13 - 9 = 4, the fifth row.
    if (message >= kMessageInUse && message <= kMessageNoTitle)
        return kWarnings[message - kMessageInUse];
    // Pictures: one that cannot be kept with a new card, one of a card that cannot be shown.
    static constexpr TimedMessage kPictureWarnings[] = {
        {u"IMAGEN NO VÁLIDA", 30, 26, ui::kYellow, ui::kRed, 21},
        {u"IMAGEN DE LA FICHA", 30, 26, ui::kYellow, ui::kRed, 22},
    };
    // The two constants must remain consecutive: 21 gives row 0 and 22 gives row 1.
    if (message == kMessagePictureUnusable || message == kMessagePictureNotShown)
        return kPictureWarnings[message - kMessagePictureUnusable];
    // Reached only by numbers the tests above did not take, so 0, negatives, 6 to 8 and 18 to 20
    // end here with no row.
    if (message < 1 || message > 5) return std::nullopt;
    return kMessages[message - 1];
}

namespace {

void messageLabel(QWidget* parent, int left, int top, ui::ColourRef background, const QString& face,
                  int size, ui::ColourRef textColour, const QString& text) {
    auto* label = new ui::Label(parent);
    label->moveTo(left, top);
    label->setAutoSize(true);
    label->setColour(background);
    label->setBorderStyle(1);
    label->setMargin(kMessageTextMargin);
    label->setTransparent(false);
    label->setFontFace(face, size);
    label->setFontColour(textColour);
    label->setCaption(text);
    label->show();
}

}  // namespace

// A number without a row still opens a window, with its size and colour but no caption or label,
// and it closes on the same countdown.
void TPrincipal::MensageAuto(int width, int height, int message, ui::ColourRef colour,
                             const QString& text) {
    CF_CALL_CONTEXT("TPRINCIPAL:MENSAGEAUTO");
    ui::Form window;
    window.Create(nullptr);
    window.setBorderStyle(ui::kBorderDialog);
    window.setBounds(0, 0, width, height);
    window.setColour(colour);
    window.setPosition(ui::kPositionActiveCentre);
    if (const auto shown = timedMessage(message)) {
        window.setCaption(QString::fromUtf16(shown->caption));
        CF_LINE();
        // An empty text means the row's own numbered wording; any other text is shown as given, in
        // the same place, font and colours.
        if (text.isEmpty())
            LLamaMensage(&window, shown->labelLeft, shown->labelTop, shown->labelColour,
                         u"Arial Black"_s, 22, shown->textColour, shown->textNumber);
        else
            messageLabel(&window, shown->labelLeft, shown->labelTop, shown->labelColour,
                         u"Arial Black"_s, 22, shown->textColour, text);
    }
    CF_LINE();
    // The countdown has to start before showModal, which returns only once the window has closed.
    ContarTiempo(&window, kTimedMessageMilliseconds);
    CF_LINE();
    window.showModal();
    // The window and its timer end here, also when the window was closed by its close box
    // before its time: nothing of it is left to act later.
}

void TPrincipal::LLamaMensage(QWidget* parent, int left, int top, ui::ColourRef background,
                              const QString& face, int size, ui::ColourRef textColour, int number) {
    CF_CALL_CONTEXT("TPRINCIPAL:LLAMAMENSAGE");
    messageLabel(parent, left, top, background, face, size, textColour, messageText(number));
}

void TPrincipal::ContarTiempo(ui::Form* window, int interval) {
    CF_CALL_CONTEXT("TPRINCIPAL:CONTARTIEMPO");
    // The window is the timer's parent, so closing early and destroying the window takes the timer
    // with it.
    auto* timer = new ui::Timer(window);
    timer->setInterval(interval);
    timer->setEnabled(true);
    // QPointer turns null when the form is destroyed, so the callback never calls close on a dead
    // window.
    QPointer<ui::Form> target(window);
    timer->setOnTimer([timer, target] {
        // Stopping the timer first makes it fire once. Its deletion is deferred to the event loop
        // because this callback is still running on behalf of that same timer.
        timer->setEnabled(false);
        timer->deleteLater();
        if (target) target->close();
    });
}

}  // namespace cf::app
