/*
 * Drives the card commands with real key and mouse events and answers the modal windows they open.
 * A test first queues steps, then triggers a menu action; the session hands each modal window to
 * one handler, which takes the step at the front of the queue, checks the caption and runs it. The
 * queue is the shared state, so steps must be queued before the trigger and in the order of the
 * windows, and a final check reports and drops those left over. The result on disk is then read by
 * two external processes whose answers are compared with each other.
 */
#include "tests/app/catalogue_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QProcess>

#include "ui/memo.h"
#include "ui/testing.h"

namespace cf::app::test {

using namespace Qt::StringLiterals;

// The order matters: TMPDIR is redirected and the modal handler installed before the main window
// is shown, since start-up itself can open modal windows. No step is queued yet, so a window at
// this point is a failure.
CatalogueTest::CatalogueTest() {
    previousTmpDir_ = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporaryFolder_.path()));
    session.setModalHandler([this](ui::Form& window) { nextWindow(window); });
    main = showMain<PrintRecordingPrincipal>();
}

void CatalogueTest::PrintRecordingPrincipal::ImprimirFicha(
    const Value& NU, const Value& TN, const Value& To, const Value& AN, const Value& NA,
    const Value& TE, const Value& CL, const Value& Du, const Value& A1, const Value& A2,
    const Value& A3, const Value& A4, const Value& DS, const Value& PR, const Value& GI,
    const Value& FO, const Value& MU, const Value& DI, const QString& pictureFile,
    const Value& notes) {
    // The picture bytes stay nullopt when the path is empty or the file cannot be opened. They are
    // read during the call, so a test can compare them even if the file is gone later.
    Print print{NU, TN, pictureFile, std::nullopt, notes};
    QFile file(pictureFile);
    if (!pictureFile.isEmpty() && file.open(QIODevice::ReadOnly))
        print.pictureBytes = file.readAll();
    prints.push_back(print);
    TPrincipal::ImprimirFicha(NU, TN, To, AN, NA, TE, CL, Du, A1, A2, A3, A4, DS, PR, GI, FO, MU,
                              DI, pictureFile, notes);
}

