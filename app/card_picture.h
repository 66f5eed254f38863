// A card's picture: the whole content of a picture file, told apart by the extension of its
// file name, shown from the chosen file or, once stored, through a temporary file that the
// card window owns.
#pragma once

#include <optional>
#include <string>

#include <QString>

#include "ui/image.h"

namespace cf::app {

// The kind of picture that a file name's extension names (compared in upper case; trailing
// spaces, as the table pads names, do not count); none for any other extension.
std::optional<ui::PictureKind> pictureKind(const QString& fileName);

// A picture file chosen for a new card, read whole.
struct ChosenPicture {
    // Name and extension, no folder. A name longer than the field that keeps it is shortened
    // before its extension, which tells the picture's kind when the card is shown again.
    QString name;
    QString title;  // the name without its extension: the new card's title
    // False when the file is of no picture kind or cannot be read whole.
    bool usable = false;
    std::string bytes;
    std::optional<ui::PictureKind> kind;
};
ChosenPicture readChosenPicture(const QString& path);

// The temporary file through which a stored picture is shown and printed: made in the
// system's folder for temporary files (prefix "tmp", readable by its owner alone) and
// removed when this ends, so that no picture of the catalogue stays behind.
class TemporaryPicture {
public:
    TemporaryPicture() = default;
    ~TemporaryPicture();
    TemporaryPicture(const TemporaryPicture&) = delete;
    TemporaryPicture& operator=(const TemporaryPicture&) = delete;

    // Writes the bytes to a new temporary file; false (and no file) when it cannot be made
    // or written.
    bool write(const std::string& bytes);
    // The file's path, empty when there is none.
    QString path() const { return path_; }

private:
    void remove();

    QString path_;
};

// Loads the stored picture into the control through the temporary file, by the kind of the
// stored file name; the control stays without picture when there is none to show. False when
// the card has picture bytes that cannot be shown (no picture kind, content of another kind, no
// temporary file).
bool showStoredPicture(ui::Image* control, const std::string& bytes, const QString& fileName,
                       TemporaryPicture* file);

}  // namespace cf::app
