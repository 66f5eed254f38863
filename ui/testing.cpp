/*
 * Lets tests drive the component layer without a person or real time. Making a Session publishes
 * it through active(), and timers, windows and dialogs handed to it are then served from the
 * test's clock, handlers and queued answers. Timers tick inside advance(); answers leave their
 * queues in the order they were added. OffscreenScreen works apart from this, through an
 * environment variable that Qt reads when the application is constructed.
 */
#include "ui/testing.h"

#include <algorithm>

#include <QDialog>
#include <QDir>
#include <QTemporaryFile>

#include "ui/form.h"
#include "ui/timer.h"

namespace cf::ui::testing {
namespace {

Session* g_session = nullptr;

}  // namespace

Session::Session(QDateTime start) : now_(std::move(start)) {
    g_session = this;
}

Session::~Session() {
    // An older session may end after a newer one took its place; the newer one then stays active.
    if (g_session == this) g_session = nullptr;
}

Session* Session::active() {
    return g_session;
}

int Session::armedTimers() const {
    return static_cast<int>(armed_.size());
}

// Each round searches afresh, because a tick may arm or disarm timers. With a 300 ms timer just
// armed, advance(1000) ticks at 300, 600 and 900, then leaves the clock at 1000 with the next tick
// due at 1200. Intervals must be positive: at 0 the entry would stay due and the loop would not
// end.
void Session::advance(int milliseconds) {
    const QDateTime target = now_.addMSecs(milliseconds);
    for (;;) {
        auto next =
            std::min_element(armed_.begin(), armed_.end(), [](const Armed& a, const Armed& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
        if (next == armed_.end() || next->due > target) break;
        now_ = next->due;
        Timer* timer = next->timer;
        // Re-armed before it runs, so that a tick may disable or destroy its own timer.
        next->due = next->due.addMSecs(timer->interval());
        // The new number puts this timer behind others already waiting for the same moment.
        next->order = ++armOrder_;
        timer->tick();
    }
    now_ = target;
}

void Session::arm(Timer* timer, int interval) {
    // Keeps one entry per timer, so arming again restarts its count.
    disarm(timer);
    armed_.push_back({timer, now_.addMSecs(interval), ++armOrder_});
}

void Session::disarm(Timer* timer) {
    std::erase_if(armed_, [timer](const Armed& a) { return a.timer == timer; });
}

void Session::runModal(Form& form) {
    modalCaptions_.append(form.caption());
    if (modal_) modal_(form);
}

void Session::noteModalLeftOpen(Form&) {
    ++leftOpen_;
}

void Session::runMainLoop(Form& form) {
    if (mainLoop_) mainLoop_(form);
}

void Session::showStandardDialog(QDialog& dialog) {
    if (!standardDialogHandler_) return;
    dialog.show();
    standardDialogHandler_(dialog);
    dialog.hide();
}

std::optional<int> Session::takeMessageAnswer() {
    if (messageAnswers_.empty()) return std::nullopt;
    const int answer = messageAnswers_.front();
    messageAnswers_.pop_front();
    return answer;
}

std::optional<QString> Session::takeOpenFileAnswer(OpenFileRecord record) {
    if (!openAnswers_.empty()) {
        record.answer = openAnswers_.front();
        openAnswers_.pop_front();
    }
    openFiles_.push_back(record);
    return record.answer;
}

Session::PrintAnswer Session::takePrintAnswer() {
    ++printDialogs_;
    if (printAnswers_.empty()) return {};
    PrintAnswer answer = printAnswers_.front();
    printAnswers_.pop_front();
    return answer;
}

bool Session::takePreviewAnswer() {
    ++previews_;
    if (previewAnswers_.empty()) return false;
    const bool answer = previewAnswers_.front();
    previewAnswers_.pop_front();
    return answer;
}

OffscreenScreen::OffscreenScreen(QSize size)
    : file_(std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                             QStringLiteral("/cf-screen-XXXXXX"))) {
    // The platform reads its screens from a file named in the platform's own argument.
    const QByteArray json = QStringLiteral(
                                "{\"screens\": [{\"name\": \"offscreen\", \"x\": 0, \"y\": 0, "
                                "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                                "\"logicalBaseDpi\": 96, \"dpr\": 1}]}\n")
                                .arg(size.width())
                                .arg(size.height())
                                .toUtf8();
    // Flushed because the platform opens the file by name. If writing fails, the plain offscreen
    // platform is used and the size is ignored.
    const bool written = file_->open() && file_->write(json) == json.size() && file_->flush();
    qputenv("QT_QPA_PLATFORM", written
                                   ? "offscreen:configfile=" + QFile::encodeName(file_->fileName())
                                   : QByteArray("offscreen"));
}

// Defined here because the header only declares QTemporaryFile, whose destructor removes the file.
OffscreenScreen::~OffscreenScreen() = default;

}  // namespace cf::ui::testing
