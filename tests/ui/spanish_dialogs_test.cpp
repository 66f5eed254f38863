// Qt's own texts in Spanish: the standard dialogs that the component layer shows, under a
// Spanish locale whatever the system's, and window captions exactly as the program sets them.
#include "ui/translations.h"

#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QWindow>

#include "tests/ui/shown_texts.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/message_dialog.h"
#include "ui/open_dialog.h"
#include "ui/printer.h"
#include "ui/testing.h"

namespace cf::ui {
namespace {

using test::TranslationRecorder;

QString joined(const QStringList& texts) {
    return texts.join(QStringLiteral("\n"));
}

// A folder that shows the file dialog's kinds of entries: a picture, a folder and a link.
QString folderOfEntries(const QTemporaryDir& dir) {
    QImage(4, 4, QImage::Format_RGB32).save(dir.filePath(QStringLiteral("cartel.png")), "PNG");
    QDir(dir.path()).mkdir(QStringLiteral("carteles"));
    QFile::link(dir.filePath(QStringLiteral("cartel.png")),
                dir.filePath(QStringLiteral("enlace.png")));
    return dir.path();
}

// Each standard dialog, built as the component layer shows it, with the Qt context whose texts
// it shows.
struct DialogCase {
    const char* name;
    const char* context;
    std::function<std::unique_ptr<QDialog>(QPrinter&, const QString& folder)> build;
};

const DialogCase kDialogs[] = {
    {"openFile", "QFileDialog",
     [](QPrinter&, const QString& folder) -> std::unique_ptr<QDialog> {
         auto dialog = buildOpenDialog(nullptr, QStringLiteral("BUSCAR EL CARTEL DE LA PELICULA"),
                                       QStringLiteral("Imágenes|*.png;*.jpg"));
         dialog->setDirectory(folder);
         // The detailed view also shows the columns and each entry's kind.
         dialog->setViewMode(QFileDialog::Detail);
         return dialog;
     }},
    {"print", "QPrintDialog",
     [](QPrinter& printer, const QString&) -> std::unique_ptr<QDialog> {
         return buildPrintDialog(printer);
     }},
};

class SpanishDialogTest : public ::testing::TestWithParam<DialogCase> {
protected:
    // The dialog shown, with the entries of a file dialog's folder read.
    std::unique_ptr<QDialog> shown() {
        auto dialog = GetParam().build(printer, folderOfEntries(folder));
        dialog->show();
        if (auto* files = qobject_cast<QFileDialog*>(dialog.get())) {
            auto* model = files->findChild<QFileSystemModel*>();
            if (!model) {
                ADD_FAILURE() << "no file list";
                return dialog;
            }
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return model->rowCount(model->index(folder.path())) == 3; }, 10000));
        }
        return dialog;
    }
    QTemporaryDir folder;
    QPrinter printer;
};

TEST_P(SpanishDialogTest, ShowsNoTextThatTheSpanishTranslationDoesNotCover) {
    Application app;
    app.initialize();
    ASSERT_NE(spanishTranslator(), nullptr);
    ASSERT_TRUE(spanishTranslator()->loaded()) << SpanishTranslator::catalogueFile().toStdString();
    TranslationRecorder recorder;
    const auto dialog = shown();
    const QStringList texts = test::shownTexts(dialog.get());
    EXPECT_EQ(joined(recorder.english(texts)), QString());
    // The walk read the dialog's own texts, in Spanish.
    EXPECT_GE(recorder.answeredIn(GetParam().context), 5) << joined(texts).toStdString();
}

TEST_P(SpanishDialogTest, WithoutTheTranslationItsEnglishIsFound) {
    // No application start-up: Qt's texts stay as Qt wrote them.
    TranslationRecorder recorder;
    const auto dialog = shown();
    EXPECT_GE(recorder.english(test::shownTexts(dialog.get())).size(), 10);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SpanishDialogTest, ::testing::ValuesIn(kDialogs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpanishTest, TheFileListWritesSizesAndDatesInSpanish) {
    Application app;
    app.initialize();
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("cartel.png"));
    {
        // A size with a fraction of a kibibyte, which shows the decimal separator.
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1536, '\0'));
    }
    const auto dialog = buildOpenDialog(nullptr, QStringLiteral("BUSCAR"), QStringLiteral("|*"));
    dialog->setDirectory(folder.path());
    dialog->setViewMode(QFileDialog::Detail);
    dialog->show();
    auto* view = dialog->findChild<QTreeView*>();
    ASSERT_NE(view, nullptr);
    QModelIndex entry;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QModelIndexList found =
                view->model()->match(view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole,
                                     QStringLiteral("cartel.png"));
            entry = found.value(0);
            return entry.isValid();
        },
        10000));
    ASSERT_TRUE(entry.isValid());
    const QFileInfo info(picture);
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    const QString date = entry.siblingAtColumn(3).data().toString();
    EXPECT_EQ(date, spanish.toString(info.lastModified(), QLocale::ShortFormat));
    EXPECT_NE(date, QLocale::c().toString(info.lastModified(), QLocale::ShortFormat));
    EXPECT_EQ(entry.siblingAtColumn(1).data().toString(), spanish.formattedDataSize(info.size()));
    EXPECT_TRUE(entry.siblingAtColumn(1).data().toString().contains(u','))
        << entry.siblingAtColumn(1).data().toString().toStdString();
}

