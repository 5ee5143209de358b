/*
 * Checks the number text layer against fixed US output: FormatFloat masks through a parameter
 * table of mask, value and expected text; FloatToStr with its fixed, number, currency and exponent
 * forms; the StrToInt and StrToFloat parsers with their Def forms; and the printf-like Format with
 * its argument list. Failures are expected as EConvertError. The Def forms return the given
 * default for the same inputs that make the plain forms throw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/format/format.h"

namespace {

struct FloatCase {
  const char* mask;
  double value;
  const char* expected;
};

class FormatFloatCases : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FormatFloatCases, MatchesExpectedText) {
  const FloatCase& c = GetParam();
  EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value).toStdString(), c.expected)
      << "mask: " << c.mask << " value: " << c.value;
}

// A mask has up to three sections split by semicolons, for positive, negative and zero values. The
// zero section is chosen after rounding, and with no negative section, or an empty one, the minus
// sign goes before the positive layout. 0 is a required digit, # an optional one, and a comma
// anywhere in the integer part groups by threes. Digits round half away from zero, and 1.005 and
// 2.675 must round up although their doubles lie just below the half. E+ always writes the
// exponent's sign, E- only a minus.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatFloatCases,
    ::testing::Values(
        FloatCase{"\"$\"###,###.00", 1234.5, "$1,234.50"},
        FloatCase{"\"$\"###,###.00", 1234567.891, "$1,234,567.89"},
        FloatCase{"\"$\"###,###.00", 0.5, "$.50"},
        FloatCase{"\"$\"###,###.00", 0, "$.00"},
        FloatCase{"\"$\"###,###.00", -42, "-$42.00"},  // no negative section: sign in front
        FloatCase{"$###,##0.00", 0, "$0.00"},
        FloatCase{"$###,##0.00", 99.995, "$100.00"},
        FloatCase{"$###,###,###.00", 1234567890.1, "$1,234,567,890.10"},
        FloatCase{"#,##0.00", 1234.5, "1,234.50"},
        FloatCase{"#,##0.00", 0, "0.00"},
        FloatCase{"#,##0.00", -1234.567, "-1,234.57"},
        FloatCase{"#,##0.00", 123456789, "123,456,789.00"},
        FloatCase{"#,##0", 999.5, "1,000"},
        FloatCase{"0.00%", 12.345, "12.35%"},   // "%" is copied, no scaling
        FloatCase{"###.####%", 5.25, "5.25%"},
        FloatCase{"###.####", 0.12345, ".1235"},
        FloatCase{"$,0.0000", 1234.5, "$1,234.5000"},
        FloatCase{"$,0.0000;-$,0.0000", -2.5, "-$2.5000"},
        FloatCase{"#,###,###,###.00####", 1234.123456789, "1,234.123457"},
        FloatCase{"#,###,###,###.00####", 1234.1, "1,234.10"},
        FloatCase{"#,##0.00;(#,##0.00)", -1234.5, "(1,234.50)"},
        FloatCase{"#,##0.00;(#,##0.00)", 1234.5, "1,234.50"},
        FloatCase{"#,##0.00;(#,##0.00);\"Zero\"", 0, "Zero"},
        FloatCase{"#,##0.00;(#,##0.00);\"Zero\"", -0.001, "Zero"},  // rounds to zero
        FloatCase{"0.00", -0.001, "0.00"},                          // no "-0.00"
        FloatCase{"#,##0.00;;\"nil\"", -3, "-3.00"},                 // empty negative section
        FloatCase{"0.00", 1.005, "1.01"},                           // half away from zero
        FloatCase{"0.00", 2.675, "2.68"},
        FloatCase{"0.00", -2.675, "-2.68"},
        FloatCase{"0", 0.5, "1"},
        FloatCase{"0", -0.5, "-1"},
        FloatCase{"0", 1.5, "2"},
        FloatCase{"0", 2.5, "3"},
        FloatCase{"00000", 42, "00042"},
        FloatCase{"#", 0, ""},
        FloatCase{"0.##", 1, "1"},
        FloatCase{"0.##", 1.5, "1.5"},
        FloatCase{"#0.0", 12345.67, "12345.7"},
        FloatCase{"\"Total: \"0", 7, "Total: 7"},
        FloatCase{"0.00E+00", 12345, "1.23E+04"},
        FloatCase{"0.00E+00", 0.00012345, "1.23E-04"},
        FloatCase{"0.0E-0", 12345, "1.2E4"},
        FloatCase{"", 1.5, "1.5"}));

TEST(FormatFloat, NonFiniteValues) {
  // NaN and infinities ignore the mask and print as NAN and INF with their sign.
  EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), std::numeric_limits<double>::quiet_NaN()), QStringLiteral("NAN"));
  EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), -INFINITY), QStringLiteral("-INF"));
}

TEST(FloatText, FloatToStrAndFloatFormats) {
  // FloatToStr keeps at most 15 significant digits, so 1/3 stops there, and turns to E notation
  // for 1e20 and 1e-5 but not for 0.0001. Currency text rounds -0.004 to zero and prints no sign.
  struct Case {
    QString got;
    const char* expected;
  } cases[] = {
      {FloatToStr(1.5), "1.5"},
      {FloatToStr(0.1), "0.1"},
      {FloatToStr(-0.3), "-0.3"},
      {FloatToStr(100), "100"},
      {FloatToStr(1e20), "1E20"},
      {FloatToStr(0.0001), "0.0001"},
      {FloatToStr(0.00001), "1E-5"},
      {FloatToStr(1.0 / 3), "0.333333333333333"},
      {FloatToStr(0), "0"},
      {FloatToStrF(1234.567, TFloatFormat::ffFixed, 15, 2), "1234.57"},
      {FloatToStrF(1234.567, TFloatFormat::ffNumber, 15, 2), "1,234.57"},
      {FloatToStrF(-1234.5, TFloatFormat::ffCurrency, 15, 2), "($1,234.50)"},
      {FloatToStrF(1234.5, TFloatFormat::ffExponent, 4, 2), "1.235E+03"},
      {CurrToStrF(1234.56), "$1,234.56"},
      {CurrToStrF(0), "$0.00"},
      {CurrToStrF(-0.004), "$0.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got.toStdString(), c.expected);
}

TEST(IntegerText, StrToIntFamily) {
  EXPECT_EQ(StrToInt(QStringLiteral("42")), 42);
  EXPECT_EQ(StrToInt(QStringLiteral("  -7")), -7);
  EXPECT_EQ(StrToInt(QStringLiteral("+3")), 3);
  // Both $ and 0x mark a hexadecimal number.
  EXPECT_EQ(StrToInt(QStringLiteral("$1F")), 31);
  EXPECT_EQ(StrToInt(QStringLiteral("0x10")), 16);
  // The lowest int is read without overflow, while 2147483648 below is one past the highest and
  // fails.
  EXPECT_EQ(StrToInt(QStringLiteral("-2147483648")), std::numeric_limits<int>::min());
  // Leading spaces are skipped but a trailing space fails, as do grouping commas and a decimal
  // point.
  for (const char* bad : {"", "abc", "12abc", "1.5", "2147483648", "-", "7 ", "1,000"}) {
    EXPECT_EQ(StrToIntDef(QString::fromLatin1(bad), 200), 200) << bad;
    EXPECT_THROW(StrToInt(QString::fromLatin1(bad)), EConvertError) << bad;
  }
  try {
    StrToInt(QStringLiteral("abc"));
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("'abc' is not a valid integer value"));
  }
  EXPECT_EQ(StrToInt64(QStringLiteral("9000000000")), 9000000000LL);
  EXPECT_EQ(IntToStr(-12), QStringLiteral("-12"));
  EXPECT_EQ(IntToHex(255, 4), QStringLiteral("00FF"));
}

TEST(FloatParsing, StrToFloatFamily) {
  EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral(" 1234.5 ")), 1234.5);
  EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("-.5")), -0.5);
  EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("1.5E3")), 1500);
  EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("7")), 7);
  // Grouping commas, currency signs, an exponent without digits and the words nan and inf are all
  // refused.
  for (const char* bad : {"", "abc", "1,234.5", "$5", "1.2.3", "1e", "nan", "inf"}) {
    EXPECT_EQ(StrToFloatDef(QString::fromLatin1(bad), -1), -1) << bad;
    EXPECT_THROW(StrToFloat(QString::fromLatin1(bad)), EConvertError) << bad;
  }
}

TEST(FormatText, Specifiers) {
  // %-5d pads on the right and %5d on the left. A precision on %d pads digits after the sign, %f
  // without one gives two decimals, and %.2s cuts a string. %u shows -1 as its 32-bit unsigned
  // value, and %n and %m group like ffNumber and ffCurrency. %1:s takes an argument by index, %*
  // takes the width from the next argument, and a double with no fraction passes for %d.
  struct Case {
    QString got;
    const char* expected;
  } cases[] = {
      {Format(QStringLiteral("%s has %d rows"), {QStringLiteral("CLIENT"), 12}), "CLIENT has 12 rows"},
      {Format(QStringLiteral("[%-5d]"), {42}), "[42   ]"},
      {Format(QStringLiteral("[%5d]"), {42}), "[   42]"},
      {Format(QStringLiteral("[%-2d ]"), {7}), "[7  ]"},
      {Format(QStringLiteral("%0d"), {7}), "7"},
      {Format(QStringLiteral("%.3d"), {-5}), "-005"},
      {Format(QStringLiteral("%.2f"), {3.14159}), "3.14"},
      {Format(QStringLiteral("%6.1f"), {2.25}), "   2.3"},
      {Format(QStringLiteral("%f"), {2}), "2.00"},
      {Format(QStringLiteral("%x"), {255}), "FF"},
      {Format(QStringLiteral("%u"), {-1}), "4294967295"},
      {Format(QStringLiteral("%g"), {0.5}), "0.5"},
      {Format(QStringLiteral("%n"), {1234567.891}), "1,234,567.89"},
      {Format(QStringLiteral("%m"), {-1234.5}), "($1,234.50)"},
      {Format(QStringLiteral("%m"), {1234.5}), "$1,234.50"},
      {Format(QStringLiteral("100%%"), {}), "100%"},
      {Format(QStringLiteral("%-4s|"), {QStringLiteral("ab")}), "ab  |"},
      {Format(QStringLiteral("%.2s"), {QStringLiteral("abcdef")}), "ab"},
      {Format(QStringLiteral("%1:s %0:s"), {QStringLiteral("a"), QStringLiteral("b")}), "b a"},
      {Format(QStringLiteral("%*d"), {4, 7}), "   7"},
      {Format(QStringLiteral("TOTALS: %d"), {QVariant(3.0)}), "TOTALS: 3"},
      {Format(QStringLiteral("\"%s\""), {QStringLiteral("a,b")}), "\"a,b\""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got.toStdString(), c.expected);
}

TEST(FormatText, MismatchesThrow) {
  // A string or a double with a fraction for %d, too few arguments, an unknown letter and a lone %
  // at the end each throw.
  EXPECT_THROW(Format(QStringLiteral("%d"), {QStringLiteral("x")}), EConvertError);
  EXPECT_THROW(Format(QStringLiteral("%d"), {1.5}), EConvertError);
  EXPECT_THROW(Format(QStringLiteral("%d %d"), {1}), EConvertError);
  EXPECT_THROW(Format(QStringLiteral("%q"), {1}), EConvertError);
  EXPECT_THROW(Format(QStringLiteral("abc %"), {1}), EConvertError);
}

}  // namespace
