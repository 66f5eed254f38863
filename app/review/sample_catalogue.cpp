/*
 * Makes up film cards, stores them with appendCard and reads one back by title to print it.
 * fillSampleCatalogue comes first, because it has the main window create the table;
 * addFilledSampleCards only appends to it. Both take pictures from samplePoster and notes from
 * notesFor, and both stop at the first card that is not stored, leaving the earlier ones in the
 * table.
 */
#include "app/review/sample_catalogue.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>

#include "app/card_store.h"
#include "app/principal.h"
#include "ui/font.h"
#include "ui/win1252.h"

namespace cf::app {
namespace {

using namespace Qt::StringLiterals;

struct SampleFilm {
    const char16_t* title;
    const char16_t* original;
    const char16_t* year;
    const char16_t* country;
    const char16_t* theme;
    const char16_t* director;
    const char16_t* actor1;
    const char16_t* actor2;
};

// Cards 1 to 8 take these in order. The first entry is also the card printed when no title is
// given, and the one with the long notes.
constexpr SampleFilm kFilms[] = {
    {u"Casablanca", u"Casablanca", u"1942", u"EE.UU.", u"Drama", u"Michael Curtiz",
     u"Humphrey Bogart", u"Ingrid Bergman"},
    {u"El ladrón de bicicletas", u"Ladri di biciclette", u"1948", u"Italia", u"Drama",
     u"Vittorio De Sica", u"Lamberto Maggiorani", u"Enzo Staiola"},
    {u"Bienvenido, Mister Marshall", u"Bienvenido, Mister Marshall", u"1953", u"España", u"Comedia",
     u"Luis García Berlanga", u"José Isbert", u"Lolita Sevilla"},
    {u"Centauros del desierto", u"The Searchers", u"1956", u"EE.UU.", u"Western", u"John Ford",
     u"John Wayne", u"Jeffrey Hunter"},
    {u"Vértigo", u"Vertigo", u"1958", u"EE.UU.", u"Suspense", u"Alfred Hitchcock", u"James Stewart",
     u"Kim Novak"},
    {u"Plácido", u"Plácido", u"1961", u"España", u"Comedia", u"Luis García Berlanga", u"Cassen",
     u"José Luis López Vázquez"},
    {u"El verdugo", u"El verdugo", u"1963", u"España", u"Comedia", u"Luis García Berlanga",
     u"Nino Manfredi", u"Emma Penella"},
    {u"El espíritu de la colmena", u"El espíritu de la colmena", u"1973", u"España", u"Drama",
     u"Víctor Erice", u"Ana Torrent", u"Fernando Fernán Gómez"},
};

constexpr const char16_t* kThemes[] = {u"Drama",    u"Comedia",   u"Western",
                                       u"Suspense", u"Aventuras", u"Musical"};

// The first card's notes run long enough to continue on a second page.
QString notesFor(const QString& title, bool longNotes) {
    QString sessions;
    if (longNotes)
        for (int i = 1; i <= 22; ++i)
            sessions +=
                u"Proyección %1: sala %2, sesión de las %3 horas.\n"_s.arg(i).arg(i % 4 + 1).arg(
                    16 + i % 6);
    // Mixes a blank line, a paragraph of more than 90 columns and lines that begin with a tab,
    // cases that memoLines treats differently.
    return u"Notas de la ficha de «%1».\n\n"
           u"La película se conserva en una copia en buen estado, con el sonido original y los "
           u"rótulos en castellano. El argumento se resume en estas líneas, que el programa "
           u"imprime debajo de la ficha, partidas en palabras enteras.\n"
           u"\tPrimera sesión: cine de verano.\n"
           u"\tSegunda sesión: filmoteca.\n"_s.arg(title) +
           sessions;
}

}  // namespace

QByteArray samplePoster(const QString& title) {
    QImage poster(300, 434, QImage::Format_RGB32);
    const uint hash = qHash(title);
    // The remainder is taken while the hash is unsigned; cast first, a large hash could turn
    // negative, and a hue must lie from 0 to 359.
    poster.fill(QColor::fromHsv(static_cast<int>(hash % 360), 120, 150));
    QPainter painter(&poster);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 6));
    // Leaves 14 pixels on every side: 14 + 272 + 14 = 300 and 14 + 406 + 14 = 434.
    painter.drawRect(14, 14, 272, 406);
    painter.setBrush(QColor(255, 255, 255, 60));
    painter.drawEllipse(QPoint(150, 180), 90, 90);
    painter.setFont(ui::screenFont(u"Arial"_s, 22, true));
    painter.drawText(QRect(24, 300, 252, 100), Qt::AlignCenter | Qt::TextWordWrap, title);
    // Ends the painting before the image is saved; otherwise the painter would stay active on it
    // until the function returns.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    poster.save(&buffer, "JPEG", 85);
    return bytes;
}

