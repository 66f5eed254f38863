// Every window and dialog that the program can open, the standard dialogs included, shows no
// text that Qt wrote in English and the Spanish translation does not cover.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include "app/timed_messages.h"
#include "tests/app/catalogue_fixture.h"
#include "tests/ui/shown_texts.h"
#include "tests/ui/ui_test_support.h"
#include "ui/message_dialog.h"

namespace cf::app::test {
namespace {

using namespace Qt::StringLiterals;

class SpanishTextsTest : public CatalogueTest {
protected:
    SpanishTextsTest() {
        // Qt's widgets made before the recorder ask for their texts again.
        QCoreApplication::sendPostedEvents();
        onEveryWindow = [this](ui::Form& window) { walk(window, window.caption()); };
        session.setStandardDialogHandler([this](QDialog& dialog) { walkStandard(dialog); });
        session.setPreviewHandler([this](QDialog& preview) { walkPreview(preview); });
    }

    void walk(QWidget& window, const QString& what) {
        walked.insert(what);
        const QStringList english = recorder.english(ui::test::shownTexts(&window));
        if (!english.isEmpty()) problems.append(what + u": "_s + english.join(u", "_s));
    }

    // Opens a dialog of the dialog (its exec() returns when the walk has closed it).
    void walkOpened(const QString& what, const std::function<void()>& open) {
        bool seen = false;
        QTimer shown;
        shown.setSingleShot(true);
        QObject::connect(&shown, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            seen = true;
            walk(*modal, what);
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
        shown.start(0);
        open();
        EXPECT_TRUE(seen) << what.toStdString();
    }

    void walkStandard(QDialog& dialog) {
        const QString kind = QString::fromLatin1(dialog.metaObject()->className());
        walk(dialog, kind);
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            // A name typed that is no file: the dialog says so.
            files->selectFile(u"no existe.png"_s);
            walkOpened(u"QFileDialog: no existe"_s,
                       [files] { static_cast<QDialog*>(files)->accept(); });
        }
        if (qobject_cast<QPrintDialog*>(&dialog)) {
            for (QPushButton* button : dialog.findChildren<QPushButton*>(u"properties"_s))
                if (button->isEnabled())
                    walkOpened(u"QPrintDialog: propiedades"_s, [button] { button->click(); });
        }
    }

    void walkPreview(QDialog& preview) { walk(preview, u"QPrintPreviewDialog"_s); }

