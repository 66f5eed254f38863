// Writes PNG pictures of the catalogue's windows for people to look at: the main window, each
// timed message window, the close confirmation, the about window, the five search dialogs,
// the card window in its five modes (over a stored card with a picture and values), the
// file dialog, the deletion warning, the list window filled in each order, the card window
// with a PNG poster and with a camera's picture of 36 megapixels, and the print preview of a
// card and the print dialog. The
// windows are drawn offscreen, with the caption above each picture as a title bar would show
// it.
//
//   cinefolio-screenshots <output folder>
#include <cstdio>

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QTest>

#include "app/card_store.h"
#include "app/principal.h"
#include "app/review/review_run.h"
#include "app/review/sample_catalogue.h"
#include "app/timed_messages.h"
#include "ui/application.h"
#include "ui/edit.h"
#include "ui/message_dialog.h"
#include "ui/push_button.h"
#include "ui/testing.h"
#include "ui/tool_bar.h"
#include "ui/win1252.h"

namespace {

using namespace Qt::StringLiterals;

constexpr int kTitleHeight = 26;

// The window's picture under a title bar with its caption.
QImage withTitleBar(QWidget* window, const QString& caption) {
    const QImage content = window->grab().toImage();
    QImage framed(content.width() + 2, content.height() + kTitleHeight + 1, QImage::Format_RGB32);
    framed.fill(QColor(40, 40, 40));
    QPainter p(&framed);
    p.fillRect(1, 1, framed.width() - 2, kTitleHeight - 1, QColor(0, 84, 166));
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(8, 1, framed.width() - 40, kTitleHeight - 1), Qt::AlignVCenter | Qt::AlignLeft,
               caption);
    p.drawText(QRect(framed.width() - 26, 1, 20, kTitleHeight - 1), Qt::AlignCenter, u"✕"_s);
    p.drawImage(1, kTitleHeight, content);
    return framed;
}