bool fillSampleCatalogue(TPrincipal& main, int cards) {
    main.CrearBaseDatos();
    for (int n = 1; n <= cards; ++n) {
        // Index of the card's film: n = 8 takes the last entry of kFilms, n = 9 is the first
        // made-up card.
        const size_t known = static_cast<size_t>(n - 1);
        // Starts as empty strings. Entries 10 and 11 are never set and are stored empty; entry 0
        // is unused, since the number goes straight into the card.
        QStringList values(kCardValues);
        if (known < std::size(kFilms)) {
            const SampleFilm& f = kFilms[known];
            values[1] = QString::fromUtf16(f.title);
            values[2] = QString::fromUtf16(f.original);
            values[3] = QString::fromUtf16(f.year);
            values[4] = QString::fromUtf16(f.country);
            values[5] = QString::fromUtf16(f.theme);
            values[8] = QString::fromUtf16(f.actor1);
            values[9] = QString::fromUtf16(f.actor2);
            values[17] = QString::fromUtf16(f.director);
        } else {
            // Counts down while the card number goes up, so among these cards title order is the
            // reverse of number order: card 9 is 991 and card 40 is 960.
            values[1] = u"Película de archivo %1"_s.arg(1000 - n);
            values[2] = values[1];
            values[3] = QString::number(1930 + n % 60);
            values[4] = u"España"_s;
            // Cycles through the six themes: card 9 has 9 % 6 = 3, "Suspense".
            values[5] = QString::fromUtf16(kThemes[static_cast<size_t>(n) % std::size(kThemes)]);
            values[8] = u"Actor %1"_s.arg(n);
            values[9] = u"Actriz %1"_s.arg(n);
            values[17] = u"Director %1"_s.arg(n % 7);
        }
        // From here on the values depend on the number alone, for the known films too: card 1 is
        // in colour, and each multiple of 3 in black and white.
        values[6] = n % 3 ? u"Color"_s : u"Blanco y Negro"_s;
        values[7] = QString::number(85 + n % 50);
        values[12] = u"Distribuidora %1"_s.arg(n % 5);
        values[13] = u"Productora %1"_s.arg(n % 4);
        values[14] = u"Guionista %1"_s.arg(n % 6);
        values[15] = u"Fotógrafo %1"_s.arg(n % 3);
        values[16] = u"Músico %1"_s.arg(n % 8);
        Card card;
        card.values[0] = Value::integer(n, 10);
        for (size_t i = 1; i < kCardValues; ++i)
            card.values[i] = Value::string(ui::toWindows1252(values[static_cast<qsizetype>(i)]));
        // Only the known films get a picture and notes; the other cards keep those members as Card
        // sets them.
        if (known < std::size(kFilms)) {
            const QByteArray poster = samplePoster(values[1]);
            card.picture = poster.toStdString();
            card.pictureName = ui::toWindows1252(values[1] + u".jpg"_s);
            card.notes = ui::toWindows1252(notesFor(values[1], n == 1));
        }
        if (appendCard(card) != CardOutcome::Done) return false;
    }
    return true;
}

