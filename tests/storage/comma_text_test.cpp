/*
 * Tests the comma-text reader and writer. ItemsOfCommaText splits a text into items, honouring
 * double quotes, doubled quotes and a NUL, and CommaTextOf quotes only the items that need it. A
 * round trip checks that what the writer produces reads back as the same list. A sweep over every
 * six-character text from a small alphabet checks that the reader always ends.
 */
#include "comma_text.h"

#include <gtest/gtest.h>

namespace {

using Items = std::vector<std::string>;

TEST(CommaText, Reading) {
  struct Row {
    const char* name;
    std::string text;
    Items items;
  };
  // Unquoted items end at a comma, a blank or a control character. A quote starts an item that
  // runs to its closing quote or to the end, with "" standing for one quote. A trailing comma adds
  // nothing, yet a lone comma yields one empty item.
  const Row rows[] = {
      {"empty text", "", {}},
      {"blanks only", "  \t ", {}},
      {"quoted name keeps its blanks", "\"New Year's Day\"", {"New Year's Day"}},
      {"plain name", "Christmas", {"Christmas"}},
      {"quoted item and plain item", "\"Labor Day\",Picnic", {"Labor Day", "Picnic"}},
      {"unquoted blank splits", "Labor Day", {"Labor", "Day"}},
      {"trailing comma adds nothing", "\"Easter\",", {"Easter"}},
      {"appended texts", "\"Easter\",\"Memorial Day\",Christmas", {"Easter", "Memorial Day", "Christmas"}},
      {"two quotes are one empty item", "\"\"", {""}},
      {"a lone comma is one empty item", ",", {""}},
      {"empty item between commas", "a,,b", {"a", "", "b"}},
      {"doubled quote inside", "\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"unclosed quote runs to the end", "\"open, end", {"open, end"}},
      {"blanks around commas", "  a ,  b  ", {"a", "b"}},
      {"control characters separate", "a\tb\rc", {"a", "b", "c"}},
      {"quoted item followed by text", "\"ab\"cd", {"ab", "cd"}},
      {"NUL ends the text", std::string("a,b\0,c", 6), {"a", "b"}},
      {"NUL inside a quote ends it", std::string("\"x\0y\"", 5), {"x"}},
      {"bytes above 127 belong to items", "Caf\xC3\xA9 Noël", {"Caf\xC3\xA9", "Noël"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ItemsOfCommaText(row.text), row.items);
  }
}

TEST(CommaText, Writing) {
  struct Row {
    const char* name;
    Items items;
    std::string text;
  };
  // An item is quoted when it holds a blank, comma, quote or control character. A lone empty item
  // needs quotes because an empty text reads as no items, while among others "a,,b" reads back
  // with its empty middle.
  const Row rows[] = {
      {"empty list", {}, ""},
      {"one empty item", {""}, "\"\""},
      {"plain items", {"Christmas", "Picnic"}, "Christmas,Picnic"},
      {"blank quotes", {"New Year's Day"}, "\"New Year's Day\""},
      {"comma quotes", {"a,b"}, "\"a,b\""},
      {"quote doubled", {"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {"control character quotes", {"a\tb"}, "\"a\tb\""},
      {"empty item among others stays bare", {"a", "", "b"}, "a,,b"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CommaTextOf(row.items), row.text);
  }
}

TEST(CommaText, RoundTripOfWhatTheEditorsProduce) {
  const Items lists[] = {{"New Year's Day"}, {"Labor Day", "Picnic"}, {"a\"b", "c,d", "e f"}, {""},
                         {"x", "", "y"}};
  for (const Items& items : lists) EXPECT_EQ(ItemsOfCommaText(CommaTextOf(items)), items);
}

// The reader must end on any input; a few hostile shapes, then a sweep of short texts.
TEST(CommaText, ReaderEndsOnEveryInput) {
  // Eight characters; the explicit length keeps the NUL among them.
  const std::string alphabet("a\",\x01 \0\tb", 8);
  std::string text;
  for (int n = 0; n < 8 * 8 * 8 * 8 * 8 * 8; ++n) {
    text.clear();
    // The base-8 digits of n pick the six characters, so all 8^6 = 262144 texts are read.
    for (int i = 0, v = n; i < 6; ++i, v /= 8) text += alphabet[v % 8];
    const Items items = ItemsOfCommaText(text);
    // No text may yield more items than it has characters.
    ASSERT_LE(items.size(), text.size());
  }
  // Each comma closes one item, so 100000 commas give 100000 items, while 100000 quotes make up a
  // single quoted item.
  EXPECT_EQ(ItemsOfCommaText(std::string(100000, ',')).size(), 100000u);
  EXPECT_EQ(ItemsOfCommaText(std::string(100000, '"')).size(), 1u);
}

}  // namespace
