// Test seams of the component layer. While a Session exists, nothing waits for a person or for
// real time: timers run on the session's clock, which moves only when the test advances it;
// a modal window runs the test's handler in place of its message loop; message dialogs, the
// open-file dialog and the print dialog take the answers that the test queued. The program
// itself never makes a Session: it has no settings through which tests could reach it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QDialog;
class QTemporaryFile;

namespace cf::ui {

class Form;
class Timer;

namespace testing {

// A message dialog or message box as it was asked for and answered.
struct MessageRecord {
    QString caption;
    QString text;
    int kind = 0;           // message dialogs: 0 warning ... 3 confirmation; boxes: -1
    uint32_t boxFlags = 0;  // message boxes: the flags they were given
    QStringList buttons;    // button captions, in order
    int result = 0;
    QRect geometry;  // where the dialog stands, its frame excluded
};

struct OpenFileRecord {
    QString title;
    QStringList nameFilters;
    std::optional<QString> answer;
};

class Session {
public:
    explicit Session(QDateTime start = QDateTime(QDate(2008, 3, 3), QTime(9, 5, 7)));
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    static Session* active();

    // The clock.
    QDateTime now() const { return now_; }
    // Moves the clock on, running every timer that falls due on the way, in time order.
    void advance(int milliseconds);
    // Timers that are armed on this clock.
    int armedTimers() const;

    // Runs in place of the message loop of each modal window, with the window shown. When it
    // returns with the window still open, the showing ends as if by the close box, without a
    // close query, and leftOpen() counts it.
    void setModalHandler(std::function<void(Form&)> handler) { modal_ = std::move(handler); }
    int leftOpen() const { return leftOpen_; }
    // The captions of the modal windows shown so far, in order.
    const QStringList& modalCaptions() const { return modalCaptions_; }
    // Runs in place of the application's message loop, with the main form shown.
    void setMainLoopHandler(std::function<void(Form&)> handler) { mainLoop_ = std::move(handler); }

    // The next message dialog or box presses the button with this result (1 OK, 2 Cancel,
    // 6 Yes, 7 No); a result that no button gives is answered as by the close box. Without a
    // queued answer a dialog is answered as by the close box.
    void answerNextMessage(int result) { messageAnswers_.push_back(result); }
    const std::vector<MessageRecord>& messages() const { return messages_; }

    // The next open-file dialog chooses this file, or is cancelled when the answer is empty.
    void answerNextOpenFile(std::optional<QString> path) { openAnswers_.push_back(path); }
    const std::vector<OpenFileRecord>& openFileDialogs() const { return openFiles_; }

    // The next print dialog is confirmed or cancelled; without an answer it is cancelled. A
    // confirmed dialog without a file prints on a printer that takes every page.
    void answerNextPrintDialog(bool confirm) { printAnswers_.push_back({confirm, {}, 1, 0, 0}); }
    // The next print dialog is confirmed with printing into this PDF file chosen, as the
    // dialog offers, with the copies and the range of pages (1-based, 0 for all) chosen; a
    // file that cannot be written makes the print fail.
    void answerNextPrintDialogToFile(const QString& pdfPath, int copies = 1, int fromPage = 0,
                                     int toPage = 0) {
        printAnswers_.push_back({true, pdfPath, copies, fromPage, toPage});
    }
    int printDialogsShown() const { return printDialogs_; }

    // The next print preview window prints (true) or goes back (false); without an answer it
    // goes back.
    void answerNextPreview(bool print) { previewAnswers_.push_back(print); }
    int previewsShown() const { return previews_; }
    // Runs with each print preview window built and shown, before its answer is taken. Without
    // a handler no preview window is built.
    void setPreviewHandler(std::function<void(QDialog&)> handler) {
        previewHandler_ = std::move(handler);
    }

    // Runs with each standard dialog (the open-file dialog, the print dialog, a message dialog
    // or box) built and shown as the user would see it, before the queued answer is taken.
    // Without a handler the open-file and print dialogs are not built.
    void setStandardDialogHandler(std::function<void(QDialog&)> handler) {
        standardDialogHandler_ = std::move(handler);
    }
    // Shows the dialog to the standard dialog handler, if there is one, and hides it again.
    void showStandardDialog(QDialog& dialog);
    bool hasStandardDialogHandler() const { return bool(standardDialogHandler_); }

    // Used by the component layer.
    void runModal(Form& form);
    void noteModalLeftOpen(Form& form);
    void runMainLoop(Form& form);
    std::optional<int> takeMessageAnswer();
    void recordMessage(MessageRecord record) { messages_.push_back(std::move(record)); }
    std::optional<QString> takeOpenFileAnswer(OpenFileRecord record);
    struct PrintAnswer {
        bool confirm = false;
        QString pdfFile;
        int copies = 1;
        int fromPage = 0;
        int toPage = 0;
    };
    PrintAnswer takePrintAnswer();
    bool takePreviewAnswer();
    const std::function<void(QDialog&)>& previewHandler() const { return previewHandler_; }
    void arm(Timer* timer, int interval);
    void disarm(Timer* timer);

private:
    struct Armed {
        Timer* timer;
        QDateTime due;
        uint64_t order;
    };

    QDateTime now_;
    std::vector<Armed> armed_;
    uint64_t armOrder_ = 0;
    std::function<void(Form&)> modal_;
    std::function<void(Form&)> mainLoop_;
    int leftOpen_ = 0;
    QStringList modalCaptions_;
    std::deque<int> messageAnswers_;
    std::vector<MessageRecord> messages_;
    std::deque<std::optional<QString>> openAnswers_;
    std::vector<OpenFileRecord> openFiles_;
    std::deque<PrintAnswer> printAnswers_;
    int printDialogs_ = 0;
    std::deque<bool> previewAnswers_;
    int previews_ = 0;
    std::function<void(QDialog&)> previewHandler_;
    std::function<void(QDialog&)> standardDialogHandler_;
};

// The offscreen platform with one screen of the given size, for the Qt application made while
// this object exists: tests and screenshots draw their windows there, whatever display the
// machine has.
class OffscreenScreen {
public:
    explicit OffscreenScreen(QSize size);
    ~OffscreenScreen();
    OffscreenScreen(const OffscreenScreen&) = delete;
    OffscreenScreen& operator=(const OffscreenScreen&) = delete;

private:
    std::unique_ptr<QTemporaryFile> file_;
};

}  // namespace testing
}  // namespace cf::ui