CatalogueTest::~CatalogueTest() {
    // A null array means that TMPDIR was not set at all, which differs from set but empty; it is
    // then removed again rather than left defined.
    if (previousTmpDir_.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", previousTmpDir_);
}

void CatalogueTest::nextWindow(ui::Form& window) {
    // A window that never becomes active is recorded as a failure, but its step still runs.
    if (!QTest::qWaitForWindowActive(&window)) ADD_FAILURE() << "window never active";
    if (steps_.empty()) {
        ADD_FAILURE() << "unexpected window " << window.caption().toStdString();
        return;
    }
    // The step leaves the queue before it runs, so a step may itself queue or open further
    // windows: a nested call of this handler finds the next entry, not the current one.
    auto [caption, step] = std::move(steps_.front());
    steps_.pop_front();
    // "*" takes any window.
    if (caption != u"*"_s && window.caption() != caption) {
        // The step of a wrong window is used up without being run, so the next window is compared
        // with the step after it.
        ADD_FAILURE() << "window " << window.caption().toStdString() << " where "
                      << caption.toStdString() << " was expected";
        return;
    }
    step(window);
}

void CatalogueTest::expectWindow(const QString& caption, std::function<void(ui::Form&)> step) {
    steps_.emplace_back(caption, std::move(step));
}

void CatalogueTest::expectMessage(const QString& caption) {
    // The caption is captured by copy because the step runs after this method has returned.
    expectWindow(caption, [this, caption](ui::Form& window) {
        session.advance(3000);
        EXPECT_FALSE(window.isVisible()) << caption.toStdString();
    });
}

void CatalogueTest::expectSearch(const QString& caption, const QString& typed, Leave leave) {
    expectWindow(caption, [=](ui::Form& dialog) {
        const QList<ui::Edit*> keys = edits(dialog);
        // A failed ASSERT returns from this step only; the dialog is then left open and the rest
        // of the test goes on.
        ASSERT_EQ(keys.size(), 1);
        ui::Edit* key = keys[0];
        // No click is made first: the key edit must already have the focus when the dialog opens.
        ASSERT_TRUE(key->hasFocus());
        typeText(key, typed);
        switch (leave) {
            case Leave::Tab:
                QTest::keyClick(key, Qt::Key_Tab);
                break;
            case Leave::Button:
                click(dialog.client()->findChild<ui::PushButton*>());
                break;
            case Leave::Return:
                QTest::keyClick(key, Qt::Key_Return);
                break;
        }
        EXPECT_FALSE(dialog.isVisible());
    });
}

void CatalogueTest::expectAllShown() {
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " windows not shown, first "
                                << (steps_.empty() ? "" : steps_.front().first.toStdString());
    // Leftovers are dropped so that they cannot be matched with the windows of a later command.
    steps_.clear();
}

void CatalogueTest::addCard(const QString& picturePath, const QString& searchTitle,
                            const std::vector<std::pair<int, QString>>& rows,
                            const QString& notes) {
    // The answer to the file dialog and the three windows are all set up before the menu action is
    // triggered, because the action meets them while it runs.
    session.answerNextOpenFile(picturePath);
    expectSearch(u"ALTA DE FICHAS NUEVAS"_s, searchTitle);
    expectWindow(u"ALTA DE UNA FICHA NUEVA"_s, [=](ui::Form& window) {
        const QList<ui::Edit*> fields = edits(window);
        for (const auto& [row, text] : rows)
            typeOver(fields.at(row), text);
        // Null notes leave the memo untouched.
        if (!notes.isNull()) typeOver(window.client()->findChild<ui::Memo*>(), notes);
        click(button(window, u"Archivar Esta Ficha"_s));
        EXPECT_FALSE(window.isVisible());
    });
    expectMessage(u"LA FICHA HA SIDO ARCHIVADA"_s);
    main->menu()->items().at(0)->action->trigger();
    expectAllShown();
}

void CatalogueTest::removeCard(const QString& searchTitle) {
    withFoundCard(
        3, searchTitle,
        [this](ui::Form& window) {
            click(button(window, u"Borrar Esta Ficha"_s));
            EXPECT_FALSE(window.isVisible());
        },
        [this] {
            expectWindow(u"AVISO MUY GRAVE"_s,
                         [this](ui::Form& warning) { click(button(warning, u"Borrar SI"_s)); });
            expectMessage(u"INFORMACION DE BORRAR FICHA"_s);
        });
}

// The operation must be 3, 4 or 5, as it indexes both caption tables after subtracting 3.
// Operation 4 takes entry 1 of each, "CONSULTAR FICHAS" for the search and "CONSULTAR FICHAS." for
// the card, and triggers menu item 3. The final period is what tells the two windows apart.
void CatalogueTest::withFoundCard(int operation, const QString& searchTitle,
                                  std::function<void(ui::Form&)> step,
                                  const std::function<void()>& thenExpect) {
    static const char16_t* const kSearch[] = {u"BORRAR FICHAS ARCHIVADAS", u"CONSULTAR FICHAS",
                                              u"IMPRIMIR FICHAS"};
    static const char16_t* const kWindow[] = {u"DAR DE BAJA FICHAS.", u"CONSULTAR FICHAS.",
                                              u"IMPRIMIR FICHAS."};
    expectSearch(QString::fromUtf16(kSearch[operation - 3]), searchTitle);
    expectWindow(QString::fromUtf16(kWindow[operation - 3]), std::move(step));
    // Called before the trigger, so that its windows are queued behind the card window.
    if (thenExpect) thenExpect();
    main->menu()->items().at(static_cast<size_t>(operation - 1))->action->trigger();
    expectAllShown();
}

QList<ui::Edit*> CatalogueTest::edits(ui::Form& window) {
    // Direct children only, in child order: callers use the position in this list as the row
    // number.
    return window.client()->findChildren<ui::Edit*>(Qt::FindDirectChildrenOnly);
}

ui::PushButton* CatalogueTest::button(ui::Form& window, const QString& caption) {
    for (ui::PushButton* b : window.client()->findChildren<ui::PushButton*>())
        if (b->caption() == caption) return b;
    ADD_FAILURE() << "no button " << caption.toStdString();
    return nullptr;
}

ui::Image* CatalogueTest::picture(ui::Form& window) {
    return window.client()->findChild<ui::Image*>();
}

void CatalogueTest::click(QWidget* widget) {
    // A null widget is ignored, so a button that was not found gives the failure already recorded
    // instead of a crash.
    if (!widget) return;
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The first typed key replaces the selection. An empty text sends no key, so the old contents
// stay.
void CatalogueTest::typeOver(QWidget* edit, const QString& text) {
    click(edit);
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->selectAll();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(edit))
        memo->selectAll();
    typeText(edit, text);
}

void CatalogueTest::typeText(QWidget* widget, const QString& text) {
    // Key events with their text, as a keyboard sends them; Spanish letters have no key code
    // of their own here, and a character outside the basic plane comes as one event.
    for (char32_t c : text.toUcs4()) {
        if (c == U'\n')
            QTest::keyClick(widget, Qt::Key_Return);
        else if (c < 0x80)
            QTest::keyClick(widget, static_cast<char>(c));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString::fromUcs4(&c, 1),
                                Qt::NoModifier);
    }
}