// Qt sizes the file list's columns for English texts: the Spanish sizes, kinds, dates and
// headings must show whole, side by side, without scrolling sideways.
TEST(SpanishTest, TheFileListShowsEveryHeadingAndCellWhole) {
    Application app;
    app.initialize();
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("cartel.jpg"));
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(754319, '\0'));
    }
    QDir(folder.path()).mkdir(QStringLiteral("carteles"));
    const auto dialog = buildOpenDialog(nullptr, QStringLiteral("BUSCAR"), QStringLiteral("|*"));
    dialog->setDirectory(folder.path());
    dialog->setViewMode(QFileDialog::Detail);
    dialog->show();
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    const QAbstractItemModel* model = view->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) == 2; }, 10000));
    QCoreApplication::processEvents();
    const QHeaderView* header = view->header();
    const QFontMetrics heading(header->font());
    const QFontMetrics cell(view->font());
    int total = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) continue;
        total += header->sectionSize(column);
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        EXPECT_LT(heading.horizontalAdvance(title), header->sectionSize(column))
            << title.toStdString();
        for (int row = 0; row < 2; ++row) {
            const QString shown = model->index(row, column, view->rootIndex()).data().toString();
            // A cell holds its text beside its margins, and the name its icon too.
            const int needed =
                cell.horizontalAdvance(shown) + (column == 0 ? view->iconSize().width() : 0);
            EXPECT_LT(needed, header->sectionSize(column)) << shown.toStdString();
        }
    }
    EXPECT_LE(total, view->viewport()->width());
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
}

TEST(SpanishTest, TheMenusThatControlsOpenOnARightClickAreReadAndSpanish) {
    Application app;
    app.initialize();
    TranslationRecorder recorder;
    QWidget window;
    auto* bar = new QScrollBar(Qt::Vertical, &window);
    bar->setGeometry(0, 0, 20, 200);
    auto* spin = new QSpinBox(&window);
    spin->setGeometry(40, 0, 80, 30);
    window.show();
    const QStringList texts = test::shownTexts(&window);
    EXPECT_EQ(joined(recorder.english(texts)), QString());
    EXPECT_GE(recorder.answeredIn("QScrollBar"), 5);
    EXPECT_GE(recorder.answeredIn("QAbstractSpinBox"), 2);
    EXPECT_TRUE(texts.contains(QStringLiteral("Desplazar hasta aquí")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Aumentar")));
}

TEST(SpanishTest, TheLocaleIsSpanishWhateverTheSystemsIs) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Application app;
    app.initialize();
    EXPECT_EQ(QLocale().language(), QLocale::Spanish);
    QLineEdit made;
    EXPECT_EQ(made.locale().language(), QLocale::Spanish);
    EXPECT_EQ(QLocale().monthName(3), QStringLiteral("marzo"));
    // Qt's own words: the standard buttons of a message box.
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Cancelar"));
}

TEST(SpanishTest, ACaptionIsExactlyItsTextAndThePlatformAppendsNoName) {
    // The platform appends the application's display name, when one is set, to every caption.
    Application app;
    app.setTitle(QStringLiteral("Cinefolio"));
    app.initialize();
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Cinefolio"));
    // None is set: the display name is the application's name, whatever that is.
    QCoreApplication::setApplicationName(QStringLiteral("otro-nombre"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("otro-nombre"));
    QCoreApplication::setApplicationName(QStringLiteral("Cinefolio"));
    Form form;
    form.setCaption(QStringLiteral("CONSULTAR FICHAS."));
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("CONSULTAR FICHAS."));
    EXPECT_EQ(form.windowHandle()->title(), QStringLiteral("CONSULTAR FICHAS."));
}

TEST(SpanishTest, MessageBoxesAndTheStandardDialogsAreShownToTheSessionsHandler) {
    Application app;
    app.initialize();
    testing::Session session;
    QStringList shown;
    session.setStandardDialogHandler([&](QDialog& dialog) {
        EXPECT_TRUE(dialog.isVisible());
        shown.append(QString::fromLatin1(dialog.metaObject()->className()));
    });
    session.answerNextOpenFile(QStringLiteral("/tmp/cartel.png"));
    OpenDialog open(nullptr);
    EXPECT_TRUE(open.execute());
    messageDialog(QStringLiteral("¿Seguro?"), kMessageConfirmation, kButtonsOkCancel, 0);
    Printer& p = printer();
    p.beginDoc();
    p.newPage();
    p.line(10, 10, 20, 20);
    p.endDoc();
    EXPECT_EQ(p.print(), PrintOutcome::Cancelled);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("QFileDialog"), QStringLiteral("QMessageBox"),
                                  QStringLiteral("QPrintDialog")}));
}

}  // namespace
}  // namespace cf::ui
