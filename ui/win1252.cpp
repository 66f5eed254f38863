/*
 * Converts text between Windows-1252 bytes and Qt strings, one character at a time, through the
 * engine's table.
 */
#include "ui/win1252.h"

#include <QList>

#include "engine/windows1252.h"

namespace cf::ui {

// The table itself is the engine's: the files' bytes have one conversion.
QString fromWindows1252(std::string_view bytes) {
    QString text;
    appendWindows1252(text, bytes);
    return text;
}

void appendWindows1252(QString& text, std::string_view bytes) {
    const qsizetype start = text.size();
    text.resize(start + static_cast<qsizetype>(bytes.size()));
    // Taken after the resize, which may move the text's storage.
    QChar* out = text.data() + start;
    for (char b : bytes)
        *out++ =
            QChar(static_cast<char16_t>(unicodeFromWindows1252(static_cast<unsigned char>(b))));
}

std::string toWindows1252(QStringView text) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    // Going through UCS-4 joins surrogate pairs, so an emoji gives one "?" instead of two.
    for (char32_t c : text.toUcs4())
        bytes.push_back(windows1252FromUnicode(c));
    return bytes;
}

bool heldInWindows1252(QStringView text) {
    for (char32_t c : text.toUcs4())
        if (!::cf::heldInWindows1252(c)) return false;
    return true;
}

}  // namespace cf::ui
