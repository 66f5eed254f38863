// Qt's own texts (the standard dialogs, their buttons, tool tips and context menus) in Spanish,
// whatever language the system is set to: Qt's Spanish catalogue, with a Spanish locale for the
// names of days, months and sizes that the dialogs show.
#pragma once

#include <memory>

#include <QString>
#include <QTranslator>

namespace cf::ui {

// Answers Qt's texts from the Spanish catalogue that the system's Qt installation carries.
class SpanishTranslator : public QTranslator {
    Q_OBJECT

public:
    SpanishTranslator();
    ~SpanishTranslator() override;

    // Whether the catalogue was found and read.
    bool loaded() const { return loaded_; }
    // The file the catalogue is read from.
    static QString catalogueFile();

    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override;

private:
    std::unique_ptr<QTranslator> catalogue_;
    bool loaded_ = false;
};

// Makes Spanish the locale of every widget made from now on and installs the translator for
// Qt's texts; the translator stays installed while the answer lives.
std::unique_ptr<SpanishTranslator> useSpanish();

// The translator installed by useSpanish(), or null.
const SpanishTranslator* spanishTranslator();

}  // namespace cf::ui