bool save(const QImage& image, const QString& path) {
    return cf::app::ReviewRun::reportWritten(path, image.save(path, "PNG"));
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A picture's bytes encoded anew in the format, at the size given (its own when none).
QByteArray encoded(const QByteArray& picture, const char* format, QSize size = {}) {
    QImage image = QImage::fromData(picture);
    if (size.isValid()) image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The card that the card windows show.
cf::app::Card storedCard(const QByteArray& poster) {
    static const char* const kValues[cf::app::kCardValues] = {
        nullptr,           "Casablanca",     "Casablanca",        "1942",
        "Estados Unidos",  "Drama",          "Blanco y Negro",    "102",
        "Humphrey Bogart", "Ingrid Bergman", "Paul Henreid",      "Claude Rains",
        "Warner Bros.",    "Hal B. Wallis",  "Julius J. Epstein", "Arthur Edeson",
        "Max Steiner",     "Michael Curtiz"};
    cf::app::Card card;
    card.values[0] = cf::Value::integer(1, 10);
    for (size_t i = 1; i < cf::app::kCardValues; ++i)
        card.values[i] = cf::Value::string(kValues[i]);
    card.picture = poster.toStdString();
    card.pictureName = "Casablanca.jpg";
    card.notes =
        "Casablanca, 1941. Rick Blaine regenta un cafe en la ciudad marroqui,\r\n"
        "refugio de quienes huyen de la guerra hacia America.";
    return card;
}

struct MessageShot {
    int width, height, message;
    cf::ui::ColourRef colour;
    // In place of the message's own text, and the picture's name after the number, when given.
    QString text = {};
    QString suffix = {};
};

}  // namespace

int main(int argc, char** argv) {
    // The table engine as the program starts it: the first show makes the film table.
    cf::app::ReviewRun run(argc, argv);
    if (run.failure()) return run.failure();
    const QString out = run.out();
    bool ok = true;
    {
        cf::ui::Application app;
        app.setTitle(u"Cinefolio"_s);
        app.initialize();
        cf::ui::testing::Session session(QDateTime(QDate(2008, 3, 3), QTime(9, 5, 6)));
        auto* main = app.createForm<cf::app::TPrincipal>();
        main->show();
        if (!QTest::qWaitForWindowExposed(main)) return 1;
        session.advance(1000);
        // The pointer on the first tool button: its hint in the status bar.
        cf::ui::ToolButton* first = main->BarraMenu->buttons().at(1);
        QTest::mouseMove(main->client(), QPoint(500, 400));
        QTest::mouseMove(first, first->rect().center());
        ok = save(withTitleBar(main, main->caption()), out + u"/principal.png"_s) && ok;

        const MessageShot messages[] = {
            {514, 200, 1, cf::ui::kRed},
            {514, 170, 2, cf::ui::kYellow},
            {514, 170, 3, cf::ui::kGreen},
            // A new card that got another number than its
            // window showed.
            {514, 170, 3, cf::ui::kGreen, cf::app::storedUnderNumberText(2), u"-codigo"_s},
            {514, 170, 4, cf::ui::kYellow},
            {529, 170, 5, cf::ui::kRed},
            // The warnings of the card commands.
            {514, 170, cf::app::kMessageInUse, cf::ui::kRed},
            {514, 170, cf::app::kMessageNotTheCard, cf::ui::kYellow},
            {514, 170, cf::app::kMessageNoTitle, cf::ui::kYellow},
            // A chosen file that gives no picture, a stored
            // picture that cannot be shown.
            {514, 170, cf::app::kMessagePictureUnusable, cf::ui::kYellow},
            {514, 170, cf::app::kMessagePictureNotShown, cf::ui::kYellow},
            // What the catalogue's files came to: a bag rebuilt or
            // one that cannot be, a damaged table or memo file, a
            // read-only catalogue, a folder that can only be read.
            {cf::app::kLongMessageWidth, cf::app::kLongMessageHeight, cf::app::kMessageBagRebuilt,
             cf::ui::kGreen},
            {cf::app::kLongMessageWidth, cf::app::kLongMessageHeight,
             cf::app::kMessageBagNotRebuilt, cf::ui::kRed},
            {cf::app::kLongMessageWidth, cf::app::kLongMessageHeight, cf::app::kMessageTableDamaged,
             cf::ui::kRed},
            {cf::app::kLongMessageWidth, cf::app::kLongMessageHeight, cf::app::kMessageMemoDamaged,
             cf::ui::kRed},
            {cf::app::kLongMessageWidth, cf::app::kShortMessageHeight, cf::app::kMessageReadOnly,
             cf::ui::kRed},
            {cf::app::kLongMessageWidth, cf::app::kShortMessageHeight,
             cf::app::kMessageCannotCreate, cf::ui::kRed}};
        for (const MessageShot& shot : messages) {
            session.setModalHandler([&](cf::ui::Form& window) {
                ok = save(withTitleBar(&window, window.caption()),
                          out + u"/mensaje-%1%2.png"_s.arg(shot.message).arg(shot.suffix)) &&
                     ok;
                session.advance(3000);
            });
            main->MensageAuto(shot.width, shot.height, shot.message, shot.colour, shot.text);
        }

        session.setModalHandler([&](cf::ui::Form& window) {
            ok = save(withTitleBar(&window, window.caption()), out + u"/acerca.png"_s) && ok;
            window.close();
        });
        main->Copryng();

        auto box =
            cf::ui::buildMessageDialog(u"Esto finaliza la ejecución y cierra el programa."_s,
                                       cf::ui::kMessageConfirmation, cf::ui::kButtonsOkCancel);
        box->show();
        ok = save(withTitleBar(box.get(), box->windowTitle()), out + u"/confirmacion.png"_s) && ok;
        box->hide();

        // The catalogue holds one card with a poster; the windows are shot and closed by
        // their frame, which starts nothing.
        const QByteArray poster = cf::app::samplePoster(u"Casablanca"_s);
        ok = cf::app::appendCard(storedCard(poster)) == cf::app::CardOutcome::Done && ok;
        auto shootAs = [&](const QString& name) {
            session.setModalHandler([&, name](cf::ui::Form& window) {
                ok = QTest::qWaitForWindowExposed(&window) && ok;
                ok = save(withTitleBar(&window, window.caption()), out + u"/"_s + name) && ok;
                window.close();
            });
        };
        for (int operation = 1; operation <= 5; ++operation) {
            shootAs(u"busqueda-%1.png"_s.arg(operation));
            main->BuscarFicha(operation, operation == 1 ? 1 : 2);
        }

        QFile posterFile(QDir(run.workFolder()).filePath(u"Ciudadano Kane.jpg"_s));
        ok = posterFile.open(QIODevice::WriteOnly) && posterFile.write(poster) && ok;
        posterFile.close();
        // Posters as people have them today, beside it in the folder: a PNG and a camera's
        // picture of 36 megapixels.
        const QByteArray pngPoster = encoded(cf::app::samplePoster(u"Metrópolis"_s), "PNG");
        const QByteArray cameraPicture =
            encoded(cf::app::samplePoster(u"Amanecer"_s), "JPEG", QSize(6000, 6000));
        ok = writeFile(QDir(run.workFolder()).filePath(u"Metrópolis.png"_s), pngPoster) && ok;
        ok = writeFile(QDir(run.workFolder()).filePath(u"Amanecer 6000x6000.jpg"_s),
                       cameraPicture) &&
             ok;
        // The standard dialogs as the program shows them, in Spanish.
        session.setStandardDialogHandler([&](QDialog& dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
                auto* model = files->findChild<QFileSystemModel*>();
                const QString folder = files->directory().absolutePath();
                ok = model &&
                     QTest::qWaitFor([&] { return model->rowCount(model->index(folder)) >= 3; },
                                     10000) &&
                     ok;
                QCoreApplication::processEvents();
                ok = save(withTitleBar(files, files->windowTitle()),
                          out + u"/dialogo-abrir.png"_s) &&
                     ok;
            } else if (qobject_cast<QPrintDialog*>(&dialog)) {
                ok = save(withTitleBar(&dialog, dialog.windowTitle()),
                          out + u"/dialogo-imprimir.png"_s) &&
                     ok;
            }
        });
        session.answerNextOpenFile(posterFile.fileName());
        session.setModalHandler([&](cf::ui::Form& window) {
            // A new card as the user fills it in.
            const auto edits =
                window.client()->findChildren<cf::ui::Edit*>(Qt::FindDirectChildrenOnly);
            const char16_t* const typed[] = {u"Citizen Kane", u"1941", u"119"};
            for (int i = 0; i < 3; ++i)
                edits.at(i + 2)->setText(QString::fromUtf16(typed[i]));
            ok = save(withTitleBar(&window, window.caption()), out + u"/ficha-1.png"_s) && ok;
            window.close();
        });
        main->FichaRecNue(cf::Value(), u"Ciudadano Kane"_s, 1);
        shootAs(u"ficha-2.png"_s);
        main->FichaRecNue(cf::Value(), u"Casablanca"_s, 2);
        for (int kind = 2; kind <= 4; ++kind) {
            shootAs(u"ficha-%1.png"_s.arg(kind + 1));
            main->ConBoImpri(u"Casablanca"_s, kind);
        }
        // The deletion is confirmed, so that the list below holds each number once.
        session.setModalHandler([&](cf::ui::Form& window) {
            if (window.caption() != u"AVISO MUY GRAVE"_s) {
                session.advance(3000);
                return;
            }
            ok = QTest::qWaitForWindowExposed(&window) && ok;
            ok = save(withTitleBar(&window, window.caption()), out + u"/borrar.png"_s) && ok;
            for (cf::ui::PushButton* b : window.client()->findChildren<cf::ui::PushButton*>())
                if (b->caption() == u"Borrar SI"_s) b->click();
        });
        main->BorrarFichas(u"Casablanca"_s);

        // The list window over a catalogue of 40 cards, filled in each of its orders.
        if (!cf::app::fillSampleCatalogue(*main, 40)) return 1;
        session.setModalHandler([&](cf::ui::Form& window) {
            const struct {
                QString button, file;
            } lists[] = {{u"Listado por Codigo"_s, u"/lista-codigo.png"_s},
                         {u"Listado por Alfabeto"_s, u"/lista-alfabeto.png"_s},
                         {u"Listado por Temas"_s, u"/lista-temas.png"_s}};
            const auto buttons = window.client()->findChildren<cf::ui::PushButton*>();
            for (const auto& list : lists) {
                for (cf::ui::PushButton* b : buttons)
                    if (b->caption() == list.button) b->click();
                ok = save(withTitleBar(&window, window.caption()), out + list.file) && ok;
            }
            window.close();
        });
        main->ListaImprimir(1);

        // The card window with the PNG poster and with the camera's picture.
        const struct {
            int number;
            const char16_t* title;
            const char16_t* file;
            const QByteArray& bytes;
            const char16_t* shot;
        } posters[] = {{41, u"Metrópolis", u"Metrópolis.png", pngPoster, u"ficha-png.png"},
                       {42, u"Amanecer", u"Amanecer 6000x6000.jpg", cameraPicture,
                        u"ficha-36-megapixeles.png"}};
        for (const auto& shown : posters) {
            cf::app::Card card = storedCard(shown.bytes);
            card.values[0] = cf::Value::integer(shown.number, 10);
            card.values[1] =
                cf::Value::string(cf::ui::toWindows1252(QString::fromUtf16(shown.title)));
            card.values[2] = card.values[1];
            card.pictureName = cf::ui::toWindows1252(QString::fromUtf16(shown.file));
            ok = cf::app::appendCard(card) == cf::app::CardOutcome::Done && ok;
            shootAs(QString::fromUtf16(shown.shot));
            main->ConBoImpri(QString::fromUtf16(shown.title), 3);
        }

        // The print preview of a card, then the print dialog; the pictures are taken, the
        // preview prints and the dialog is cancelled.
        session.setPreviewHandler([&](QDialog& preview) {
            for (QPrintPreviewWidget* pages : preview.findChildren<QPrintPreviewWidget*>())
                pages->updatePreview();
            QCoreApplication::processEvents();
            ok =
                save(withTitleBar(&preview, preview.windowTitle()), out + u"/vista-previa.png"_s) &&
                ok;
        });
        session.answerNextPreview(true);
        ok = cf::app::printSampleCard(*main, run.workFolder()) && ok;
    }
    return ok ? 0 : 1;
}
