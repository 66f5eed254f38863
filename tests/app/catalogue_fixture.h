// End-to-end runs of the card commands: the main window shown in a fresh folder (which makes
// the film table there), the windows that each command opens answered by steps queued in the
// order they must appear, typing and clicks sent as the platform sends them, and the files
// checked afterwards by dbfutil and by an independent reader (python3-dbfread).
#pragma once

#include <deque>
#include <functional>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "app/card_layout.h"
#include "tests/app/main_window_fixture.h"
#include "ui/edit.h"
#include "ui/image.h"
#include "ui/main_menu.h"
#include "ui/push_button.h"

namespace cf::app::test {

// How the key edit of the search dialog is left.
enum class Leave { Tab, Button, Return };

// The table as the independent reader sees it.
struct CatalogueOnDisk {
    QJsonArray records;  // one object per record: fields as text, DATOS as size and sha256
    int deleted = 0;
    QJsonObject widths;  // each field's width as the table's header gives it
};

class CatalogueTest : public MainWindowTest {
protected:
    CatalogueTest();
    ~CatalogueTest() override;

    // The main window; its print entry point records what it is given.
    class PrintRecordingPrincipal : public TPrincipal {
    public:
        void ImprimirFicha(const Value& NU, const Value& TN, const Value& To, const Value& AN,
                           const Value& NA, const Value& TE, const Value& CL, const Value& Du,
                           const Value& A1, const Value& A2, const Value& A3, const Value& A4,
                           const Value& DS, const Value& PR, const Value& GI, const Value& FO,
                           const Value& MU, const Value& DI, const QString& pictureFile,
                           const Value& notes) override;
        struct Print {
            Value number;
            Value title;
            QString pictureFile;
            std::optional<QByteArray> pictureBytes;  // none when the file could not be read
            Value notes;
        };
        std::vector<Print> prints;
    };
    PrintRecordingPrincipal* main = nullptr;

    // The next modal window must bear this caption ("*": any); the step runs in it.
    void expectWindow(const QString& caption, std::function<void(ui::Form&)> step);
    // The next modal window is the timed message of this caption: it is let run its time.
    void expectMessage(const QString& caption);
    // The search dialog of that caption: the text typed into the key edit at once, as the
    // dialog opens, then the edit left.
    void expectSearch(const QString& caption, const QString& typed, Leave leave = Leave::Button);
    // Every queued window has been shown.
    void expectAllShown();

    // A new card through the menu: its title searched, the picture file chosen, the values
    // given (row index 0 to 17 of the card, and the notes when not null) typed in, then stored.
    void addCard(const QString& picturePath, const QString& searchTitle,
                 const std::vector<std::pair<int, QString>>& rows = {},
                 const QString& notes = QString());

    // Deletes the card that the title finds, through the menu, confirming the warning.
    void removeCard(const QString& searchTitle);
    // Runs the step in the read-only window of the card that the title finds: card command
    // 3 delete, 4 consult, 5 print (menu items 2, 3 and 4); the windows that thenExpect
    // queues must follow it.
    void withFoundCard(int operation, const QString& searchTitle,
                       std::function<void(ui::Form&)> step,
                       const std::function<void()>& thenExpect = {});

    // Card windows.
    static QList<ui::Edit*> edits(ui::Form& window);
    static ui::PushButton* button(ui::Form& window, const QString& caption);
    static ui::Image* picture(ui::Form& window);
    static void click(QWidget* widget);
    // Types the text over the edit's contents (the edit is left when another control takes
    // the focus).
    static void typeOver(QWidget* edit, const QString& text);
    static void typeText(QWidget* widget, const QString& text);

    // The picture files of the test, in a folder of their own.
    QString writePicture(const QString& name, const QByteArray& bytes);

    // The folder for temporary files of this test ($TMPDIR), and what it holds.
    QStringList temporaryFiles() const;

    // dbfutil check passes with the five orders, each with a key per record; then the
    // independent reader's view.
    CatalogueOnDisk checkedCatalogue();

private:
    void nextWindow(ui::Form& window);

    std::deque<std::pair<QString, std::function<void(ui::Form&)>>> steps_;
    QTemporaryDir temporaryFolder_;
    QTemporaryDir pictures_;
    QByteArray previousTmpDir_;
};

QString latin1Field(const QJsonObject& record, const char* name);

// Pictures of a gradient, encoded as JPEG and as a bitmap.
QByteArray jpegBytes(QSize size);
QByteArray bitmapBytes(QSize size);

}  // namespace cf::app::test
