/*
 * Makes Qt's own texts come out in Spanish. useSpanish() sets the default locale, installs a
 * translator and remembers it for spanishTranslator(). For each text, translate() asks the
 * corrections first, then the loaded catalogue, and the supplement only when the catalogue has no
 * answer. The caller owns the translator; the pointer kept here is cleared when that object is
 * destroyed.
 */
#include "ui/translations.h"

#include <cstring>

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>

namespace cf::ui {
namespace {

const SpanishTranslator* g_installed = nullptr;

// Texts of Qt's standard dialogs that the Spanish catalogue of Qt 6.4 lacks, in the words the
// catalogue uses for its neighbours.
struct Supplement {
    const char* context;
    const char* source;
    const char16_t* spanish;
};

// Context and source must match Qt's strings byte for byte, or the entry is never found. An entry
// that the catalogue also answers has no effect here; to override the catalogue it belongs in
// kCorrections.
constexpr Supplement kSupplement[] = {
    {"QAbstractFileIconProvider", "Drive", u"Unidad"},
    {"QAbstractFileIconProvider", "Folder", u"Carpeta"},
    {"QAbstractFileIconProvider", "File Folder", u"Carpeta de archivos"},
    {"QAbstractFileIconProvider", "Shortcut", u"Acceso directo"},
    {"QAbstractFileIconProvider", "Alias", u"Alias"},
    {"QAbstractFileIconProvider", "File", u"Archivo"},
    {"QAbstractFileIconProvider", "%1 File", u"Archivo %1"},
    {"QPrintPropertiesWidget", "Advanced", u"Avanzado"},
    {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.",
     u"Hay opciones que entran en conflicto. Corríjalas, por favor."},
    // The advanced options of a printer with a driver description.
    {"QPPDOptionsModel", "Name", u"Nombre"},
    {"QPPDOptionsModel", "Value", u"Valor"},
    {"QPrintSettingsOutput", "Double Sided Printing", u"Impresión a doble cara"},
    {"QPrintSettingsOutput", "Off", u"Desactivada"},
    {"QPrintSettingsOutput", "Long side binding", u"Encuadernación por el lado largo"},
    {"QPrintSettingsOutput", "Short side binding", u"Encuadernación por el lado corto"},
    {"QPrintSettingsOutput", "Pages", u"Páginas"},
    {"QPrintSettingsOutput",
     "Specify pages or ranges separated by commas. Ranges are specified by two numbers "
     "separated by a hyphen. E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
     u"Indique páginas o intervalos separados por comas. Un intervalo son dos números "
     u"separados por un guion. Por ejemplo: 3,5-7,9 imprime las páginas 3, 5, 6, 7 y 9."},
};

// Answers of the catalogue that are wrong: these go first.
constexpr Supplement kCorrections[] = {
    // The catalogue lost the first letter.
    {"QFileDialog", "Go to the parent directory", u"Ir al directorio superior"},
};

template <size_t N>
QString lookUp(const Supplement (&table)[N], const char* context, const char* source) {
    // strcmp must not be given a null pointer. The null string returned here, as for a text not
    // found, tells Qt that there is no translation.
    if (!context || !source) return {};
    for (const Supplement& s : table)
        if (std::strcmp(s.context, context) == 0 && std::strcmp(s.source, source) == 0)
            return QString::fromUtf16(s.spanish);
    return {};
}

}  // namespace

QString SpanishTranslator::catalogueFile() {
    // Debian's qt6-translations-l10n puts it where Qt looks for its own translations.
    return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        .filePath(QStringLiteral("qtbase_es.qm"));
}

SpanishTranslator::SpanishTranslator() : catalogue_(std::make_unique<QTranslator>()) {
    loaded_ = catalogue_->load(catalogueFile());
}

SpanishTranslator::~SpanishTranslator() = default;

QString SpanishTranslator::translate(const char* context, const char* sourceText,
                                     const char* disambiguation, int n) const {
    // Without the catalogue even the two tables stay unused, so the dialogs keep Qt's source texts
    // throughout instead of mixing two languages.
    if (!loaded_) return {};
    if (QString corrected = lookUp(kCorrections, context, sourceText); !corrected.isEmpty())
        return corrected;
    const QString answer = catalogue_->translate(context, sourceText, disambiguation, n);
    return answer.isEmpty() ? lookUp(kSupplement, context, sourceText) : answer;
}

// The base class judges by its own data, which stays empty because the catalogue is loaded into a
// separate translator. Qt would then take this one for empty and send no language change event
// when it is installed.
bool SpanishTranslator::isEmpty() const {
    return false;
}

// Needs an existing application object to install into. The locale is set even when the catalogue
// fails to load; loaded() on the result tells which happened.
std::unique_ptr<SpanishTranslator> useSpanish() {
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    auto translator = std::make_unique<SpanishTranslator>();
    QCoreApplication::installTranslator(translator.get());
    SpanishTranslator* installed = translator.get();
    g_installed = installed;
    // Compares addresses only, since the object is already being destroyed. After a second call,
    // the end of the first translator leaves the second one remembered.
    QObject::connect(installed, &QObject::destroyed, [installed] {
        if (g_installed == installed) g_installed = nullptr;
    });
    return translator;
}

const SpanishTranslator* spanishTranslator() {
    return g_installed;
}

}  // namespace cf::ui
