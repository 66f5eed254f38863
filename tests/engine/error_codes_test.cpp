/*
 * Pins the Spanish text of every error code that has one, and the fallback for codes that have
 * none.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/error_report.h"

namespace cf {
namespace {

struct CodeText {
    uint32_t code;
    const char* text;  // Windows-1252
};

// The codes have gaps, and 667 to 669 share one text. A hexadecimal escape takes in every
// hexadecimal digit that follows it, so a new text with a digit or a letter from a to f right
// after an accented letter must be split into two literals.
constexpr CodeText kTexts[] = {
    {1, "Error de argumento"},
    {2, "Error de rango"},
    {3, "Desbordamiento en cadena de caracteres"},
    {4, "Desbordamiento num\xE9rico"},
    {5, "Divisi\xF3n por cero"},
    {6, "Error num\xE9rico"},
    {7, "Error de sintaxis"},
    {8, "Operaci\xF3n demasiado compleja"},
    {11, "Poca memoria"},
    {12, "Funci\xF3n no definida"},
    {13, "No existe el m\xE9todo"},
    {14, "No existe la variable"},
    {15, "No existe el alias"},
    {16, "No existe la variable de instancia"},
    {17, "Alias con caracteres no v\xE1lidos"},
    {18, "Alias actualmente en uso"},
    {20, "Error de creaci\xF3n"},
    {21, "Error de apertura"},
    {22, "Error de cierre"},
    {23, "Error de lectura"},
    {24, "Error de escritura"},
    {25, "Error de impresi\xF3n"},
    {30, "Operaci\xF3n no soportada"},
    {31, "L\xEDmite excedido"},
    {32, "Se detect\xF3 corrupci\xF3n"},
    {33, "Error de tipo de datos"},
    {34, "Error de anchura de datos"},
    {35, "Area de trabajo no usada"},
    {36, "Area de trabajo no indexada"},
    {37, "Se requiere uso exclusivo"},
    {38, "Se requiere bloqueo"},
    {39, "Escritura no autorizada"},
    {40, "Fallo en el bloqueo de adici\xF3n"},
    {41, "Fallo en bloqueo"},
    {667, "Fallo en la pila de evaluaci\xF3n"},
    {668, "Fallo en la pila de evaluaci\xF3n"},
    {669, "Fallo en la pila de evaluaci\xF3n"},
    {9997, "Fallo en la recuperaci\xF3n de un error"},
    {9998, "Error no recuperable"},
};

TEST(ErrorCodes, EveryCodeHasItsText) {
    for (const CodeText& c : kTexts)
        EXPECT_STREQ(errorCodeText(c.code), c.text) << c.code;
}

TEST(ErrorCodes, TextsAreWindows1252) {
    // e-acute is the single byte 0xE9, not a UTF-8 sequence.
    EXPECT_EQ(std::string(errorCodeText(4)), std::string("Desbordamiento num") + '\xE9' + "rico");
}

TEST(ErrorCodes, CodesWithoutTextReadInternalError) {
    // The codes are picked from the gaps and their edges: 9 and 10 lie between 8 and 11, 666 and
    // 670 on either side of the shared texts, and 9996 and 9999 around the last two. Code 0 gets
    // the same fallback, so it does not stand for "no error".
    for (uint32_t code :
         {0u, 9u, 10u, 19u, 26u, 29u, 42u, 666u, 670u, 1101u, 9001u, 9996u, 9999u, 65535u, 100000u})
        EXPECT_STREQ(errorCodeText(code), "Error interno") << code;
}

}  // namespace
}  // namespace cf
