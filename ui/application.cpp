/*
 * Starts Qt, publishes one application object and runs the main form until it closes. create()
 * refuses to build a QApplication when no display is named, initialize() then sets the name,
 * translations, font and event filter, and run() blocks in a local event loop. The list of shown
 * forms is kept in showing order, and activeForm() picks from its end. The event filter turns
 * pointer movement into hint changes, passed on through onHint_.
 */
#include "ui/application.h"

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QWidget>

#include "ui/control.h"
#include "ui/font.h"
#include "ui/form.h"
#include "ui/testing.h"
#include "ui/translations.h"

namespace cf::ui {
namespace {

Application* g_application = nullptr;

// Qt ends a program whose display cannot be opened with abort(); this ends it plainly.
void startupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    // _Exit ends the process inside the handler, so control never returns to Qt's abort();
    // destructors and atexit handlers do not run.
    if (type == QtFatalMsg) {
        std::fprintf(stderr,
                     "cinefolio: no se puede abrir la pantalla; Cinefolio necesita un "
                     "escritorio gráfico.\n"
                     "cinefolio: the display cannot be opened; Cinefolio needs a graphical "
                     "desktop.\n");
        std::_Exit(1);
    }
}

}  // namespace

bool Application::displayNamed(QString* whyNot) {
    // A variable that is set but empty counts as missing. QT_QPA_PLATFORM alone is enough, so a
    // platform such as "offscreen" passes without a display.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(name)) return true;
    if (whyNot)
        *whyNot = QStringLiteral(
            "cinefolio: no hay pantalla (ni DISPLAY ni WAYLAND_DISPLAY están definidas); "
            "Cinefolio necesita un escritorio gráfico.\n"
            "cinefolio: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); Cinefolio "
            "needs a graphical desktop.");
    return false;
}

std::unique_ptr<Application> Application::create(int& argc, char** argv, QString* whyNot) {
    if (!displayNamed(whyNot)) return nullptr;
    // The handler covers only the QApplication constructor; later messages go to the previous
    // handler again.
    const QtMessageHandler previous = qInstallMessageHandler(startupMessageHandler);
    auto qtApp = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    auto app = std::make_unique<Application>();
    app->ownApp_ = std::move(qtApp);
    return app;
}

Application::Application() {
    g_application = this;
    QApplication::setQuitOnLastWindowClosed(false);
}

Application::~Application() {
    if (tracking_ && qApp) qApp->removeEventFilter(this);
    // Cleared while g_application is still set, so code that runs as the forms go can still call
    // application().
    forms_.clear();
    if (fontBefore_ && !ownApp_) QApplication::setFont(*fontBefore_);
    if (g_application == this) g_application = nullptr;
}

Application* application() {
    return g_application;
}

void Application::setTitle(const QString& title) {
    title_ = title;
}

void Application::setIcon(const QIcon& icon) {
    icon_ = icon;
    QApplication::setWindowIcon(icon);
}

void Application::initialize() {
    QApplication::setApplicationName(title_.isEmpty() ? QStringLiteral("Cinefolio") : title_);
    if (!spanish_) spanish_ = useSpanish();
    // Saved only once: a second call would otherwise record the default font as the one to
    // restore.
    if (!fontBefore_) fontBefore_ = QApplication::font();
    QApplication::setFont(defaultFont());
    if (!tracking_) {
        qApp->installEventFilter(this);
        tracking_ = true;
    }
}

void Application::run() {
    if (!mainForm_) return;
    mainForm_->show();
    if (testing::Session* session = testing::Session::active()) {
        session->runMainLoop(*mainForm_);
        return;
    }
    QEventLoop loop;
    connect(mainForm_, &Form::closed, &loop, &QEventLoop::quit);
    // A form closed during show() has already emitted its signal, before the connection existed;
    // entering the loop then would wait forever.
    if (mainForm_->isVisible()) loop.exec();
}

void Application::setHint(const QString& hint) {
    if (hint == hint_) return;
    hint_ = hint;
    if (onHint_) onHint_(hint_);
}

Form* Application::activeForm(const Form* except) const {
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it)
        if (*it && *it != except && (*it)->isVisible()) return *it;
    return nullptr;
}

void Application::formVisibilityChanged(Form* form, bool visible) {
    // Removing the form first keeps it in the list once: with A, B shown, showing A again gives B,
    // A.
    std::erase_if(shown_, [form](const QPointer<Form>& f) { return f.isNull() || f == form; });
    if (visible) shown_.emplace_back(form);
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            // Qt sends a parent no new Enter when the pointer comes back from its child, so a
            // child's Leave selects the parent.
            if (event->type() == QEvent::Enter)
                trackPointerAt(widget);
            else
                trackPointerAt(widget->isWindow() ? nullptr : widget->parentWidget());
        }
    }
    return QObject::eventFilter(watched, event);
}

void Application::trackPointerAt(QWidget* widget) {
    setHint(longHint(inheritedHint(widget)));
}

}  // namespace cf::ui
