// Damaged and read-only catalogues: a damaged, empty or incomplete bag is rebuilt from the
// table with the damaged file kept beside it; a damaged table or memo file is reported by
// name and every command refuses while the program keeps running; a catalogue that can only
// be read is consulted, searched and listed while changes are refused; a folder that can only
// be read and holds no catalogue ends the program with exit code 1.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <random>

#include <QCryptographicHash>

#include "app/card_store.h"
#include "drivers/cdx/bag_check.h"
#include "engine/commands.h"
#include "engine/termination.h"
#include "platform/fault_env.h"
#include "tests/app/catalogue_fixture.h"
#include "tests/ui/qt_printers.h"
#include "ui/label.h"
#include "ui/string_grid.h"

namespace cf::app::test {
namespace {

using namespace Qt::StringLiterals;

const QString kKept = QString::fromUtf8(kKeptBagFile);

class DamagedCatalogueTest : public CatalogueTest {
protected:
    ~DamagedCatalogueTest() override {
        platform::setEnv(nullptr);
        setStoredExitCode(0);
    }

    // Three cards, stored as the program stores them.
    void storeCards() {
        for (const char* title : {"Casablanca", "Metropolis", "Nosferatu"}) {
            Card card;
            card.values[0] = Value::integer(nextNumber_++, 10);
            for (size_t i = 1; i < kCardValues; ++i)
                card.values[i] = Value::string("");
            card.values[1] = Value::string(title);
            card.values[5] = Value::string("Drama");
            card.notes = std::string("Notas de ") + title;
            ASSERT_EQ(appendCard(card), CardOutcome::Done);
        }
    }

