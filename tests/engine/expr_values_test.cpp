// What texts evaluate to: literals, operators and their precedence, and every function.
#include <gtest/gtest.h>

#include "engine/date.h"
#include "tests/engine/expr_fixture.h"

namespace cf {
namespace {

using test::sameValue;

// Tables of expression texts, each paired with the value it must give. check() compiles and
// evaluates every text against the fixture's fake work areas, compares the result through
// sameValue() and then looks at the errors the fixture's handler recorded. The short helpers below
// build the expected values. Because sameValue() also compares whether a number is integral, its
// width and its decimals, an expected number must have the right form and not just the right
// amount. Only the last test leaves this path and calls defaultNumberWidth() directly.
Value S(std::string_view s) {
    return Value::string(s);
}
// No width is given, so an expected I(43) also demands that the result carries no field width,
// unlike Value::integer(42, 5).
Value I(int64_t n) {
    return Value::integer(n);
}
Value N(double d, uint16_t decimals) {
    return Value::number(d, 0, decimals);
}
Value L(bool b) {
    return Value::logical(b);
}
Value D(int y, int m, int d) {
    return Value::date(julianFromCivil(y, m, d));
}

struct ValueCase {
    std::string text;
    Value expected;
};

class ExprValues : public test::ExpressionTest {
protected:
    // A text that yields no value ends the whole table, since ASSERT_TRUE returns from this
    // method; a wrong value or a raised error only marks its case and the loop goes on.
    void check(const std::vector<ValueCase>& cases) {
        for (const ValueCase& c : cases) {
            SCOPED_TRACE(c.text);
            const std::optional<Value> v = test::evaluated(c.text);
            ASSERT_TRUE(v.has_value());
            EXPECT_TRUE(sameValue(*v, c.expected));
            EXPECT_TRUE(seen_.empty()) << "raised " << seen_.size() << " failures";
            // Errors are dropped after each case, so that one failing text is not blamed on those
            // that follow.
            seen_.clear();
        }
    }
};

// The decimals come from the digits as written, so 1.50 has two. A literal above
// 9223372036854775807 no longer fits an integer and becomes a floating-point number with no
// decimals.
TEST_F(ExprValues, Literals) {
    check({
        {"1", I(1)},
        {"1.50", N(1.5, 2)},
        {".5", N(0.5, 1)},
        {"007", I(7)},
        {"12345678901234567890", N(12345678901234567890.0, 0)},
        {"\"abc\"", S("abc")},
        {"'abc'", S("abc")},
        {"[abc]", S("abc")},
        {"'say \"hi\" [x]'", S("say \"hi\" [x]")},
        {"\"\"", S("")},
        {"'\xD1\xE9\x01'", S("\xD1\xE9\x01")},
        {".T.", L(true)},
        {".f.", L(false)},
        {".y.", L(true)},
        {".N.", L(false)},
        {" \t 1 \r\n", I(1)},
    });
}

// Sums take the larger count of decimals, products add them (1 + 2 = 3 for 1.5*1.25), and a
// quotient that is not whole has at least two. 6/3 stays an integer. Decimals do not round the
// stored value: 1/3*3 gives 1.0, where a rounded 0.33 would give 0.99. Integer results that
// overflow turn into floating-point numbers, and % takes the sign of its left operand.
TEST_F(ExprValues, Arithmetic) {
    check({
        {"1+2*3", I(7)},
        {"(1+2)*3", I(9)},
        {"2*3+4*5", I(26)},
        {"10-4-3", I(3)},
        {"100/10/5", I(2)},
        {"2*-3", I(-6)},
        {"-2+5", I(3)},
        {"- -2", I(2)},
        {"+3", I(3)},
        {"-(1.25)", N(-1.25, 2)},
        {"7%3", I(1)},
        {"-7%3", I(-1)},
        {"7.5%2", N(1.5, 1)},
        {"7/2", N(3.5, 2)},
        {"6/3", I(2)},
        {"1/3*3", N(1.0, 2)},
        {"7.125/2", N(3.5625, 3)},
        {"1.5+1.25", N(2.75, 2)},
        {"1.5-2", N(-0.5, 1)},
        {"1.5*1.25", N(1.875, 3)},
        {"9223372036854775807+1", N(9223372036854775808.0, 0)},
        {"-9223372036854775807-2", N(-9223372036854775809.0, 0)},
        {"4611686018427387904*2", N(9223372036854775808.0, 0)},
        {"NU+1", I(43)},
        {"PRECIO*2", N(25.0, 2)},
    });
}

// The minus sign moves the trailing blanks of the left text to the end, so the total length is
// kept: 'a  '-'b ' is "a", "b ", then the two moved blanks. An empty text is not contained in any
// other for $.
TEST_F(ExprValues, Texts) {
    check({
        {"'ab'+'cd'", S("abcd")},
        {"'ab  '-'cd'", S("abcd  ")},
        {"'a  '-'b '", S("ab   ")},
        {"'   '-'x'", S("x   ")},
        {"TITULO+'!'", S("Casablanca  !")},
        {"TITULO-'!'", S("Casablanca!  ")},
        {"NOTAS+'!'", S("Bogart!")},
        {"'b'$'abc'", L(true)},
        {"'bd'$'abc'", L(false)},
        {"''$'abc'", L(false)},
        {"'Bog'$NOTAS", L(true)},
    });
}

// The != operator is the opposite of the prefix rule of "=", so 'ABC'!='AB' is false, while ==
// wants equal lengths: TITULO keeps its two trailing blanks and differs from 'Casablanca'. The
// pair around 9007199254740992 shows integers compared as integers, as both would round to the
// same double. Comparisons group from the left, so 1<2=.T. is (1<2)=.T.
TEST_F(ExprValues, Comparisons) {
    check({
        // Texts: "=" compares as much of the left one as the right one is long.
        {"'ABC'='AB'", L(true)},
        {"'AB'='ABC'", L(false)},
        {"'ABC'=''", L(true)},
        {"''='A'", L(false)},
        {"TITULO='Casa'", L(true)},
        {"'ABC'=='AB'", L(false)},
        {"'AB'=='AB'", L(true)},
        {"TITULO=='Casablanca'", L(false)},
        {"'ABC'!='AB'", L(false)},
        {"'ABC'<>'ABD'", L(true)},
        {"'ABC'#'ABC'", L(false)},
        {"'A'<'B'", L(true)},
        {"'AB'<'ABC'", L(true)},
        {"'ABC'<'AB'", L(false)},
        {"'ABC'>='AB'", L(true)},
        {"'B'>'A'", L(true)},
        {"'Z'<'a'", L(true)},
        // Collation: N-tilde between N and O, accented vowels just after the plain one.
        {"'N'<'\xD1'", L(true)},
        {"'\xD1'<'O'", L(true)},
        {"'\xE1'<'b'", L(true)},
        {"'a'<'\xE1'", L(true)},
        {"'\xE1'='a'", L(false)},
        {"1+2=3", L(true)},
        {"2>=2", L(true)},
        {"2.5>2", L(true)},
        {"2<=1", L(false)},
        {"NU=42", L(true)},
        {"NU==42.0", L(true)},
        {"9007199254740993>9007199254740992", L(true)},
        {"ESTRENO<STOD('19430101')", L(true)},
        {"ESTRENO=STOD('19421126')", L(true)},
        {".F.<.T.", L(true)},
        {".T.=.T.", L(true)},
        {"COLOR<>.F.", L(false)},
        {"1<2=.T.", L(true)},
    });
}

// .AND. binds tighter than .OR., which the second and third cases tell apart by their brackets.
// The negation binds looser than a comparison, so !1=2 negates 1=2 and gives true.
TEST_F(ExprValues, LogicalOperatorsAndPrecedence) {
    check({
        {"1<2 .AND. 2<3", L(true)},
        {".T. .OR. .F. .AND. .F.", L(true)},
        {"(.T. .OR. .F.) .AND. .F.", L(false)},
        {"!.T. .OR. .T.", L(true)},
        {"!1=2", L(true)},
        {".NOT. .F.", L(true)},
        {"!!.T.", L(true)},
        {".not. 1>2 .and. 'a'$'abc'", L(true)},
        {"!COLOR", L(true)},
        // The right operand is not evaluated when the left one decides.
        {".F. .AND. 'a'+1", L(false)},
        {".T. .OR. 'a'+1", L(true)},
    });
}

// The number added to a date loses its fraction: 1 March 2024 less 1.9 is 29 February, where
// rounding to 2 would give the 28th. An impossible day such as 20230229 gives the empty date, day
// number 0. DTOC and CTOD depend on the dd/mm/yyyy format that the fixture sets.
TEST_F(ExprValues, Dates) {
    check({
        {"STOD('20240131')+1", D(2024, 2, 1)},
        {"1+STOD('20240131')", D(2024, 2, 1)},
        {"STOD('20240301')-1", D(2024, 2, 29)},
        {"STOD('20240301')-1.9", D(2024, 2, 29)},
        {"STOD('20240301')-STOD('20240201')", I(29)},
        {"DTOS(STOD('20240229'))", S("20240229")},
        {"DTOS(STOD(''))", S("        ")},
        {"STOD('20230229')", Value::date(0)},
        {"DTOC(STOD('20240305'))", S("05/03/2024")},
        {"DTOC(STOD(''))", S("  /  /    ")},
        {"CTOD('05/03/2024')", D(2024, 3, 5)},
        {"CTOD('')", Value::date(0)},
        {"YEAR(ESTRENO)", I(1942)},
        {"MONTH(ESTRENO)", I(11)},
        {"DAY(ESTRENO)", I(26)},
        {"YEAR(STOD(''))", I(0)},
        {"DTOS(ESTRENO)+STR(NU)", S("19421126   42")},
    });
}

TEST_F(ExprValues, TextFunctions) {
    check({
        {"UPPER('aBc\xF1z')", S("ABC\xF1Z")},
        {"LOWER('AbC\xD1Z')", S("abc\xD1z")},
        {"upper(NOTAS)", S("BOGART")},
        {"LTRIM('  a  ')", S("a  ")},
        {"RTRIM('  a  ')", S("  a")},
        {"TRIM('  a  ')", S("  a")},
        {"ALLTRIM('  a b  ')", S("a b")},
        {"ALLTRIM('   ')", S("")},
        {"LTRIM('\ta')", S("\ta")},
        {"SUBSTR('hello',2,3)", S("ell")},
        {"SUBSTR('hello',2)", S("ello")},
        {"SUBSTR('hello',0,2)", S("he")},
        {"SUBSTR('hello',-2)", S("lo")},
        {"SUBSTR('hello',-9,2)", S("he")},
        {"SUBSTR('hello',9)", S("")},
        {"SUBSTR('hello',2,-1)", S("")},
        {"SUBSTR('hello',4,10)", S("lo")},
        {"SUBSTR('hello',2.9,1.9)", S("e")},
        {"LEFT('hello',2)", S("he")},
        {"LEFT('hi',5)", S("hi")},
        {"LEFT('hi',-1)", S("")},
        {"RIGHT('hello',3)", S("llo")},
        {"RIGHT('hi',9)", S("hi")},
        {"RIGHT('hi',0)", S("")},
        {"PADR('ab',4)", S("ab  ")},
        {"PADL('ab',4)", S("  ab")},
        {"PADR('abcdef',3)", S("abc")},
        {"PADL('abcdef',3)", S("abc")},
        {"PADR('ab',4,'*')", S("ab**")},
        {"PADL('ab',4,'xy')", S("xxab")},
        {"PADR('ab',3,'')", S("ab ")},
        {"PADR('ab',0)", S("")},
        {"PADR(42,5)", S("42   ")},
        {"PADL(1.5,5)", S("  1.5")},
        {"PADR(STOD('20240305'),12)", S("05/03/2024  ")},
        {"LEN('hello')", I(5)},
        {"LEN('')", I(0)},
        {"LEN(TITULO)", I(12)},
        {"LEN(NOTAS)", I(6)},
        {"UPPER(LEFT(TITULO,4))+STR(ANO,4)", S("CASA1942")},
    });
}

// Without a width argument, STR uses the number's own width or else the default: NU fills 5
// columns, but NU+1 has lost the field's width and fills 10. A width without decimals rounds to a
// whole number, with halves going away from zero. VAL stops at the first character that does not
// fit and counts the decimals it read, so '12.50abc' has two.
TEST_F(ExprValues, NumberTexts) {
    check({
        {"STR(42)", S("        42")},
        {"STR(-42)", S("       -42")},
        {"STR(1.5)", S("         1.5")},
        {"STR(1.50)", S("         1.50")},
        {"STR(7/2)", S("         3.50")},
        {"STR(1.5*1.25)", S("         1.875")},
        {"STR(NU)", S("   42")},
        {"STR(NU+1)", S("        43")},
        {"STR(PRECIO)", S("  12.50")},
        {"STR(3.14159,6)", S("     3")},
        {"STR(3.14159,6,2)", S("  3.14")},
        {"STR(2.5,3)", S("  3")},
        {"STR(-2.5,3)", S(" -3")},
        {"STR(12345,3)", S("***")},
        {"STR(1,3,-1)", S("  1")},
        {"VAL('12')", I(12)},
        {"VAL('  12.50abc')", N(12.5, 2)},
        {"VAL('-3.5')", N(-3.5, 1)},
        {"VAL('abc')", I(0)},
        {"VAL('')", I(0)},
        {"VAL(STR(PRECIO))", N(12.5, 2)},
    });
}

// EMPTY also takes tabs and line ends as blank, which LTRIM does not strip. RECNO() carries a
// width of 7, and the comparison checks it.
TEST_F(ExprValues, ConditionsAndTests) {
    check({
        {"IIF(.T.,'a','b')", S("a")},
        {"IIF(1>2,1,2)", I(2)},
        {"IF(.F.,1,2)", I(2)},
        // Only the chosen branch is evaluated.
        {"IIF(.T.,1,'a'+1)", I(1)},
        {"IIF(.F.,'a'+1,2)", I(2)},
        {"EMPTY('  ')", L(true)},
        {"EMPTY(' \t\r\n')", L(true)},
        {"EMPTY(' a')", L(false)},
        {"EMPTY('')", L(true)},
        {"EMPTY(0)", L(true)},
        {"EMPTY(0.0)", L(true)},
        {"EMPTY(1)", L(false)},
        {"EMPTY(STOD(''))", L(true)},
        {"EMPTY(ESTRENO)", L(false)},
        {"EMPTY(.F.)", L(true)},
        {"EMPTY(.T.)", L(false)},
        {"EMPTY(TITULO)", L(false)},
        {"DELETED()", L(false)},
        {"RECNO()", Value::integer(17, 7)},
    });
}

// Numbers that fields carry keep their width and decimals; operators give results without.
TEST_F(ExprValues, FieldValuesKeepTheirForm) {
    // A unary plus hands the field value on with its width of 5, while a unary minus computes a
    // new number without one.
    check({
        {"NU", Value::integer(42, 5)},
        {"PRECIO", Value::number(12.5, 7, 2)},
        {"+NU", Value::integer(42, 5)},
        {"-NU", I(-42)},
        {"NOTAS", Value::memo("Bogart")},
        {"COLOR", L(false)},
        {"ESTRENO", D(1942, 11, 26)},
    });
}

// Whole numbers get 10 columns; decimals add themselves and the point, so two of them make 10 + 1
// + 2 = 13.
TEST_F(ExprValues, DefaultWidthOfNumbers) {
    EXPECT_EQ(defaultNumberWidth(Value::integer(5)), 10);
    EXPECT_EQ(defaultNumberWidth(Value::number(5, 0, 0)), 10);
    EXPECT_EQ(defaultNumberWidth(Value::number(1.5, 0, 2)), 13);
}

}  // namespace
}  // namespace cf
