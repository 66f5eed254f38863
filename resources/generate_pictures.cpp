// Writes the program's pictures into a folder: bitmaps/, icons/ and cursors/ with one PNG per
// resource, named as the program names the resource, in upper case.
//
//   cf_generate_pictures <output folder> <version>
#include <cstdio>

#include <QDir>
#include <QGuiApplication>

#include "resources/pictures.h"

namespace {

bool save(const QImage& image, const QString& folder, const QString& name) {
    if (!QDir().mkpath(folder)) return false;
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output folder> <version>\n", argv[0]);
        return 2;
    }
    // Drawing text needs a font database, not a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString version = QString::fromLocal8Bit(argv[2]);
    using namespace cf::pictures;

    bool ok =
        save(opaque24(background()), out + QStringLiteral("/bitmaps"), QStringLiteral("FONMENU"));
    for (int i = 0; i <= static_cast<int>(ToolPicture::Ayuda); ++i) {
        const auto which = static_cast<ToolPicture>(i);
        ok = save(opaque24(toolButton(which)), out + QStringLiteral("/bitmaps"),
                  toolButtonResourceName(which)) &&
             ok;
    }
    ok = save(opaque24(emblem(version)), out + QStringLiteral("/bitmaps"),
              QStringLiteral("FAROLUX")) &&
         ok;
    ok = save(programIcon(), out + QStringLiteral("/icons"), QStringLiteral("CINEFOLIO")) && ok;

    QPoint hotSpot;
    QImage cursor = handCursor(&hotSpot);
    cursor.setText(QStringLiteral("HotSpotX"), QString::number(hotSpot.x()));
    cursor.setText(QStringLiteral("HotSpotY"), QString::number(hotSpot.y()));
    ok = save(cursor, out + QStringLiteral("/cursors"), QStringLiteral("CRHANDPOINT")) && ok;
    return ok ? 0 : 1;
}