    QByteArray bytes(const QString& name) {
        QFile file(workPath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    }
    void write(const QString& name, const QByteArray& content) {
        QFile file(workPath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // Overwrites bytes of a file in place.
    void overwrite(const QString& name, qint64 at, const QByteArray& content) {
        QFile file(workPath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(at));
        file.write(content);
    }
    QByteArray filesDigest() {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const char16_t* name : {u"Peliculas.dbf", u"Peliculas.fpt", u"Peliculas.cdx"})
            hash.addData(bytes(QString::fromUtf16(name)));
        return hash.result();
    }
    QStringList folder() { return QDir(workPath(QString())).entryList(QDir::Files, QDir::Name); }

    // The root page of a tag of the bag, from the bag's own directory.
    uint32_t rootOf(const char* tag) {
        const cdx::CheckResult bag = cdx::checkBagFile(workPath(u"Peliculas.cdx"_s).toStdString());
        for (const cdx::TagSummary& summary : bag.tags)
            if (summary.name == tag) return summary.header.root;
        ADD_FAILURE() << "no tag " << tag;
        return 0;
    }

    // The timed message of that caption, whose text names all the fragments.
    void expectMessageSaying(const QString& caption, const QStringList& fragments) {
        expectWindow(caption, [this, fragments](ui::Form& window) {
            QString text;
            for (const ui::Label* label : window.client()->findChildren<ui::Label*>())
                text += label->caption();
            text.replace(u'\r', u' ');
            for (const QString& fragment : fragments)
                EXPECT_TRUE(text.contains(fragment)) << text.toStdString();
            session.advance(3000);
            EXPECT_FALSE(window.isVisible());
        });
    }

    // Runs a menu item whose command must be refused with the message of that caption.
    void expectRefused(size_t item, const QString& caption) {
        SCOPED_TRACE(item);
        expectMessage(caption);
        main->menu()->items().at(item)->action->trigger();
        expectAllShown();
    }

    // Consults the card that the title finds; the window must show that title.
    void consult(const QString& title) {
        withFoundCard(4, title.left(4), [&](ui::Form& window) {
            const QList<ui::Label*> labels = window.client()->findChildren<ui::Label*>();
            const bool shown = std::any_of(labels.begin(), labels.end(), [&](ui::Label* label) {
                return label->caption().trimmed() == title;
            });
            EXPECT_TRUE(shown) << title.toStdString();
            click(button(window, u"Conforme"_s));
        });
    }

    // The rows that the list window shows in title order.
    int listedRows() {
        int rows = -1;
        expectWindow(u"OPCIONES PARA VER EL LISTADO"_s, [&](ui::Form& window) {
            click(button(window, u"Listado por Alfabeto"_s));
            rows = window.client()->findChild<ui::StringGrid*>()->rowCount();
            click(button(window, u"Salir del listado"_s));
        });
        main->menu()->items().at(5)->action->trigger();
        expectAllShown();
        return rows;
    }

    platform::FaultEnv faults_;

private:
    int64_t nextNumber_ = 1;
};

// A bag with one order fewer, as a kill during its first build leaves it.
QByteArray fourOrderBag(DamagedCatalogueTest&, const QString& folder) {
    const std::string bag = QDir(folder).filePath(u"Peliculas.cdx"_s).toStdString();
    EXPECT_TRUE(DBUSEAREA(Value::logical(true), Value::string("DBFCDX"),
                          Value::string("Peliculas.dbf"), Value(), Value(), Value()));
    EXPECT_TRUE(ORDLISTADD(Value::string(bag)));
    EXPECT_TRUE(ORDDESTROY(Value::string("DI")));
    DBCLOSEAREA();
    QFile file(QString::fromStdString(bag));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// A bag whose order TN keys another field: five orders, but not the table's.
QByteArray bagWithAnotherKey(const QString& folder) {
    const std::string bag = QDir(folder).filePath(u"Peliculas.cdx"_s).toStdString();
    EXPECT_TRUE(DBUSEAREA(Value::logical(true), Value::string("DBFCDX"),
                          Value::string("Peliculas.dbf"), Value(), Value(), Value()));
    EXPECT_TRUE(ORDLISTADD(Value::string(bag)));
    EXPECT_TRUE(ORDCREATE(Value::string(bag), Value::string("TN"), Value::string("Field->TO")));
    DBCLOSEAREA();
    QFile file(QString::fromStdString(bag));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

TEST_F(DamagedCatalogueTest, ADamagedEmptyOrIncompleteBagIsRebuiltAtStartUp) {
    storeCards();
    struct Case {
        const char* what;
        std::function<QByteArray()> damage;  // leaves the bag damaged; answers its bytes
    };
    const Case cases[] = {
        {"random bytes",
         [&] {
             std::mt19937 random(22);
             QByteArray noise(3072, '\0');
             for (char& c : noise)
                 c = static_cast<char>(random() & 0xFF);
             write(u"Peliculas.cdx"_s, noise);
             return noise;
         }},
        {"empty",
         [&] {
             write(u"Peliculas.cdx"_s, {});
             return QByteArray();
         }},
        {"four orders", [&] { return fourOrderBag(*this, workPath(QString())); }},
        {"an order with another key", [&] { return bagWithAnotherKey(workPath(QString())); }},
        {"a damaged leaf of TN",
         [&] {
             overwrite(u"Peliculas.cdx"_s, rootOf("TN"), QByteArray(512, '\xFF'));
             return bytes(u"Peliculas.cdx"_s);
         }},
        {"a damaged leaf of DI",
         [&] {
             overwrite(u"Peliculas.cdx"_s, rootOf("DI"), QByteArray(512, '\x00'));
             return bytes(u"Peliculas.cdx"_s);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(workPath(kKept));
        const QByteArray damaged = c.damage();
        const QByteArray table = bytes(u"Peliculas.dbf"_s);
        expectMessageSaying(u"ÍNDICE REHECHO"_s, {u"Peliculas.cdx"_s});
        main = showMain<PrintRecordingPrincipal>();
        expectAllShown();
        EXPECT_TRUE(main->isVisible());
        EXPECT_EQ(bytes(kKept), damaged) << "the damaged bag is kept as it was";
        EXPECT_EQ(bytes(u"Peliculas.dbf"_s), table) << "the table is not touched";
        EXPECT_FALSE(QFile::exists(workPath(QString::fromUtf8(kNewBagFile))));
        EXPECT_EQ(checkedCatalogue().records.size(), 3);
        consult(u"Metropolis"_s);
        EXPECT_EQ(listedRows(), 3);
    }
}

TEST_F(DamagedCatalogueTest, ABagKeptBeforeIsNeverOverwritten) {
    storeCards();
    write(kKept, "kept before");
    write(kKept + u".1"_s, "kept before that");
    write(u"Peliculas.cdx"_s, "damaged");
    expectMessage(u"ÍNDICE REHECHO"_s);
    main = showMain<PrintRecordingPrincipal>();
    expectAllShown();
    EXPECT_EQ(bytes(kKept), "kept before");
    EXPECT_EQ(bytes(kKept + u".1"_s), "kept before that");
    EXPECT_EQ(bytes(kKept + u".2"_s), "damaged");
    EXPECT_EQ(checkedCatalogue().records.size(), 3);
}

// The start-up check passes; the damage is met by the search afterwards. The command ends
// with the rebuilt bag, and the next one works.
TEST_F(DamagedCatalogueTest, ACommandThatMeetsADamagedBagRebuildsIt) {
    storeCards();
    overwrite(u"Peliculas.cdx"_s, rootOf("TN"), QByteArray(512, '\xFF'));
    const QByteArray damaged = bytes(u"Peliculas.cdx"_s);
    expectSearch(u"CONSULTAR FICHAS"_s, u"Casa"_s);
    expectMessage(u"ÍNDICE REHECHO"_s);
    main->menu()->items().at(3)->action->trigger();
    expectAllShown();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(bytes(kKept), damaged);
    consult(u"Casablanca"_s);
    EXPECT_EQ(checkedCatalogue().records.size(), 3);
}

// A kill at any point of a rebuild leaves the table as it was and the damaged bag in place or
// kept; the next start finishes the work.
TEST_F(DamagedCatalogueTest, AKillDuringARebuildLosesNothing) {
    using Call = platform::FaultEnv::Call;
    storeCards();
    const QByteArray table = bytes(u"Peliculas.dbf"_s);
    const QByteArray memo = bytes(u"Peliculas.fpt"_s);
    struct Case {
        Call call;
        uint64_t n;
        bool after;
    };
    const Case cases[] = {
        {Call::Write, 1, false},          {Call::Write, 8, true},   {Call::Rename, 1, false},
        {Call::Rename, 1, true},          {Call::Rename, 2, false}, {Call::Rename, 2, true},
        {Call::DirectoryCommit, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.call) << " " << c.n << " " << c.after);
        for (const QString& name : folder())
            if (name.startsWith(u"Peliculas.cdx"_s)) QFile::remove(workPath(name));
        write(u"Peliculas.cdx"_s, "damaged");
        EXPECT_EXIT(
            {
                faults_.endProcessAt(c.call, c.n, c.after);
                platform::setEnv(&faults_);
                rebuildFilmBag();
                std::exit(0);
            },
            testing::KilledBySignal(SIGKILL), "");
        EXPECT_EQ(bytes(u"Peliculas.dbf"_s), table);
        EXPECT_EQ(bytes(u"Peliculas.fpt"_s), memo);
        const bool inPlace =
            QFile::exists(workPath(u"Peliculas.cdx"_s)) && bytes(u"Peliculas.cdx"_s) == "damaged";
        EXPECT_TRUE(inPlace || bytes(kKept) == "damaged") << "the damaged bag is never lost";
        if (inPlace) expectMessage(u"ÍNDICE REHECHO"_s);
        main = showMain<PrintRecordingPrincipal>();
        expectAllShown();
        EXPECT_EQ(bytes(kKept), "damaged");
        EXPECT_EQ(checkedCatalogue().records.size(), 3);
    }
}

TEST_F(DamagedCatalogueTest, ADamagedTableOrMemoFileIsReportedAndEveryCommandRefuses) {
    storeCards();
    const QByteArray table = bytes(u"Peliculas.dbf"_s);
    const QByteArray memo = bytes(u"Peliculas.fpt"_s);
    struct Case {
        const char* what;
        const char16_t* file;  // the file the message names
        std::function<void()> damage;
    };
    const Case cases[] = {
        // A record count far beyond what the file holds.
        {"table header", u"Peliculas.dbf",
         [&] { overwrite(u"Peliculas.dbf"_s, 4, QByteArray("\xFF\xFF\xFF\x00", 4)); }},
        // A block size of 0: no value can be found.
        {"memo header", u"Peliculas.fpt",
         [&] { overwrite(u"Peliculas.fpt"_s, 6, QByteArray("\x00\x00", 2)); }},
        {"memo file missing", u"Peliculas.fpt",
         [&] { ASSERT_TRUE(QFile::remove(workPath(u"Peliculas.fpt"_s))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(u"Peliculas.dbf"_s, table);
        write(u"Peliculas.fpt"_s, memo);
        c.damage();
        const QStringList before = folder();
        const QByteArray damagedTable = bytes(u"Peliculas.dbf"_s);
        const QStringList advice = {QString::fromUtf16(c.file), u"dbfutil check"_s,
                                    u"dbfutil repair"_s};
        expectMessageSaying(u"ARCHIVO DAÑADO"_s, advice);
        main = showMain<PrintRecordingPrincipal>();
        expectAllShown();
        for (size_t item = 0; item < 7; ++item) {
            SCOPED_TRACE(item);
            expectMessageSaying(u"ARCHIVO DAÑADO"_s, advice);
            main->menu()->items().at(item)->action->trigger();
            expectAllShown();
        }
        EXPECT_TRUE(main->isVisible());
        EXPECT_EQ(folder(), before) << "nothing is made, rebuilt or kept";
        EXPECT_EQ(bytes(u"Peliculas.dbf"_s), damagedTable);
    }
    // Mended, the catalogue works again.
    write(u"Peliculas.dbf"_s, table);
    write(u"Peliculas.fpt"_s, memo);
    consult(u"Nosferatu"_s);
}

TEST_F(DamagedCatalogueTest, AReadOnlyCatalogueIsConsultedAndListedButNeverChanged) {
    storeCards();
    const QByteArray before = filesDigest();
    const QStringList files = folder();
    faults_.setReadOnlyMedium(true);
    platform::setEnv(&faults_);
    main = showMain<PrintRecordingPrincipal>();
    expectAllShown();

    consult(u"Metropolis"_s);
    EXPECT_EQ(listedRows(), 3);
    withFoundCard(5, u"Nosf"_s,
                  [&](ui::Form& window) { click(button(window, u"Imprimir Esta Ficha"_s)); });
    ASSERT_EQ(main->prints.size(), 1u);
    EXPECT_EQ(main->prints[0].title.asString().substr(0, 9), "Nosferatu");
    // New cards, corrections and deletions are refused before anything is asked.
    for (size_t item : {0u, 1u, 2u})
        expectRefused(item, u"CATÁLOGO DE SOLO LECTURA"_s);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(filesDigest(), before);
    EXPECT_EQ(folder(), files);
}

// A bag that is missing or damaged cannot be rebuilt in a catalogue that can only be read:
// the program says so at start-up and at every command, and makes nothing.
TEST_F(DamagedCatalogueTest, ABagThatCannotBeRebuiltInAReadOnlyCatalogueIsReported) {
    storeCards();
    struct Case {
        const char* what;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"missing", [&] { ASSERT_TRUE(QFile::remove(workPath(u"Peliculas.cdx"_s))); }},
        {"damaged", [&] { write(u"Peliculas.cdx"_s, "damaged"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        const QStringList files = folder();
        faults_.setReadOnlyMedium(true);
        platform::setEnv(&faults_);
        expectMessageSaying(u"ÍNDICE DAÑADO"_s, {u"Peliculas.cdx"_s, u"solo lectura"_s});
        main = showMain<PrintRecordingPrincipal>();
        expectAllShown();
        for (size_t item : {3u, 5u})
            expectRefused(item, u"ÍNDICE DAÑADO"_s);
        EXPECT_TRUE(main->isVisible());
        platform::setEnv(nullptr);
        faults_.setReadOnlyMedium(false);
        EXPECT_EQ(folder(), files);
        // Writable again, the next start builds a missing bag as always, and rebuilds a
        // damaged one with its message.
        if (QFile::exists(workPath(u"Peliculas.cdx"_s))) expectMessage(u"ÍNDICE REHECHO"_s);
        main = showMain<PrintRecordingPrincipal>();
        expectAllShown();
        EXPECT_EQ(checkedCatalogue().records.size(), 3);
    }
}

// The catalogue turns read-only while a correction is being typed: storing it is refused
// with the warning, the window keeps what was typed, and the files stay as they were.
TEST_F(DamagedCatalogueTest, ACorrectionStoredInAReadOnlyCatalogueIsRefused) {
    storeCards();
    platform::setEnv(&faults_);
    const QByteArray before = filesDigest();
    expectSearch(u"CORREGIR FICHAS ARCHIVADAS"_s, u"Casa"_s);
    expectWindow(u"*"_s, [&](ui::Form& window) {
        QList<ui::Edit*> all = edits(window);
        ASSERT_GT(all.size(), 2);
        typeOver(all[2], u"Otro titulo"_s);
        faults_.setReadOnlyMedium(true);
        expectMessage(u"CATÁLOGO DE SOLO LECTURA"_s);
        click(button(window, u"Archivar Esta Ficha"_s));
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(filesDigest(), before);
        window.close();
    });
    main->menu()->items().at(1)->action->trigger();
    expectAllShown();
    faults_.setReadOnlyMedium(false);
    EXPECT_EQ(filesDigest(), before);
    const CatalogueOnDisk disk = checkedCatalogue();
    ASSERT_EQ(disk.records.size(), 3);
    EXPECT_EQ(latin1Field(disk.records[0].toObject(), "TO"), QString());
}

// Without a catalogue, and in a folder where none can be made, the program says so and ends
// with exit code 1, leaving the folder as it was.
TEST_F(DamagedCatalogueTest, AnEmptyFolderThatCannotBeWrittenEndsTheProgram) {
    for (const QString& name : folder())
        QFile::remove(workPath(name));
    faults_.setReadOnlyMedium(true);
    platform::setEnv(&faults_);
    expectMessageSaying(u"AVISO MUY GRAVE"_s, {u"No se puede crear el catálogo"_s});
    // Shown, not waited for: the window closes as soon as the message has been read.
    main = app.createForm<PrintRecordingPrincipal>();
    main->show();
    expectAllShown();
    QTRY_VERIFY(!main->isVisible());
    EXPECT_EQ(storedExitCode(), 1);
    EXPECT_TRUE(folder().isEmpty());
}

}  // namespace
}  // namespace cf::app::test
