// Writes the program's icon for the desktop's icon theme: hicolor/NxN/apps/NAME.png for each
// size given and hicolor/scalable/apps/NAME.svg.
//
//   cf_generate_desktop_icons <output folder> <icon name> <size>...
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include "resources/pictures.h"

namespace {

bool writeFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder + u'/' + name;
    QFile file(path);
    // The tests run in order: the folder must exist before the file can be opened. A short write
    // counts as failure, and the flush brings out an error that buffering would otherwise hide
    // until the file closes.
    if (QDir().mkpath(folder) && file.open(QIODevice::WriteOnly) &&
        file.write(bytes) == bytes.size() && file.flush())
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

bool writeImage(const QString& folder, const QString& name, const QImage& image) {
    const QString path = folder + u'/' + name;
    if (QDir().mkpath(folder) && image.save(path, "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <output folder> <icon name> <size>...\n", argv[0]);
        return 2;
    }
    // Must come before the application object, which picks its platform plugin when it is made;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/hicolor");
    const QString name = QString::fromLocal8Bit(argv[2]);
    bool ok = true;
    for (int i = 3; i < argc; ++i) {
        bool number = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&number);
        // A bad size ends the run at once with 2, and pictures of earlier sizes stay on disk. A
        // failed write only clears ok, and the remaining pictures are still tried.
        if (!number || size < 1 || size > 1024) {
            std::fprintf(stderr, "not an icon size: %s\n", argv[i]);
            return 2;
        }
        const QString folder = out + QStringLiteral("/%1x%1/apps").arg(size);
        // The call stands left of && so that it runs even when ok is already false.
        ok = writeImage(folder, name + QStringLiteral(".png"), cf::pictures::desktopIcon(size)) &&
             ok;
    }
    ok = writeFile(out + QStringLiteral("/scalable/apps"), name + QStringLiteral(".svg"),
                   cf::pictures::desktopIconSvg()) &&
         ok;
    return ok ? 0 : 1;
}
