// Pictures of a card: stored whole whatever their size, shown and printed back byte for byte
// through a temporary file that goes with its window, and files that give no picture.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include "app/card_store.h"
#include "tests/app/catalogue_fixture.h"
#include "tests/ui/ui_test_support.h"
#include "ui/printer.h"

namespace cf::app::test {
namespace {

using namespace Qt::StringLiterals;

// The digest comes out as lower-case hex, the form in which the tests compare it with DATOS_SHA256
// of a stored card.
QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A bitmap padded with trailing bytes to exactly the size (readers go by its header).
QByteArray bitmapOfSize(qsizetype size, QSize pixels) {
    QByteArray bytes = bitmapBytes(pixels);
    // The size asked must leave room for the bitmap itself, or there is nothing to pad and the
    // file would not have the size its case promises.
    EXPECT_LE(bytes.size(), size);
    bytes.append(QByteArray(size - bytes.size(), '\x1A'));
    return bytes;
}

// The name becomes part of the test's name, so it may hold only letters and digits. The size is
// that of the whole file, padding included, while pixels is what the header declares.
struct PictureCase {
    const char* name;
    qsizetype size;
    QSize pixels;
};

class CardPictureTest : public CatalogueTest, public ::testing::WithParamInterface<PictureCase> {};

// One picture is followed all the way: written to a file, added as a card, checked on disk, shown,
// printed, and compared with the first bytes again at each stage.
TEST_P(CardPictureTest, StoredWholeShownAndPrintedBackByteForByte) {
    const PictureCase& c = GetParam();
    const QByteArray bytes = bitmapOfSize(c.size, c.pixels);
    addCard(writePicture(u"Cartel.bmp"_s, bytes), u"Cartel"_s);

    const CatalogueOnDisk disk = checkedCatalogue();
    // The assertion stops the test here, so that records[0] is not read from an empty catalogue.
    ASSERT_EQ(disk.records.size(), 1);
    const QJsonObject card = disk.records[0].toObject();
    EXPECT_EQ(card.value(u"DATOS_SIZE"_s).toInteger(), c.size);
    EXPECT_EQ(latin1Field(card, "DATOS_SHA256"), sha256(bytes));
    EXPECT_EQ(latin1Field(card, "NOM"), u"Cartel.bmp"_s);

    // Printed: the print gets the file that shows the picture, which holds the stored bytes,
    // is the owner's alone and goes when the window has closed.
    QString shownFile;
    withFoundCard(5, u"Cartel"_s, [&](ui::Form& window) {
        // Decoded at most at the size of the control, which shows it stretched.
        const ui::Image* shown = picture(window);
        // Both sides must fit for the picture to keep its own pixels, as 20 by 20 does in a larger
        // control. Otherwise the decoded picture has exactly the control's size, whatever its
        // proportions.
        const bool fits =
            c.pixels.width() <= shown->width() && c.pixels.height() <= shown->height();
        EXPECT_EQ(shown->picture().size(), fits ? c.pixels : shown->size());
        // Counted before the click, because printing closes the window and the temporary file goes
        // with it.
        EXPECT_EQ(temporaryFiles().size(), 1);
        click(button(window, u"Imprimir Esta Ficha"_s));
        EXPECT_FALSE(window.isVisible());
    });
    ASSERT_EQ(main->prints.size(), 1u);
    const auto& print = main->prints[0];
    EXPECT_EQ(print.number.asInteger(), 1);
    EXPECT_TRUE(QFileInfo(print.pictureFile).fileName().startsWith(u"tmp"_s));
    // The bytes are compared through the copy in the print's record, since the file it names no
    // longer exists by now.
    ASSERT_TRUE(print.pictureBytes.has_value());
    EXPECT_EQ(print.pictureBytes->size(), bytes.size());
    // Comparing inside EXPECT_TRUE keeps a failure from dumping up to eight megabytes into the
    // test's output.
    EXPECT_TRUE(*print.pictureBytes == bytes);
    EXPECT_FALSE(QFileInfo::exists(print.pictureFile));
    // The printed page holds the picture read from that file, and the print left nothing
    // behind.
    EXPECT_EQ(session.previewsShown(), 1);
    ASSERT_EQ(ui::printer().pages().size(), 1u);
    int bitmaps = 0;
    for (const ui::PrintOperation& op : ui::printer().pages()[0].operations)
        bitmaps += op.kind == ui::PrintOperation::Kind::Bitmap;
    EXPECT_EQ(bitmaps, 1);
    EXPECT_TRUE(session.messages().empty());
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

// 4096 and 4097 stand on either side of a boundary, one byte apart. At three bytes a pixel, 1672
// by 1672 takes 8,386,752 bytes, just under the 8 << 20 = 8,388,608 of its case, so little padding
// is needed.
INSTANTIATE_TEST_SUITE_P(Sizes, CardPictureTest,
                         ::testing::Values(PictureCase{"onePiece", 4096, {20, 20}},
                                           PictureCase{"onePieceAndAByte", 4097, {20, 20}},
                                           PictureCase{"eightMegabytes", 8 << 20, {1672, 1672}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CatalogueTest, TheTemporaryFileIsTheOwnersAloneAndGoesWithTheConsultation) {
    const QByteArray png = encodedPicture(ui::test::quadrants({16, 16}), "PNG");
    addCard(writePicture(u"Uno.png"_s, png), u"Uno"_s);
    withFoundCard(4, u"Uno"_s, [&](ui::Form& window) {
        const QStringList files = temporaryFiles();
        // Inside the lambda a failed assertion leaves only the lambda, not the test, and the
        // button below is then not clicked.
        ASSERT_EQ(files.size(), 1);
        EXPECT_TRUE(files[0].startsWith(u"tmp"_s));
        // The listed names carry no folder, so they are joined to TMPDIR to reach the file.
        const QFileInfo info(QDir(qEnvironmentVariable("TMPDIR")).filePath(files[0]));
        // Taking away the owner's read and write bits must leave nothing. A mode of 0600 passes;
        // 0644 would leave the read bits of group and others and fail.
        EXPECT_EQ(info.permissions() &
                      ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
                  QFileDevice::Permissions());
        click(button(window, u"Conforme"_s));
    });
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(CatalogueTest, AFileThatGivesNoPictureIsSaidSoAndAnotherMayBeChosen) {
    QByteArray notAPicture(5000, '\0');
    // The multiples of 31 are cut to eight bits: 0, 31, 62 and so on, with 279 at i = 9 becoming
    // 23. The content therefore does not begin with the FF D8 of a JPEG, although its file is
    // named as one.
    for (qsizetype i = 0; i < notAPicture.size(); ++i)
        notAPicture[i] = static_cast<char>(i * 31);
    // The order matters: the last part of the test takes unusable[2], the broken JPEG, as its
    // first choice.
    const QString unusable[] = {
        // Of no picture kind.
        writePicture(u"Notas.txt"_s, "texto"),
        // Cannot be read.
        QDir(workPath(QString())).filePath(u"Falta.jpg"_s),
        // Of a picture kind but no such picture, empty, or content of another kind.
        writePicture(u"Roto.jpg"_s, notAPicture),
        writePicture(u"Vacio.bmp"_s, QByteArray()),
        writePicture(u"Disfrazado.png"_s, jpegBytes({30, 20})),
    };
    for (const QString& path : unusable) {
        // The warning, then the dialog again, which is cancelled: nothing is stored.
        session.answerNextOpenFile(path);
        // An empty answer cancels the dialog. Without this second answer the dialog that follows
        // the warning would have none prepared for it.
        session.answerNextOpenFile(std::nullopt);
        expectSearch(u"ALTA DE FICHAS NUEVAS"_s, QFileInfo(path).completeBaseName());
        expectWindow(u"IMAGEN NO VÁLIDA"_s, [&](ui::Form& warning) {
            // No button is clicked: the warning has to be gone by itself once three seconds have
            // passed.
            session.advance(3000);
            EXPECT_FALSE(warning.isVisible());
        });
        // The windows open from this call, so their answers and expectations have to be in place
        // before it.
        main->menu()->items().at(0)->action->trigger();
        expectAllShown();
    }
    // Two dialogs for each of the five files make ten. The count runs over the whole session, so
    // it is taken before the next part opens more.
    EXPECT_EQ(session.openFileDialogs().size(), 2 * std::size(unusable));
    EXPECT_TRUE(checkedCatalogue().records.isEmpty());

    // After the warning another file is chosen: the card is that file's.
    const QByteArray poster = bitmapBytes({24, 16});
    session.answerNextOpenFile(unusable[2]);
    session.answerNextOpenFile(writePicture(u"Bueno.bmp"_s, poster));
    expectSearch(u"ALTA DE FICHAS NUEVAS"_s, u"Bueno"_s);
    expectMessage(u"IMAGEN NO VÁLIDA"_s);
    expectWindow(u"ALTA DE UNA FICHA NUEVA"_s, [&](ui::Form& window) {
        EXPECT_EQ(picture(window)->picture().size(), QSize(24, 16));
        // The title offered is the base name of the file finally accepted, not that of the refused
        // one.
        EXPECT_EQ(edits(window)[1]->text(), u"Bueno"_s);
        click(button(window, u"Archivar Esta Ficha"_s));
    });
    expectMessage(u"LA FICHA HA SIDO ARCHIVADA"_s);
    main->menu()->items().at(0)->action->trigger();
    expectAllShown();
    const CatalogueOnDisk disk = checkedCatalogue();
    ASSERT_EQ(disk.records.size(), 1);
    const QJsonObject card = disk.records[0].toObject();
    EXPECT_EQ(latin1Field(card, "TN"), u"Bueno"_s);
    EXPECT_EQ(latin1Field(card, "NOM"), u"Bueno.bmp"_s);
    EXPECT_EQ(latin1Field(card, "DATOS_SHA256"), sha256(poster));
}

// The cards are written with appendCard, because adding them through the window would refuse such
// pictures, as the test above shows.
TEST_F(CatalogueTest, AStoredPictureThatCannotBeShownIsSaidSoAndTheCardStillOpens) {
    struct Stored {
        const char* title;
        const char* name;
        QByteArray bytes;
        bool warned;
    };
    // In the warned cases the name and the content disagree or the content is no picture; the last
    // card has neither name nor bytes.
    const Stored stored[] = {
        {"Tif", "Cartel.tif", jpegBytes({30, 20}), true},
        {"Roto", "Roto.jpg", QByteArray(3000, 'x'), true},
        {"Disfrazado", "Cartel.gif", bitmapBytes({10, 10}), true},
        // No picture at all: nothing to say.
        {"Sin", "", QByteArray(), false},
    };
    int number = 0;
    for (const Stored& c : stored) {
        Card card;
        card.values[0] = Value::integer(++number, 10);
        // Value 0 is the number, so the blanks start at 1. The title then replaces the blank in
        // value 1, and is what the card is searched by below.
        for (size_t i = 1; i < kCardValues; ++i)
            card.values[i] = Value::string("");
        card.values[1] = Value::string(c.title);
        card.picture = c.bytes.toStdString();
        card.pictureName = c.name;
        ASSERT_EQ(appendCard(card), CardOutcome::Done);
    }
    // Consulted, then corrected: each time the warning, then the window without picture.
    const struct {
        size_t menuItem;
        const char16_t* search;
        const char16_t* window;
        const char16_t* leave;
    } commands[] = {
        {3, u"CONSULTAR FICHAS", u"CONSULTAR FICHAS.", u"Conforme"},
        {1, u"CORREGIR FICHAS ARCHIVADAS", u"CORREGIR UNA FICHA ARCHIVADA", u"Cancelar Esta Ficha"},
    };
    for (const Stored& c : stored) {
        for (const auto& command : commands) {
            expectSearch(QString::fromUtf16(command.search), QString::fromLatin1(c.title));
            if (c.warned) expectMessage(u"IMAGEN DE LA FICHA"_s);
            expectWindow(QString::fromUtf16(command.window), [&](ui::Form& window) {
                EXPECT_TRUE(picture(window)->picture().isNull()) << c.title;
                click(button(window, QString::fromUtf16(command.leave)));
            });
            main->menu()->items().at(command.menuItem)->action->trigger();
            expectAllShown();
        }
    }
    // The pictures are kept as they were.
    const CatalogueOnDisk disk = checkedCatalogue();
    ASSERT_EQ(disk.records.size(), static_cast<qsizetype>(std::size(stored)));
    // Records are matched with the cases by position, in the order they were appended. The size
    // assertion above keeps stored[i] within its array.
    for (qsizetype i = 0; i < disk.records.size(); ++i)
        EXPECT_EQ(latin1Field(disk.records[i].toObject(), "DATOS_SHA256"), sha256(stored[i].bytes));
}

// Posters as people have them today: a PNG, and a camera's picture of 36 megapixels, more
// than a picture read whole may take.
struct PosterCase {
    // The file name is stored as given, with the case of its extension, while format alone decides
    // how the bytes are encoded.
    const char* name;
    const char16_t* file;
    const char* format;
    QSize pixels;
};

class PosterTest : public CatalogueTest, public ::testing::WithParamInterface<PosterCase> {};

TEST_P(PosterTest, StoredWholeShownAndPrinted) {
    const PosterCase& c = GetParam();
    // Each quarter of the picture differs, so a shown or printed copy that was cropped or turned
    // can be told from a whole one.
    const QByteArray bytes = encodedPicture(ui::test::quadrants(c.pixels), c.format);
    const QString file = QString::fromUtf16(c.file);
    addCard(writePicture(file, bytes), QFileInfo(file).completeBaseName());

    const QJsonObject card = checkedCatalogue().records.at(0).toObject();
    EXPECT_EQ(latin1Field(card, "NOM"), file);
    EXPECT_EQ(card.value(u"DATOS_SIZE"_s).toInteger(), bytes.size());
    EXPECT_EQ(latin1Field(card, "DATOS_SHA256"), sha256(bytes));

    withFoundCard(5, QFileInfo(file).completeBaseName(), [&](ui::Form& window) {
        ui::Image* shown = picture(window);
        EXPECT_FALSE(shown->picture().isNull());
        EXPECT_LE(shown->picture().width(), shown->width());
        EXPECT_LE(shown->picture().height(), shown->height());
        // The control is grabbed as painted, so this checks the stretched result on screen and not
        // just the decoded picture.
        const QImage painted = shown->grab().toImage();
        EXPECT_TRUE(ui::test::showsQuadrants(painted, painted.rect()));
        click(button(window, u"Imprimir Esta Ficha"_s));
    });
    ASSERT_EQ(ui::printer().pages().size(), 1u);
    int bitmaps = 0;
    for (const ui::PrintOperation& op : ui::printer().pages()[0].operations) {
        if (op.kind != ui::PrintOperation::Kind::Bitmap) continue;
        ++bitmaps;
        // The limits are the picture's printed area at 300 dots per inch: 88 mm gives 1039.4 dots,
        // taken as 1040, and 122 mm gives 1440.9, taken as 1441.
        EXPECT_LE(op.bitmap.width(), 1040);
        EXPECT_LE(op.bitmap.height(), 1441);
        EXPECT_TRUE(ui::test::showsQuadrants(op.bitmap, op.bitmap.rect()));
    }
    EXPECT_EQ(bitmaps, 1);
    EXPECT_TRUE(session.messages().empty());
}

// 6000 by 6000 is the 36 megapixels, tried in both formats. The last case also has its extension
// in capitals.
INSTANTIATE_TEST_SUITE_P(
    Posters, PosterTest,
    ::testing::Values(PosterCase{"png", u"Cartel.png", "PNG", {400, 580}},
                      PosterCase{"camera", u"Camara.jpg", "JPEG", {6000, 6000}},
                      PosterCase{"cameraPng", u"Camara.PNG", "PNG", {6000, 6000}}),
    [](const auto& info) { return std::string(info.param.name); });

// Cancelling differs from choosing a bad file: no warning is expected, the dialog is not offered
// again, and no card is stored.
TEST_F(CatalogueTest, CancellingThePictureDialogAbandonsTheNewCard) {
    session.answerNextOpenFile(std::nullopt);
    expectSearch(u"ALTA DE FICHAS NUEVAS"_s, u"Nada"_s);
    main->menu()->items().at(0)->action->trigger();
    expectAllShown();
    EXPECT_EQ(session.openFileDialogs().size(), 1u);
    EXPECT_TRUE(checkedCatalogue().records.isEmpty());
}

}  // namespace
}  // namespace cf::app::test
