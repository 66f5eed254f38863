// An image control. With automatic sizing on (the default) it takes the size of its picture;
// stretched, the picture fills the control; centred, it stands in the control's middle;
// otherwise at its top left corner. A mask colour makes the picture's pixels of exactly that
// colour transparent.
#pragma once

#include <optional>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "ui/colour.h"
#include "ui/control.h"

namespace cf::ui {

// Kinds of picture files, as the program tells them apart by their extension.
enum class PictureKind { Bitmap, Icon, Jpeg, Gif, Png };

// Reads a picture file as the given kind; content of another kind is no picture. A picture larger
// than the bound in either direction is decoded straight at the bound's size (width and height
// each, as a stretched picture is shown), so that pictures of any size a camera makes are read
// quickly, in little memory and within Qt's allocation limit; an empty bound reads it at its own
// size. A null picture when it cannot be read.
QImage readPicture(const QString& path, PictureKind kind, QSize bound = {});

// The kind that a file's content shows, of those above; none for other content.
std::optional<PictureKind> pictureKindOfContent(const QString& path);

class Image : public Control<QWidget> {
    Q_OBJECT

public:
    explicit Image(QWidget* parent);

    void setAutoSize(bool on);
    bool autoSize() const { return autoSize_; }
    void setStretch(bool on);
    bool stretch() const { return stretch_; }
    void setCentre(bool on);
    bool centre() const { return centre_; }

    // A bitmap of the program's resources; false when there is none of that name.
    bool loadBitmapResource(const QString& name, std::optional<ColourRef> mask);
    // A picture file read as the given kind; false (and no picture) when it cannot be read. A
    // stretched control without automatic sizing reads it at no more than its own size.
    bool loadFromFile(const QString& path, PictureKind kind);
    void setPicture(const QImage& picture, std::optional<ColourRef> mask = std::nullopt);
    void clearPicture();

    // The picture as it is painted: mask colour already made transparent.
    const QImage& picture() const { return picture_; }
    std::optional<ColourRef> maskColour() const { return mask_; }
    // Where the picture is painted inside the control.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void adjustToPicture();

    bool autoSize_ = true;
    bool stretch_ = false;
    bool centre_ = false;
    QImage picture_;
    QPixmap pixmap_;
    std::optional<ColourRef> mask_;
};

// A copy in which the pixels of the mask colour are fully transparent.
QImage withMaskColour(const QImage& picture, ColourRef mask);

}  // namespace cf::ui
