// New cards: their numbers, their pictures and titles as chosen and typed, and the files
// that other programs read afterwards.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QCryptographicHash>
#include <QProcess>

#include "tests/app/catalogue_fixture.h"
#include "ui/label.h"

namespace cf::app::test {
namespace {

using namespace Qt::StringLiterals;

// Hexadecimal in lower case, the form in which the catalogue's DATOS_SHA256 is compared.
QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

TEST_F(CatalogueTest, NumbersFollowTheHighestStoredCard) {
    const QString picture = writePicture(u"uno.jpg"_s, jpegBytes({40, 30}));
    QStringList shownNumbers;
    // Adds a card through the menu and notes the number its window shows, so that the numbers
    // shown can be checked apart from those stored.
    auto addAndNote = [&](const QString& title) {
        session.answerNextOpenFile(picture);
        expectSearch(u"ALTA DE FICHAS NUEVAS"_s, title);
        expectWindow(u"ALTA DE UNA FICHA NUEVA"_s, [&, title](ui::Form& window) {
            const QList<ui::Edit*> fields = edits(window);
            shownNumbers.append(fields[0]->text());
            EXPECT_TRUE(fields[0]->isReadOnly());
            // The window opens with a title taken from the picture's file name, the same for every
            // card here, so it is typed over.
            typeOver(fields[1], title);
            click(button(window, u"Archivar Esta Ficha"_s));
        });
        expectMessage(u"LA FICHA HA SIDO ARCHIVADA"_s);
        main->menu()->items().at(0)->action->trigger();
        expectAllShown();
    };
    auto storedNumbers = [&] {
        std::vector<int> numbers;
        for (const QJsonValue& r : checkedCatalogue().records)
            numbers.push_back(r.toObject().value(u"NU"_s).toInt());
        return numbers;
    };

    addAndNote(u"Alfa"_s);
    addAndNote(u"Beta"_s);
    addAndNote(u"Gamma"_s);
    EXPECT_EQ(shownNumbers, (QStringList{u"0000000001"_s, u"0000000002"_s, u"0000000003"_s}));
    EXPECT_EQ(storedNumbers(), (std::vector<int>{1, 2, 3}));

    // The highest card goes: its number is given again. A lower one goes: numbering goes on.
    removeCard(u"Gamma"_s);
    // With Gamma gone the highest number left is 2, so Delta gets 3 again.
    addAndNote(u"Delta"_s);
    removeCard(u"Alfa"_s);
    // Alfa was number 1 and the highest is still 3, so Epsilon gets 4 and the gap at 1 stays open.
    addAndNote(u"Epsilon"_s);
    // The first three numbers were checked above; these are the ones shown for Delta and Epsilon.
    EXPECT_EQ(shownNumbers.mid(3), (QStringList{u"0000000003"_s, u"0000000004"_s}));
    const CatalogueOnDisk disk = checkedCatalogue();
    // Two cards have been removed by now, yet no record marked as deleted may remain in the table.
    EXPECT_EQ(disk.deleted, 0);
    QStringList titles;
    for (const QJsonValue& r : disk.records)
        titles.append(latin1Field(r.toObject(), "TN"));
    EXPECT_EQ(titles, (QStringList{u"Beta"_s, u"Delta"_s, u"Epsilon"_s}));
    EXPECT_EQ(storedNumbers(), (std::vector<int>{2, 3, 4}));

    // Every card goes: the next is number 1.
    for (const QString& title : {u"Beta"_s, u"Delta"_s, u"Epsilon"_s})
        removeCard(title);
    EXPECT_TRUE(checkedCatalogue().records.isEmpty());
    addAndNote(u"Zeta"_s);
    // An empty table has no highest number to follow, so numbering starts over at 1.
    EXPECT_EQ(shownNumbers.last(), u"0000000001"_s);
    EXPECT_EQ(storedNumbers(), std::vector<int>{1});
}

// Another copy of the program adding a card in the same folder: it opens its new-card window
// (numbering the card) when made, and stores the card when told.
class OtherProgram {
public:
    // The folder must be set before the start, because the program works on the catalogue of the
    // folder it is started in. The constructor returns after the "shown" line has come, so the
    // card is already numbered by then.
    OtherProgram(const QString& folder, const QString& title) {
        process_.setWorkingDirectory(folder);
        process_.start(QStringLiteral(CF_CARD_ADDER), {title});
        shown_ = answer("shown ");
    }
    // Closing its standard input ends the wait of a program that was never told to store: it reads
    // the end of input and exits without adding a card. After store() it has already finished.
    ~OtherProgram() {
        process_.closeWriteChannel();
        process_.waitForFinished(30000);
    }
    int shown() const { return shown_; }
    // Stores the card; answers the number it got.
    int store() {
        // The program waits for a single character, so an empty line is enough to make it store.
        process_.write("\n");
        const int stored = answer("stored ");
        // Waiting for the exit makes sure that the other program is gone before the test reads the
        // catalogue. Its exit code is 0 after a card was stored and 1 when a step failed.
        EXPECT_TRUE(process_.waitForFinished(30000));
        EXPECT_EQ(process_.exitCode(), 0) << process_.readAllStandardError().toStdString();
        return stored;
    }

private:
    // Waits for a whole line and gives the number after the word: "shown 12" loses its first six
    // characters and gives 12. When no line comes within 30 seconds, the check of the word fails
    // and the answer is 0, so the test fails instead of hanging.
    int answer(const char* word) {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(30000)) break;
        const QByteArray line = process_.readLine().trimmed();
        EXPECT_TRUE(line.startsWith(word))
            << line.toStdString() << process_.readAllStandardError().toStdString();
        return line.mid(static_cast<qsizetype>(std::strlen(word))).toInt();
    }

