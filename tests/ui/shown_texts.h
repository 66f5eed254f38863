// What a window shows a user in words, and whether Qt's Spanish translation covers it: every
// text of a window's widgets and actions is collected, and each text that Qt produced is
// checked against the translation that Qt asked for it.
#pragma once

#include <map>
#include <string>

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTranslator>

class QWidget;

namespace cf::ui::test {

// Installed over the program's translators while it lives: answers Qt's texts as the
// program's Spanish translator does, and keeps every text that Qt asked for with the answer.
class TranslationRecorder : public QTranslator {
public:
    TranslationRecorder();
    ~TranslationRecorder() override;

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }

    struct Asked {
        std::string context;
        QString source;
        QString answer;  // empty: not covered
    };
    const std::map<std::pair<std::string, QString>, Asked>& asked() const { return asked_; }
    // How many texts of the context the translation answered.
    int answeredIn(const std::string& context) const;

    // The texts shown that Qt produced without a Spanish answer, each with its context: the
    // source text of an uncovered request, or the source of a covered one shown in place of
    // its answer.
    QStringList english(const QStringList& shown) const;

private:
    mutable std::map<std::pair<std::string, QString>, Asked> asked_;
    mutable bool inside_ = false;
};

// A text as a user reads it: mnemonic ampersands taken out, a shortcut after a tab cut off,
// surrounding white space trimmed.
QString readable(const QString& text);

// Every text the widget and its descendants show or may show: window titles, labels, button
// and group captions, tool tips, status and "What's This" texts, accessible names, place
// holders, combo box and list items, item view headers, tab texts, the texts of their actions,
// and those of the context menus of edits, spin boxes and scroll bars.
QStringList shownTexts(QWidget* root);

}  // namespace cf::ui::test
