/*
 * Checks the number texts in both directions. RealText writes a double with a chosen decimal
 * separator. RealOfText and WholeOfText read a text back and give std::nullopt unless the whole
 * text is the number. DigitsOfField reads a field of bare digits and gives its second argument
 * when the field is not one. Each table row is traced by its text, so a failing row names itself.
 */
#include "number_text.h"

#include <gtest/gtest.h>

namespace {

TEST(NumberText, RealTexts) {
  struct Row {
    double value;
    char separator;
    const char* text;
  };
  // Below 0.0001 the text switches to exponent form with no leading zeros in the exponent, so
  // 0.0001 stays "0.0001" but 0.00001 gives "1E-5". Negative zero prints "0". The separator also
  // stands inside the mantissa, as in "1,5E-5".
  const Row rows[] = {
      {45.5, '.', "45.5"},       {-122.4194, '.', "-122.4194"}, {45.5, ',', "45,5"},
      {0, '.', "0"},             {-0.0, '.', "0"},              {90, '.', "90"},
      {-90, '.', "-90"},         {180, '.', "180"},             {0.0001, '.', "0.0001"},
      {0.00001, '.', "1E-5"},    {0.000015, '.', "1.5E-5"},     {0.0000999, '.', "9.99E-5"},
      {-0.00001, ',', "-1E-5"},  {0.000015, ',', "1,5E-5"},     {41.9, '.', "41.9"},
      {1.0 / 3, '.', "0.333333333333333"},  // 15 significant digits
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(RealText(row.value, row.separator), row.text);
  }
}

TEST(NumberText, ReadingReals) {
  EXPECT_EQ(RealOfText("45.5", '.'), 45.5);
  EXPECT_EQ(RealOfText("-122.4194", '.'), -122.4194);
  EXPECT_EQ(RealOfText("45,5", ','), 45.5);
  EXPECT_EQ(RealOfText("1E-5", '.'), 0.00001);
  EXPECT_EQ(RealOfText("1e+2", '.'), 100);
  EXPECT_EQ(RealOfText("+12", '.'), 12);
  EXPECT_EQ(RealOfText("180.0", '.'), 180);
  // Every text here is read with ',' as separator, so "45.5" fails like the blanks, the lone
  // signs, "inf", "nan" and hex.
  for (const char* bad : {"", "abc", "45.5x", "45.5", " 45", "45 ", "+", "-", "1e", "inf", "nan",
                          "0x10", "4,5.5", "--1"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(RealOfText(bad, ','), std::nullopt);
  }
  EXPECT_EQ(RealOfText("45,5", '.'), std::nullopt);  // another separator fails
}

TEST(NumberText, WholeNumbersAreTheWholeText) {
  EXPECT_EQ(WholeOfText("5"), 5);
  EXPECT_EQ(WholeOfText("-12"), -12);
  EXPECT_EQ(WholeOfText("+3"), 3);
  EXPECT_EQ(WholeOfText("03"), 3);
  EXPECT_EQ(WholeOfText("2147483647"), 2147483647);
  // Written as a difference because the literal 2147483648 does not fit an int.
  EXPECT_EQ(WholeOfText("-2147483648"), -2147483647 - 1);
  for (const char* bad : {"", "5x", "x", "-", "+", " 5", "5 ", "1.0", "2147483648", "99999999999999999999"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(WholeOfText(bad), std::nullopt);
  }
  // With a second argument, a failed read gives that argument instead of nullopt.
  EXPECT_EQ(WholeOfText("x", 20), 20);
}

// The fields of daylight-saving values and notes headers: digits only, no sign, no blank.
TEST(NumberText, FieldsAreDigitsOnly) {
  struct Row {
    const char* field;
    int value;
  };
  // Unlike WholeOfText, a sign fails ("+3" gives -1), and so does a byte outside ASCII.
  const Row rows[] = {
      {"0", 0},   {"7", 7},   {"03", 3}, {"12", 12}, {"31", 31}, {"+3", -1},   {"-1", -1},
      {" 3", -1}, {"3 ", -1}, {"x", -1}, {"", -1},   {"1.", -1}, {"\xB2", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.field);
    EXPECT_EQ(DigitsOfField(row.field, -1), row.value);
  }
}

}  // namespace