// An existing file of the same name is replaced. The file is closed on return, and the folder goes
// with the fixture.
QString CatalogueTest::writePicture(const QString& name, const QByteArray& bytes) {
    const QString path = QDir(pictures_.path()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

namespace {

QByteArray encoded(QSize size, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    // Red grows with x and green with y, while blue stays at 90. In a width of 100, x = 50 gives
    // red 127 and x = 99 gives 252. An empty size makes a null image, whose save fails and is
    // reported.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

}  // namespace

QByteArray jpegBytes(QSize size) {
    return encoded(size, "JPG");
}

QByteArray bitmapBytes(QSize size) {
    return encoded(size, "BMP");
}

QStringList CatalogueTest::temporaryFiles() const {
    // Hidden files count too, so a leftover whose name starts with a dot is seen; subfolders are
    // not listed.
    return QDir(temporaryFolder_.path()).entryList(QDir::Files | QDir::Hidden);
}

CatalogueOnDisk CatalogueTest::checkedCatalogue() {
    CatalogueOnDisk disk;
    QProcess check;
    // The table is named by a relative path below, so the check must run in the catalogue's
    // folder.
    check.setWorkingDirectory(workPath(QString()));
    check.start(QStringLiteral(CF_DBFUTIL), {u"check"_s, u"Peliculas.dbf"_s});
    EXPECT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
    const QStringList tags =
        QString::fromUtf8(check.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);

    QProcess reader;
    reader.start(QStringLiteral(CF_PYTHON),
                 {QStringLiteral(CF_READ_CATALOGUE), workPath(QString())});
    EXPECT_TRUE(reader.waitForFinished(60000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    // Output that is not JSON gives an empty object, hence no records and 0 deleted.
    const QJsonObject read = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    disk.records = read.value(u"records"_s).toArray();
    disk.deleted = read.value(u"deleted"_s).toInt();
    disk.widths = read.value(u"widths"_s).toObject();

    // The five orders (check lists them by name), each with a key for every record.
    QStringList expected;
    // With 3 records, order TN is expected as "TN", a tab and "3". The count comes from the
    // reader, so a disagreement between the two programs fails here.
    for (const char* order : kFilmOrders)
        expected.append(u"%1\t%2"_s.arg(QLatin1StringView(order)).arg(disk.records.size()));
    expected.sort();
    EXPECT_EQ(tags, expected);
    return disk;
}

// A field that is absent gives an empty string, just as an empty one does.
QString latin1Field(const QJsonObject& record, const char* name) {
    return record.value(QLatin1StringView(name)).toString();
}

}  // namespace cf::app::test
