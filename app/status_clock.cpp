/*
 * Fills the main window's status bar through callbacks that run long after BarraHora has returned.
 * The application's hint callback writes the left panel, and a timer writes the right one with the
 * current time put into words by clockText. Both capture a plain panel pointer beside a weak
 * pointer to the bar, and the bar is tested before the panel is touched.
 */
#include "app/status_clock.h"

#include <QPointer>

#include "app/principal.h"
#include "engine/call_context.h"
#include "ui/application.h"
#include "ui/status_bar.h"
#include "ui/timer.h"

namespace cf::app {

using namespace Qt::StringLiterals;

namespace {

// Indexed by Qt's weekday number modulo 7, so Sunday comes first.
const char16_t* const kWeekdays[] = {u"Domingo", u"Lunes",   u"Martes", u"Miércoles",
                                     u"Jueves",  u"Viernes", u"Sábado"};
// January is at index 0, so the month number is lowered by one: March, 3, reads entry 2.
const char16_t* const kMonths[] = {u"Enero",      u"Febrero", u"Marzo",     u"Abril",
                                   u"Mayo",       u"Junio",   u"Julio",     u"Agosto",
                                   u"Septiembre", u"Octubre", u"Noviembre", u"Diciembre"};

constexpr int kClockPanelWidth = 350;

}  // namespace

// The date must be valid: a null one has month 0, which would index before the first name.
QString clockText(const QDateTime& when) {
    const QDate date = when.date();
    return u"Son las: "_s + when.time().toString(u"HH:mm:ss"_s) + u" del "_s +
           QString::fromUtf16(kWeekdays[date.dayOfWeek() % 7]) + u" dia "_s +
           u"%1"_s.arg(date.day(), 2, 10, QChar(u'0')) + u" de "_s +
           QString::fromUtf16(kMonths[date.month() - 1]) + u" del Año "_s +
           u"%1"_s.arg(date.year(), 4, 10, QChar(u'0'));
}

void TPrincipal::BarraHora() {
    CF_CALL_CONTEXT("TPRINCIPAL:BARRAHORA");
    auto* bar = new ui::StatusBar(this);
    bar->setReversed(true);
    ui::StatusPanel* hints = bar->addPanel();
    ui::StatusPanel* clock = bar->addPanel();
    clock->setWidth(kClockPanelWidth);

    // The handlers hold the bar weakly: the application may outlive this window.
    QPointer<ui::StatusBar> alive(bar);
    // Without an application object the hints are left out, but the clock below still runs.
    if (ui::Application* app = ui::application()) {
        app->setOnHint([alive, hints](const QString& hint) {
            if (alive)
                hints->setText(QString(8, u' ') +
                               (hint.isEmpty() ? u"Seleccione una opción."_s : hint));
        });
    }
    CF_LINE();
    // No text is set here, so the clock panel gets its first one when the timer first fires.
    auto* timer = new ui::Timer(this);
    timer->setOnTimer([alive, clock] {
        if (alive) clock->setText(clockText(ui::now()));
    });
}

}  // namespace cf::app
