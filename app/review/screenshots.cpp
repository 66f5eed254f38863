// Writes PNG pictures of the catalogue's windows for people to look at: the main window, each
// timed message window, the close confirmation, the about window, the five search dialogs,
// the card window in its five modes (over a stored card with a picture and values), the
// deletion warning, the list window filled in each order and the print preview of a card. The
// windows are drawn offscreen, with the caption above each picture as a title bar would show
// it.
//
//   cinefolio-screenshots <output folder>
#include <cstdio>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPainter>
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

        const MessageShot messages[] = {{514, 200, 1, cf::ui::kRed},
                                        {514, 170, 2, cf::ui::kYellow},
                                        {514, 170, 3, cf::ui::kGreen},
                                        {514, 170, 4, cf::ui::kYellow},
                                        {529, 170, 5, cf::ui::kRed},
                                        // The warnings of the card commands.
                                        {514, 170, cf::app::kMessageInUse, cf::ui::kRed},
                                        {514, 170, cf::app::kMessageNotTheCard, cf::ui::kYellow},
                                        {514, 170, cf::app::kMessageNoTitle, cf::ui::kYellow}};
        for (const MessageShot& shot : messages) {
            session.setModalHandler([&](cf::ui::Form& window) {
                ok = save(withTitleBar(&window, window.caption()),
                          out + u"/mensaje-%1.png"_s.arg(shot.message)) &&
                     ok;
                session.advance(3000);
            });
            main->MensageAuto(shot.width, shot.height, shot.message, shot.colour);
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
        shootAs(u"borrar.png"_s);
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

        // The print preview of a card; the picture is taken and the preview left.
        session.setPreviewHandler([&](QDialog& preview) {
            for (QPrintPreviewWidget* pages : preview.findChildren<QPrintPreviewWidget*>())
                pages->updatePreview();
            QCoreApplication::processEvents();
            ok =
                save(withTitleBar(&preview, preview.windowTitle()), out + u"/vista-previa.png"_s) &&
                ok;
        });
        ok = cf::app::printSampleCard(*main, run.workFolder()) && ok;
    }
    return ok ? 0 : 1;
}