    QProcess process_;
    int shown_ = 0;
};

// Keyed by number, so the order of the records does not matter. Two cards with the same number
// would fall together into one entry.
std::map<int, QString> numberedTitles(const CatalogueOnDisk& disk) {
    std::map<int, QString> titles;
    for (const QJsonValue& r : disk.records)
        titles[r.toObject().value(u"NU"_s).toInt()] = latin1Field(r.toObject(), "TN");
    return titles;
}

TEST_F(CatalogueTest, TwoProgramsAddingACardAtOnceGiveTwoNumbers) {
    // Both open their new-card windows before either stores: both show the same number.
    OtherProgram first(workPath(QString()), u"Primera"_s);
    OtherProgram second(workPath(QString()), u"Segunda"_s);
    EXPECT_EQ(first.shown(), 1);
    EXPECT_EQ(second.shown(), 1);
    // The second program stores first, while 1 is still free, and keeps the number it showed.
    EXPECT_EQ(second.store(), 1);
    // Number 1 is taken by now, so the first program's card gets 2 although its window showed 1.
    EXPECT_EQ(first.store(), 2);
    const CatalogueOnDisk disk = checkedCatalogue();
    // Counted on the records themselves, since the map below would hide a duplicate number.
    EXPECT_EQ(disk.records.size(), 2);
    EXPECT_EQ(numberedTitles(disk), (std::map<int, QString>{{1, u"Segunda"_s}, {2, u"Primera"_s}}));
}

TEST_F(CatalogueTest, ACardStoredAfterAnotherProgramsGetsTheNextNumberAndTheMessageSaysWhich) {
    const QString picture = writePicture(u"uno.jpg"_s, jpegBytes({8, 8}));
    // The text of the stored message.
    auto storedMessage = [&](QString* text) {
        // Joins the lines of the label with "|", so that one comparison covers both the words and
        // the line break.
        expectWindow(u"LA FICHA HA SIDO ARCHIVADA"_s, [this, text](ui::Form& window) {
            for (ui::Label* label : window.client()->findChildren<ui::Label*>())
                if (!label->caption().isEmpty()) *text = label->lines().join(u'|');
            session.advance(3000);
        });
    };
    // Runs meanwhile between the opening of the window, when the number is shown, and the click
    // that stores the card. The catalogue must be empty at the call, as the window is expected to
    // show number 1.
    auto addWhile = [&](const QString& title, const std::function<void()>& meanwhile,
                        QString* message) {
        session.answerNextOpenFile(picture);
        expectSearch(u"ALTA DE FICHAS NUEVAS"_s, title);
        expectWindow(u"ALTA DE UNA FICHA NUEVA"_s, [&, title](ui::Form& window) {
            EXPECT_EQ(edits(window)[0]->text(), u"0000000001"_s);
            typeOver(edits(window)[1], title);
            meanwhile();
            click(button(window, u"Archivar Esta Ficha"_s));
            EXPECT_FALSE(window.isVisible());
        });
        storedMessage(message);
        main->menu()->items().at(0)->action->trigger();
        expectAllShown();
    };

    // Another program stores its card while the window is open: this card becomes number 2.
    QString message;
    addWhile(
        u"Nuestra"_s,
        [&] {
            // The other program is numbered, stores its card and ends within this callback, all
            // before our card is stored.
            OtherProgram other(workPath(QString()), u"Ajena"_s);
            EXPECT_EQ(other.store(), 1);
        },
        &message);
    // The number given differs from the one shown, so the message has to name it.
    EXPECT_EQ(message, u"Esta ficha ha sido archivada|   con el código 0000000002."_s);
    EXPECT_EQ(numberedTitles(checkedCatalogue()),
              (std::map<int, QString>{{1, u"Ajena"_s}, {2, u"Nuestra"_s}}));

    // Without another program the card gets the number shown and the usual message.
    removeCard(u"Ajena"_s);
    // With both cards gone the next window shows number 1 again, as addWhile expects.
    removeCard(u"Nuestra"_s);
    addWhile(
        u"Sola"_s, [] {}, &message);
    EXPECT_EQ(message, u"Esta ficha ha sido archivada|            correctamente."_s);
    EXPECT_EQ(numberedTitles(checkedCatalogue()), (std::map<int, QString>{{1, u"Sola"_s}}));
}

TEST_F(CatalogueTest, ThePictureFileStartsTheTitleAndIsStoredWholeAndShownAsItsKind) {
    const QByteArray jpeg = jpegBytes({120, 90});
    const QString path = writePicture(u"Casablanca.jpg"_s, jpeg);
    session.answerNextOpenFile(path);
    expectSearch(u"ALTA DE FICHAS NUEVAS"_s, u"Casablanca"_s);
    expectWindow(u"ALTA DE UNA FICHA NUEVA"_s, [&](ui::Form& window) {
        // The title is the file name without its extension.
        EXPECT_EQ(edits(window)[1]->text(), u"Casablanca"_s);
        EXPECT_EQ(picture(window)->picture().size(), QSize(120, 90));
        click(button(window, u"Archivar Esta Ficha"_s));
    });
    expectMessage(u"LA FICHA HA SIDO ARCHIVADA"_s);
    main->menu()->items().at(0)->action->trigger();
    expectAllShown();

    ASSERT_EQ(session.openFileDialogs().size(), 1u);
    EXPECT_EQ(session.openFileDialogs()[0].title, u"BUSCAR EL CARTEL DE LA PELICULA"_s);
    // value(0) gives an empty string when the dialog had no filter, so the check fails without
    // reading past the end of the list.
    EXPECT_TRUE(session.openFileDialogs()[0].nameFilters.value(0).startsWith(
        u"Archivos de Imágenes(*.bmp;*.jpg;*.jpeg;*.gif). (*.bmp"_s));

    const CatalogueOnDisk disk = checkedCatalogue();
    ASSERT_EQ(disk.records.size(), 1);
    const QJsonObject card = disk.records[0].toObject();
    EXPECT_EQ(latin1Field(card, "TN"), u"Casablanca"_s);
    EXPECT_EQ(latin1Field(card, "NOM"), u"Casablanca.jpg"_s);
    // Size and hash are those of the file's own bytes, so the picture is stored as it was and not
    // encoded again.
    EXPECT_EQ(card.value(u"DATOS_SIZE"_s).toInt(), jpeg.size());
    EXPECT_EQ(latin1Field(card, "DATOS_SHA256"), sha256(jpeg));
    EXPECT_EQ(latin1Field(card, "ME"), QString());

    withFoundCard(4, u"Casa"_s, [&](ui::Form& window) {
        // Loaded as a JPEG picture: the kind is never guessed from the content.
        EXPECT_EQ(picture(window)->picture().size(), QSize(120, 90));
        click(button(window, u"Conforme"_s));
    });
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(CatalogueTest, ALongPictureFileNameKeepsItsExtensionAndThePictureShowsAgain) {
    const QString name = u"El nombre de este cartel es largo, largo, muy largo de verdad.jpeg"_s;
    // The name has 66 characters and must exceed 50, or nothing would be cut and the test would
    // prove nothing.
    ASSERT_GT(name.size(), 50);
    addCard(writePicture(name, jpegBytes({33, 44})), u"El nombre"_s);
    const QJsonObject card = checkedCatalogue().records.at(0).toObject();
    // The cut is made before the extension: the first 45 characters, up to "muy", and the five of
    // ".jpeg" make 50.
    EXPECT_EQ(latin1Field(card, "NOM"), name.left(45) + u".jpeg"_s);
    EXPECT_EQ(latin1Field(card, "TN"), name.left(45));
    withFoundCard(4, u"El nombre"_s, [&](ui::Form& window) {
        // The picture's kind is not guessed from its content, so it could not be shown again if
        // the cut had taken the extension away.
        EXPECT_EQ(picture(window)->picture().size(), QSize(33, 44));
        click(button(window, u"Conforme"_s));
    });
}

}  // namespace
}  // namespace cf::app::test
