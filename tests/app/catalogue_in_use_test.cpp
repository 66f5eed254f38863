// A catalogue that another program holds: every command that needs it warns and does
// nothing else, the files stay as they were and the program keeps running.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QCryptographicHash>
#include <QProcess>

#include "tests/app/catalogue_fixture.h"
#include "ui/memo.h"

namespace cf::app::test {
namespace {

using namespace Qt::StringLiterals;

// Another program holding files of the catalogue for exclusive use while it lives.
class Holder {
public:
    // Waits for the word "held", which the other program prints only after opening every file;
    // without the wait a test could run before the files are locked. If an open fails, that
    // program exits without printing it and the expectations here fail.
    Holder(const QString& folder, const QStringList& files) {
        process_.setWorkingDirectory(folder);
        process_.start(QStringLiteral(CF_CATALOGUE_HOLDER), files);
        EXPECT_TRUE(process_.waitForReadyRead(30000));
        EXPECT_EQ(process_.readLine().trimmed(), QByteArray("held"));
    }
    ~Holder() { release(); }
    void release() {
        // Lets a test release early, with the destructor then doing nothing.
        if (process_.state() == QProcess::NotRunning) return;
        // Ending its standard input makes the other program close its files and exit. Waiting for
        // the exit ensures that the files are free for the code that follows.
        process_.closeWriteChannel();
        EXPECT_TRUE(process_.waitForFinished(30000));
    }

private:
    QProcess process_;
};

class CatalogueInUseTest : public CatalogueTest {
protected:
    // One hash over the three files in a fixed order, so a change of contents in any of them
    // alters the result. All three must exist and be readable, even while another program holds
    // the table.
    QByteArray filesDigest() {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const char16_t* name : {u"Peliculas.dbf", u"Peliculas.fpt", u"Peliculas.cdx"}) {
            QFile file(workPath(QString::fromUtf16(name)));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            hash.addData(file.readAll());
        }
        return hash.result();
    }
};

TEST_F(CatalogueInUseTest, EveryCardCommandWarnsAndChangesNothing) {
    // Stored before the table is held, so that the searches have a card to find.
    addCard(writePicture(u"Uno.jpg"_s, jpegBytes({8, 8})), u"Uno"_s);
    const QByteArray before = filesDigest();
    {
        Holder other(workPath(QString()), {u"Peliculas.dbf"_s});
        // In the order of the first five menu items, since item indexes both. A card window
        // opening instead of the message would fail on its caption.
        static const char16_t* const kSearches[] = {
            u"ALTA DE FICHAS NUEVAS", u"CORREGIR FICHAS ARCHIVADAS", u"BORRAR FICHAS ARCHIVADAS",
            u"CONSULTAR FICHAS", u"IMPRIMIR FICHAS"};
        for (size_t item = 0; item < 5; ++item) {
            expectSearch(QString::fromUtf16(kSearches[item]), u"Uno"_s);
            expectMessage(u"CATÁLOGO EN USO"_s);
            main->menu()->items().at(item)->action->trigger();
            expectAllShown();
        }
        EXPECT_TRUE(main->isVisible());
        EXPECT_EQ(filesDigest(), before);
    }
    // Once the other program lets go, the commands work again.
    withFoundCard(4, u"Uno"_s, [&](ui::Form& window) { click(button(window, u"Conforme"_s)); });
    // Still one record: neither the refused addition nor the refused deletion took effect later.
    EXPECT_EQ(checkedCatalogue().records.size(), 1);
}

TEST_F(CatalogueInUseTest, ACardStoredWhileTheCatalogueIsHeldWaitsInItsWindow) {
    session.answerNextOpenFile(writePicture(u"Dos.jpg"_s, jpegBytes({8, 8})));
    expectSearch(u"ALTA DE FICHAS NUEVAS"_s, u"Dos"_s);
    expectWindow(u"ALTA DE UNA FICHA NUEVA"_s, [&](ui::Form& window) {
        typeOver(window.client()->findChild<ui::Memo*>(), u"Notas"_s);
        // Taken with the window already open, so that only the effect of the refused click is
        // compared.
        const QByteArray before = filesDigest();
        {
            Holder other(workPath(QString()), {u"Peliculas.dbf"_s});
            click(button(window, u"Archivar Esta Ficha"_s));
            EXPECT_TRUE(window.isVisible());
            EXPECT_EQ(filesDigest(), before);
        }
        // The same window is used again, now with the table free, and this time storing closes it.
        click(button(window, u"Archivar Esta Ficha"_s));
        EXPECT_FALSE(window.isVisible());
    });
    // These follow the order of the two clicks made inside the step above: the first, while the
    // table is held, brings the warning, and the second the confirmation.
    expectMessage(u"CATÁLOGO EN USO"_s);
    expectMessage(u"LA FICHA HA SIDO ARCHIVADA"_s);
    main->menu()->items().at(0)->action->trigger();
    expectAllShown();
    const CatalogueOnDisk disk = checkedCatalogue();
    ASSERT_EQ(disk.records.size(), 1);
    // The notes were typed before the refused attempt, so finding them on disk shows that the
    // refusal did not lose them.
    EXPECT_EQ(latin1Field(disk.records[0].toObject(), "ME"), u"Notas"_s);
}

TEST_F(CatalogueInUseTest, AMissingBagIsNotBuiltWhileTheTableIsHeld) {
    addCard(writePicture(u"Uno.jpg"_s, jpegBytes({8, 8})), u"Uno"_s);
    ASSERT_TRUE(QFile::remove(workPath(u"Peliculas.cdx"_s)));
    {
        Holder other(workPath(QString()), {u"Peliculas.dbf"_s});
        // Queued before the show, because the warning comes up while the main window starts.
        expectMessage(u"CATÁLOGO EN USO"_s);
        main = showMain<PrintRecordingPrincipal>();
        expectAllShown();
        EXPECT_TRUE(main->isVisible());
        EXPECT_FALSE(QFile::exists(workPath(u"Peliculas.cdx"_s)));
    }
    // No step is queued, so a warning now would fail the test. checkedCatalogue then needs all
    // five orders, which shows that this start rebuilt the deleted file.
    main = showMain<PrintRecordingPrincipal>();
    EXPECT_EQ(checkedCatalogue().records.size(), 1);
}

}  // namespace
}  // namespace cf::app::test
