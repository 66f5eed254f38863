/*
 * Reads a chosen picture file into memory, and shows stored picture bytes by writing them to a
 * temporary file that the image control loads. Both ways take the picture's kind from the file
 * name alone, so the name kept with the bytes must keep its extension. A TemporaryPicture owns one
 * file at most and removes it before the next write or when it is destroyed.
 */
#include "app/card_picture.h"

#include <QFile>
#include <QFileInfo>

#include "app/film_table.h"
#include "platform/env.h"
#include "platform/whole_file.h"

namespace cf::app {

using namespace Qt::StringLiterals;

std::optional<ui::PictureKind> pictureKind(const QString& fileName) {
    QString name = fileName;
    while (name.endsWith(u' '))
        name.chop(1);
    // Only the last dot counts: "a.b.jpg" gives ".JPG".
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) return std::nullopt;
    const QString extension = name.mid(dot).toUpper();
    if (extension == u".BMP") return ui::PictureKind::Bitmap;
    if (extension == u".ICO") return ui::PictureKind::Icon;
    if (extension == u".JPG" || extension == u".JPEG") return ui::PictureKind::Jpeg;
    if (extension == u".GIF") return ui::PictureKind::Gif;
    if (extension == u".PNG") return ui::PictureKind::Png;
    return std::nullopt;
}

ChosenPicture readChosenPicture(const QString& path) {
    const QFileInfo info(path);
    ChosenPicture chosen;
    chosen.name = info.fileName();
    chosen.title = info.completeBaseName();
    chosen.kind = pictureKind(chosen.name);
    // With ".jpeg" the base keeps kPictureNameWidth - 5 characters, so the result fills the width
    // exactly. The title was taken before this and stays whole.
    if (chosen.kind && chosen.name.size() > kPictureNameWidth) {
        const QString extension = u"."_s + info.suffix();
        chosen.name = chosen.name.left(kPictureNameWidth - extension.size()) + extension;
    }
    chosen.usable = chosen.kind &&
                    platform::readWholeFile(QFile::encodeName(path).toStdString(), &chosen.bytes);
    // Never a part of a file that could not be read to its end.
    if (!chosen.usable) chosen.bytes.clear();
    return chosen;
}

TemporaryPicture::~TemporaryPicture() {
    remove();
}

void TemporaryPicture::remove() {
    if (path_.isEmpty()) return;
    platform::env().remove(QFile::encodeName(path_).toStdString());
    path_.clear();
}

bool TemporaryPicture::write(const std::string& bytes) {
    remove();
    const std::string made = platform::env().createTempFile();
    if (made.empty()) return false;
    if (!platform::writeWholeFile(made, bytes)) {
        // path_ is not set yet, so the destructor would not find this file.
        platform::env().remove(made);
        return false;
    }
    path_ = QFile::decodeName(made.c_str());
    return true;
}

bool showStoredPicture(ui::Image* control, const std::string& bytes, const QString& fileName,
                       TemporaryPicture* file) {
    if (bytes.empty()) return true;
    // The bytes are written before the kind is tested, so after a false for an unknown extension
    // the file can still exist and path() names it.
    const auto kind = pictureKind(fileName);
    return file->write(bytes) && kind && control->loadFromFile(file->path(), *kind);
}

}  // namespace cf::app
