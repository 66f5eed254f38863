// Pictures of a card: stored whole whatever their size, shown and printed back byte for byte
// through a temporary file that goes with its window, and files that give no picture.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include "tests/app/catalogue_fixture.h"
#include "ui/printer.h"

namespace cf::app::test {
namespace {

using namespace Qt::StringLiterals;

// Hashes the bytes handed in, to be compared with the hash of those the catalogue holds.
QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A bitmap padded with trailing bytes to exactly the size (readers go by its header).
QByteArray bitmapOfSize(qsizetype size, QSize pixels) {
    // The padding leaves the header alone, so the picture keeps its size in pixels while the file
    // grows to the size asked for.
    QByteArray bytes = bitmapBytes(pixels);
    // The plain bitmap must not be larger than that size, or there would be nothing to pad. EXPECT
    // is used because ASSERT cannot stand in a function that returns a value.
    EXPECT_LE(bytes.size(), size);
    bytes.append(QByteArray(size - bytes.size(), '\x1A'));
    return bytes;
}

// name ends the name of the test, size is the length of the whole file in bytes, and pixels is the
// picture in it, not used when size is 0.
struct PictureCase {
    const char* name;
    qsizetype size;
    QSize pixels;
};

class CardPictureTest : public CatalogueTest, public ::testing::WithParamInterface<PictureCase> {};

// The same bytes are compared at three points: in the record by size and hash, in the temporary
// file handed to the print, and as a bitmap on the printed page. With size 0 the card has no
// picture, and the window, the temporary file and the page must all do without one.
TEST_P(CardPictureTest, StoredWholeShownAndPrintedBackByteForByte) {
    const PictureCase& c = GetParam();
    const QByteArray bytes = c.size == 0 ? QByteArray() : bitmapOfSize(c.size, c.pixels);
    addCard(writePicture(u"Cartel.bmp"_s, bytes), u"Cartel"_s);

    const CatalogueOnDisk disk = checkedCatalogue();
    ASSERT_EQ(disk.records.size(), 1);
    const QJsonObject card = disk.records[0].toObject();
    EXPECT_EQ(card.value(u"DATOS_SIZE"_s).toInteger(), c.size);
    EXPECT_EQ(latin1Field(card, "DATOS_SHA256"), sha256(bytes));
    EXPECT_EQ(latin1Field(card, "NOM"), u"Cartel.bmp"_s);

    // Printed: the print gets the file that shows the picture, which holds the stored bytes,
    // is the owner's alone and goes when the window has closed.
    QString shownFile;
    withFoundCard(5, u"Cartel"_s, [&](ui::Form& window) {
        EXPECT_EQ(picture(window)->picture().isNull(), c.size == 0);
        if (c.size > 0) {
            EXPECT_EQ(picture(window)->picture().size(), c.pixels);
        }
        // The file exists while the window is open, and there is none at all for an empty picture.
        EXPECT_EQ(temporaryFiles().size(), c.size == 0 ? 0 : 1);
        // Printing also closes the window, so the checks on the print come after it, when the
        // temporary file should be gone.
        click(button(window, u"Imprimir Esta Ficha"_s));
        EXPECT_FALSE(window.isVisible());
    });
    ASSERT_EQ(main->prints.size(), 1u);
    const auto& print = main->prints[0];
    EXPECT_EQ(print.number.asInteger(), 1);
    if (c.size == 0) {
        EXPECT_EQ(print.pictureFile, QString());
    } else {
        EXPECT_TRUE(QFileInfo(print.pictureFile).fileName().startsWith(u"tmp"_s));
        // The bytes noted with the print are needed here, because the file can no longer be read
        // at this point.
        ASSERT_TRUE(print.pictureBytes.has_value());
        EXPECT_EQ(print.pictureBytes->size(), bytes.size());
        // Compared inside EXPECT_TRUE, since EXPECT_EQ would write out up to eight megabytes when
        // it fails.
        EXPECT_TRUE(*print.pictureBytes == bytes);
        EXPECT_FALSE(QFileInfo::exists(print.pictureFile));
    }
    // The printed page holds the picture read from that file, and the print left nothing
    // behind.
    EXPECT_EQ(session.previewsShown(), 1);
    ASSERT_EQ(ui::printer().pages().size(), 1u);
    // Counts the bitmap operations on the page: one for a card with a picture, none for a card
    // without.
    int bitmaps = 0;
    for (const ui::PrintOperation& op : ui::printer().pages()[0].operations)
        bitmaps += op.kind == ui::PrintOperation::Kind::Bitmap;
    EXPECT_EQ(bitmaps, c.size == 0 ? 0 : 1);
    EXPECT_TRUE(session.messages().empty());
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

// The sizes cover nothing, 4096 bytes, one byte more, and eight megabytes. At three bytes a pixel,
// 1672 by 1672 makes 8386752 bytes, which just fits in 8 << 20 = 8388608. The names are plain
// letters because they become part of the test names.
INSTANTIATE_TEST_SUITE_P(Sizes, CardPictureTest,
                         ::testing::Values(PictureCase{"empty", 0, {}},
                                           PictureCase{"onePiece", 4096, {20, 20}},
                                           PictureCase{"onePieceAndAByte", 4097, {20, 20}},
                                           PictureCase{"eightMegabytes", 8 << 20, {1672, 1672}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Looks at the temporary file while a consultation has it open, then checks that it is gone once
// the window has closed.
TEST_F(CatalogueTest, TheTemporaryFileIsTheOwnersAloneAndGoesWithTheConsultation) {
    addCard(writePicture(u"Uno.gif"_s,
                         [] {
                             // Two colours and every pixel set to the second, white: a small
                             // picture with a palette, as GIF needs.
                             QImage image(16, 16, QImage::Format_Indexed8);
                             image.setColorCount(2);
                             image.setColor(0, qRgb(0, 0, 0));
                             image.setColor(1, qRgb(255, 255, 255));
                             image.fill(1);
                             QByteArray gif;
                             QBuffer buffer(&gif);
                             buffer.open(QIODevice::WriteOnly);
                             // The platform's readers may write no GIF: a bitmap is stored then,
                             // unshown.
                             if (!image.save(&buffer, "GIF")) gif = bitmapBytes({16, 16});
                             // Either way the card has bytes under a GIF name, so a temporary file
                             // is written. What the window shows of it is not checked.
                             return gif;
                         }()),
            u"Uno"_s);
    withFoundCard(4, u"Uno"_s, [&](ui::Form& window) {
        const QStringList files = temporaryFiles();
        // Ends the handler here when there is no file, since files[0] is read next.
        ASSERT_EQ(files.size(), 1);
        EXPECT_TRUE(files[0].startsWith(u"tmp"_s));
        // The list holds bare names, so the folder is put back in front of them.
        const QFileInfo info(QDir(qEnvironmentVariable("TMPDIR")).filePath(files[0]));
        // Takes the owner's read and write bits away; whatever is left, such as a right for the
        // group or for others, makes the check fail.
        EXPECT_EQ(info.permissions() &
                      ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
                  QFileDevice::Permissions());
        click(button(window, u"Conforme"_s));
    });
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

// Three files without a usable picture must each still give a complete card that can be archived
// and consulted. They differ in what is stored: nothing for a wrong kind or a missing file, the
// whole content for a damaged one.
TEST_F(CatalogueTest, FilesThatGiveNoPictureLeaveTheCardWithoutOne) {
    // The bytes run 0, 31, 62 and so on, modulo 256. A JPEG file starts with 255, 216, so no
    // reader can take this for one.
    QByteArray notAPicture(5000, '\0');
    for (qsizetype i = 0; i < notAPicture.size(); ++i)
        notAPicture[i] = static_cast<char>(i * 31);
    struct Chosen {
        QString path;
        QString title;
        qsizetype storedSize;  // -1: nothing stored
        QString storedName;
    };
    // The cards are stored in this order, and the loop at the end matches records to cases by
    // position.
    const Chosen cases[] = {
        // Of no picture kind: no picture at all.
        {writePicture(u"Notas.txt"_s, "texto"), u"Notas"_s, 0, QString()},
        // Cannot be read.
        {QDir(workPath(QString())).filePath(u"Falta.jpg"_s), u"Falta"_s, 0, QString()},
        // Of a picture kind but not such a picture: kept whole, shown as nothing.
        {writePicture(u"Roto.jpg"_s, notAPicture), u"Roto"_s, notAPicture.size(), u"Roto.jpg"_s},
    };
    for (const Chosen& chosen : cases) {
        session.answerNextOpenFile(chosen.path);
        expectSearch(u"ALTA DE FICHAS NUEVAS"_s, chosen.title);
        expectWindow(u"ALTA DE UNA FICHA NUEVA"_s, [&](ui::Form& window) {
            EXPECT_TRUE(picture(window)->picture().isNull());
            // The title is offered from the file's name even when the file gives no picture or
            // does not exist.
            EXPECT_EQ(edits(window)[1]->text(), chosen.title);
            click(button(window, u"Archivar Esta Ficha"_s));
        });
        expectMessage(u"LA FICHA HA SIDO ARCHIVADA"_s);
        main->menu()->items().at(0)->action->trigger();
        expectAllShown();
        // Consulted at once, to show that a card stored without a usable picture opens without a
        // message or a picture.
        withFoundCard(4, chosen.title, [&](ui::Form& window) {
            EXPECT_TRUE(picture(window)->picture().isNull());
            click(button(window, u"Conforme"_s));
        });
    }
    const CatalogueOnDisk disk = checkedCatalogue();
    ASSERT_EQ(disk.records.size(), 3);
    // A stored size of 0 goes with an empty name, so a file that was turned down leaves no trace
    // in the record.
    for (size_t i = 0; i < 3; ++i) {
        const QJsonObject card = disk.records[static_cast<qsizetype>(i)].toObject();
        EXPECT_EQ(latin1Field(card, "TN"), cases[i].title);
        EXPECT_EQ(card.value(u"DATOS_SIZE"_s).toInteger(), cases[i].storedSize);
        EXPECT_EQ(latin1Field(card, "NOM"), cases[i].storedName);
    }
    // The damaged file is kept exactly as it was, although it cannot be shown.
    EXPECT_EQ(latin1Field(disk.records[2].toObject(), "DATOS_SHA256"), sha256(notAPicture));
}

// nullopt is the answer of a cancelled dialog. No card window and no message are expected after
// it, and the catalogue must stay empty.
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
