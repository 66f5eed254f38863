/*
 * Turns field values into display text, giving an empty text for a value of the wrong type rather
 * than failing. Card numbers are padded with zeros to ten characters; longer ones are not cut.
 */
#include "app/card_text.h"

#include "ui/win1252.h"

namespace cf::app {

QString fieldText(const Value& value) {
    return value.isString() ? ui::fromWindows1252(value.asString()) : QString();
}

QString trimmedFieldText(const Value& value) {
    const QString text = fieldText(value);
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.mid(begin, end - begin);
}

QString tenDigits(int64_t number) {
    // The minus sign takes one of the ten places: -42 gives "-000000042".
    if (number < 0) return u'-' + QString::number(-number).rightJustified(9, u'0');
    return QString::number(number).rightJustified(10, u'0');
}

QString cardNumberText(const Value& value) {
    if (value.isNumber()) return tenDigits(value.asInteger());
    // Blank text converts to 0 and shows as ten zeros.
    return tenDigits(trimmedFieldText(value).toLongLong());
}

}  // namespace cf::app
