#include "ui/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>

namespace cf::ui {
namespace {

const SpanishTranslator* g_installed = nullptr;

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
    return loaded_ ? catalogue_->translate(context, sourceText, disambiguation, n) : QString();
}

bool SpanishTranslator::isEmpty() const {
    return !loaded_ || catalogue_->isEmpty();
}

std::unique_ptr<SpanishTranslator> useSpanish() {
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    auto translator = std::make_unique<SpanishTranslator>();
    QCoreApplication::installTranslator(translator.get());
    SpanishTranslator* installed = translator.get();
    g_installed = installed;
    QObject::connect(installed, &QObject::destroyed, [installed] {
        if (g_installed == installed) g_installed = nullptr;
    });
    return translator;
}

const SpanishTranslator* spanishTranslator() {
    return g_installed;
}

}  // namespace cf::ui