    ui::test::TranslationRecorder recorder;
    QStringList problems;
    QSet<QString> walked;
};

TEST_F(SpanishTextsTest, EveryWindowAndDialogShowsOnlySpanish) {
    walk(*main, main->caption());

    // The close confirmation, refused.
    session.answerNextMessage(ui::kResultCancel);
    main->close();
    ASSERT_TRUE(main->isVisible());

    // A new card: a file that is no picture, then a PNG poster; then the same title again.
    const QByteArray png = encodedPicture(ui::test::quadrants({60, 80}), "PNG");
    session.answerNextOpenFile(writePicture(u"Notas.txt"_s, "texto"));
    session.answerNextOpenFile(writePicture(u"Casablanca.png"_s, png));
    expectSearch(u"ALTA DE FICHAS NUEVAS"_s, u"Casablanca"_s);
    expectMessage(u"IMAGEN NO VÁLIDA"_s);
    expectWindow(u"ALTA DE UNA FICHA NUEVA"_s,
                 [](ui::Form& window) { click(button(window, u"Archivar Esta Ficha"_s)); });
    expectMessage(u"LA FICHA HA SIDO ARCHIVADA"_s);
    main->menu()->items().at(0)->action->trigger();
    expectAllShown();
    expectSearch(u"ALTA DE FICHAS NUEVAS"_s, u"Casablanca"_s);
    expectMessage(u"INFORMACIÓN DE LA FICHA"_s);
    main->menu()->items().at(0)->action->trigger();
    expectAllShown();

    // Correction, consultation, a card not found, printing (the preview, then the print
    // dialog) and deletion, refused.
    expectSearch(u"CORREGIR FICHAS ARCHIVADAS"_s, u"Casa"_s);
    expectWindow(u"CORREGIR UNA FICHA ARCHIVADA"_s,
                 [](ui::Form& window) { click(button(window, u"Cancelar Esta Ficha"_s)); });
    main->menu()->items().at(1)->action->trigger();
    expectAllShown();
    withFoundCard(4, u"Casa"_s, [](ui::Form& window) { click(button(window, u"Conforme"_s)); });
    expectSearch(u"CONSULTAR FICHAS"_s, u"Nada"_s);
    expectMessage(u"INFORMACIÓN DE BUSCAR FICHA"_s);
    main->menu()->items().at(3)->action->trigger();
    expectAllShown();
    session.answerNextPreview(true);
    withFoundCard(5, u"Casa"_s,
                  [](ui::Form& window) { click(button(window, u"Imprimir Esta Ficha"_s)); });
    withFoundCard(
        3, u"Casa"_s, [](ui::Form& window) { click(button(window, u"Borrar Esta Ficha"_s)); },
        [this] {
            expectWindow(u"AVISO MUY GRAVE"_s,
                         [](ui::Form& warning) { click(button(warning, u"Borrar NO"_s)); });
        });

    // The list windows, filled and printed.
    expectWindow(u"OPCIONES PARA VER EL LISTADO"_s, [](ui::Form& window) {
        click(button(window, u"Listado por Alfabeto"_s));
        click(button(window, u"Salir del listado"_s));
    });
    main->menu()->items().at(5)->action->trigger();
    expectAllShown();
    session.answerNextPreview(true);
    expectWindow(u"OPCIONES PARA IMPRIMIR EL LISTADO"_s, [](ui::Form& window) {
        click(button(window, u"Imprimir por Temas"_s));
        click(button(window, u"Salir de Imprimir"_s));
    });
    main->menu()->items().at(6)->action->trigger();
    expectAllShown();

    // The about window, every timed message and the error channel's box.
    expectWindow(u"COPRYNG DEL PROGRAMA"_s, [](ui::Form& window) { window.close(); });
    main->menu()->items().at(8)->action->trigger();
    expectAllShown();
    for (const int message : {1, 2, 3, 4, 5, kMessageInUse, kMessageNotTheCard,
                              kMessagePictureUnusable, kMessagePictureNotShown}) {
        expectWindow(u"*"_s, [this](ui::Form&) { session.advance(3000); });
        main->MensageAuto(514, 170, message, ui::kYellow);
    }
    expectAllShown();
    ui::messageBox(u"Error de apertura del fichero Peliculas.dbf"_s, u"Error"_s, ui::kBoxIconStop);

    EXPECT_EQ(problems.join(u"\n"_s), QString());
    for (const char16_t* shown :
         {u"QFileDialog", u"QFileDialog: no existe", u"QPrintDialog", u"QPrintDialog: propiedades",
          u"QPrintPreviewDialog", u"QMessageBox", u"ALTA DE UNA FICHA NUEVA", u"IMPRIMIR FICHAS.",
          u"OPCIONES PARA IMPRIMIR EL LISTADO", u"COPRYNG DEL PROGRAMA", u"IMAGEN NO VÁLIDA"})
        EXPECT_TRUE(walked.contains(QString::fromUtf16(shown)))
            << QString::fromUtf16(shown).toStdString();
    // The standard dialogs' own texts were read, in Spanish.
    for (const char* context : {"QFileDialog", "QPrintDialog", "QPrintPreviewDialog",
                                "QPageSetupWidget", "QPlatformTheme"})
        EXPECT_GT(recorder.answeredIn(context), 0) << context;
}

}  // namespace
}  // namespace cf::app::test
