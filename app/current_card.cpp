/*
 * Carries card values between the main window's members, the stored card and the texts of the
 * controls. One index pairs a member in kCardMembers with its value in Card::values and its field
 * in kCardFields, so the three must keep the same order.
 */
#include "app/current_card.h"

#include "ui/win1252.h"

namespace cf::app {

const std::array<Value TPrincipal::*, kCardValues> kCardMembers = {
    &TPrincipal::oNU, &TPrincipal::oTN, &TPrincipal::oTo, &TPrincipal::oAN, &TPrincipal::oNA,
    &TPrincipal::oTE, &TPrincipal::oCL, &TPrincipal::oDu, &TPrincipal::oA1, &TPrincipal::oA2,
    &TPrincipal::oA3, &TPrincipal::oA4, &TPrincipal::oDS, &TPrincipal::oPR, &TPrincipal::oGI,
    &TPrincipal::oFO, &TPrincipal::oMU, &TPrincipal::oDI,
};

std::array<Value, kCardValues> currentValues(const TPrincipal& main) {
    std::array<Value, kCardValues> values;
    for (size_t i = 0; i < kCardValues; ++i)
        values[i] = main.*kCardMembers[i];
    return values;
}

void setCurrentCard(TPrincipal& main, const Card& card) {
    for (size_t i = 0; i < kCardValues; ++i)
        main.*kCardMembers[i] = card.values[i];
    main.oNom = Value::string(card.pictureName);
    main.oMe = Value::string(card.notes);
}

QString cardText(const Value& value) {
    // The number 42 reads 0000000042.
    if (value.isNumber()) return QStringLiteral("%1").arg(value.asInteger(), 10, 10, QChar(u'0'));
    if (value.isString()) return ui::fromWindows1252(value.asString());
    return {};
}

QString withoutTrailingSpaces(QString text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    text.truncate(end);
    return text;
}

QString editText(const Value& value) {
    return withoutTrailingSpaces(cardText(value));
}

// oAN is at index 3, where kCardFields has AN with width 6, so its edit takes 6 characters.
int fieldWidth(Value TPrincipal::*member) {
    for (size_t i = 0; i < kCardValues; ++i)
        if (kCardMembers[i] == member) return kCardFields[i].width;
    return 0;
}

// The result is a string even when the text is all digits; FichaRecNue keeps the numeric oNU away
// from it.
Value textValue(const QString& text) {
    return Value::string(ui::toWindows1252(text));
}

}  // namespace cf::app
