// The kind of a card's picture, by the extension of its file name.
#include <gtest/gtest.h>

#include "app/card_picture.h"

namespace cf::app {
namespace {

TEST(PictureKindTest, ExtensionsComparedInUpperCaseAndTrailingSpacesIgnored) {
    using ui::PictureKind;
    // Only what follows the last dot counts, and it must match whole: a.b.JPEG is a Jpeg, while
    // cartel.jpg.txt and .jpgx give no kind. A name with no dot, or an empty one, gives none
    // either.
    const std::pair<const char*, std::optional<PictureKind>> cases[] = {
        {"cartel.bmp", PictureKind::Bitmap},
        {"Icono.ICO", PictureKind::Icon},
        {"Casablanca.jpg", PictureKind::Jpeg},
        {"a.b.JPEG", PictureKind::Jpeg},
        {"Casablanca.Jpg                              ", PictureKind::Jpeg},
        {"anim.gif", PictureKind::Gif},
        {"cartel.png", PictureKind::Png},
        {"CARTEL.PNG  ", PictureKind::Png},
        {"cartel.tif", std::nullopt},
        {"cartel.jpg.txt", std::nullopt},
        {"sinextension", std::nullopt},
        {".jpgx", std::nullopt},
        {"", std::nullopt},
    };
    // The name goes into the failure text, since the loop alone would not tell which row broke.
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(pictureKind(QString::fromUtf8(name)), kind) << name;
}

}  // namespace
}  // namespace cf::app