bool printSampleCard(TPrincipal& main, const QString& folder, const QString& title) {
    Card card;
    // The default is a title from kFilms, so it is found only in a catalogue filled by
    // fillSampleCatalogue.
    const QString key = title.isEmpty() ? QString::fromUtf16(kFilms[0].title) : title;
    if (loadCard(ui::toWindows1252(key), &card) != CardOutcome::Done) return false;
    const QString pictureFile = folder + u"/tmp-cartel"_s;
    QFile file(pictureFile);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(card.picture.data(), static_cast<qint64>(card.picture.size()));
    // Closing flushes the bytes to disk; ImprimirFicha gets the picture as a path, not as data.
    file.close();
    const auto& v = card.values;
    main.ImprimirFicha(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11],
                       v[12], v[13], v[14], v[15], v[16], v[17], pictureFile,
                       Value::string(card.notes));
    QFile::remove(pictureFile);
    // Means that the card was loaded and its picture file opened; whether anything was printed has
    // to be checked on the output.
    return true;
}

namespace {

// Values in table order NU to DI; each text as long as its field holds, or nearly.
struct FilledFilm {
    // 64 bits wide, because 9876543210 does not fit in 32.
    int64_t number;
    // Holds no number, so entry i belongs to card value i + 1: the director, at 16, becomes value
    // 17.
    const char16_t* values[kCardValues - 1];
};

// The numbers lie on both sides of the signed 32-bit limit, 2147483647 being the largest that
// fits, and clear of the small numbers of fillSampleCatalogue. The last title is also that of its
// card 3, so two cards then share a title and differ in number.
constexpr FilledFilm kFilledFilms[] = {
    {9876543210,
     {u"La extraña pareja del tren de las once y diez",
      u"The Strange Couple of the Ten-Past-Eleven", u"1959", u"Estados Unidos", u"Ciencia fic.",
      u"Blanco y Negro", u"142", u"Katharine Houghton Hepburn", u"Spencer Bonaventure Tracy",
      u"María Asquerino de la Vega", u"Francisco Rabal Valera Cano", u"Distribuciones Cine Ibérico",
      u"Uninci Producciones y Films", u"Rafael Azcona Fernández Gil",
      u"José Luis Alcaine Escalante", u"Alberto Iglesias Fernández",
      u"Fernando Fernán Gómez Pérez"}},
    {2147483647,
     {u"Historias de la radio y de la televisión hoy", u"Historias de la radio", u"1955", u"España",
      u"Drama social", u"Blanco y Negro", u"110", u"Francisco Rabal", u"Paco Martínez Soria", u"",
      u"", u"", u"", u"", u"", u"", u"José Luis Sáenz de Heredia"}},
    {1000000001,
     {u"El hombre que sabía demasiado sobre las nubes", u"The Man Who Knew Too Much", u"1956",
      u"Reino Unido", u"Suspense", u"Color", u"120", u"James Stewart", u"Doris Day", u"", u"", u"",
      u"", u"", u"", u"", u"Alfred Joseph Hitchcock"}},
    {8888888888,
     {u"Bienvenido, Mister Marshall", u"Bienvenido, Mister Marshall", u"1953", u"España",
      u"Comedia mus.", u"Blanco y Negro", u"78", u"José Isbert", u"Lolita Sevilla", u"", u"", u"",
      u"", u"", u"", u"", u"Luis García-Berlanga Martí"}},
};

}  // namespace

QString filledSampleTitle() {
    // Follows the order of kFilledFilms: another first entry changes the card that is printed.
    return QString::fromUtf16(kFilledFilms[0].values[0]);
}

bool addFilledSampleCards() {
    for (const FilledFilm& film : kFilledFilms) {
        Card card;
        card.values[0] = Value::integer(film.number, 10);
        for (size_t i = 1; i < kCardValues; ++i)
            card.values[i] =
                Value::string(ui::toWindows1252(QString::fromUtf16(film.values[i - 1])));
        // The title serves the poster and the notes as well, so both match the card although all
        // these pictures share one file name.
        const QString title = QString::fromUtf16(film.values[0]);
        card.picture = samplePoster(title).toStdString();
        card.pictureName = ui::toWindows1252(u"cartel.jpg"_s);
        card.notes = ui::toWindows1252(notesFor(title, false));
        if (appendCard(card) != CardOutcome::Done) return false;
    }
    return true;
}

}  // namespace cf::app
