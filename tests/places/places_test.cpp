/*
 * Tests for reading tzdb zone tables, parsing ISO 6709 positions, turning yearly change days into
 * one daylight-saving rule, merging a country's holidays into a configuration draft, and the
 * holiday tables themselves. The zone tests write small tab files into a TempFolder and read that
 * folder with ReadZoneTable, which returns the cities plus one message for each line it could not
 * use. The configuration tests start from BaseDraft, built with DraftOfConfiguration from
 * key=value lines, call AddHolidays on it and compare what ConfigurationLines writes back. The
 * table tests check every rule against the ranges the configuration can hold and compute sample
 * dates with DateOfHoliday.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "file_io.h"
#include "holiday_tables.h"
#include "place_settings.h"
#include "temp_folder.h"
#include "zone_table.h"

namespace {

// clang-format off
const char* const Zone1970 =
    "# tzdb timezone descriptions\n"
    "#codes\tcoordinates\tTZ\tcomments\n"
    "DE,DK,NO,SE,SJ\t+5230+01322\tEurope/Berlin\tmost of Germany\n"
    "JP,AU\t+353916+1394441\tAsia/Tokyo\tEyre Bird Observatory\n"
    "AR\t-3436-05827\tAmerica/Argentina/Buenos_Aires\tBuenos Aires (BA, CF)\n";
// Berlin is also listed in zone1970.tab and must come out once; Copenhagen is found only here.
const char* const ZoneTab =
    "DE\t+5230+01322\tEurope/Berlin\tmost of Germany\n"
    "DK\t+5540+01235\tEurope/Copenhagen\n";
// Gives the country names; without this file the country code itself stands in for the name.
const char* const Iso3166 =
    "#code\tname\n"
    "AR\tArgentina\nDE\tGermany\nDK\tDenmark\nJP\tJapan\n";
// clang-format on

const ZoneCity* CityOf(const ZoneTable& table, const std::string& zone) {
  // A linear search that returns nullptr when no city has that zone.
  for (const ZoneCity& city : table.Cities)
    if (city.Zone == zone) return &city;
  return nullptr;
}

TEST(ZoneTable, CitiesOfBothTablesWithTheirCountriesAndPlaces) {
  TempFolder folder;
  folder.Write("zone1970.tab", Zone1970);
  folder.Write("zone.tab", ZoneTab);
  folder.Write("iso3166.tab", Iso3166);
  const ZoneTable table = ReadZoneTable(folder.Dir());
  EXPECT_TRUE(table.Damaged.empty());
  // Berlin, Tokyo and Buenos Aires come from zone1970.tab and Copenhagen from zone.tab.
  ASSERT_EQ(table.Cities.size(), 4u);              // Berlin once
  EXPECT_EQ(table.Cities.front().City, "Berlin");  // sorted by city
  const ZoneCity* buenosAires = CityOf(table, "America/Argentina/Buenos_Aires");
  ASSERT_NE(buenosAires, nullptr);
  EXPECT_EQ(CityLabel(*buenosAires), "Buenos Aires, Argentina");
  // "-3436" is 34 degrees 36 minutes south: -(34 + 0.6) = -34.6.
  EXPECT_DOUBLE_EQ(buenosAires->Latitude, -(34 + 36 / 60.0));
  EXPECT_DOUBLE_EQ(buenosAires->Longitude, -(58 + 27 / 60.0));
  const ZoneCity* copenhagen = CityOf(table, "Europe/Copenhagen");
  ASSERT_NE(copenhagen, nullptr);
  EXPECT_EQ(copenhagen->Country, "Denmark");
}

TEST(ZoneTable, Iso6709Positions) {
  const struct {
    const char* text;
    double latitude, longitude;
  } good[] = {
      {"+5230+01322", 52.5, 13 + 22 / 60.0},
      {"+353916+1394441", 35 + 39 / 60.0 + 16 / 3600.0, 139 + 44 / 60.0 + 41 / 3600.0},
      {"-3352+15113", -(33 + 52 / 60.0), 151 + 13 / 60.0},
      {"+0000-00000", 0, 0},
  };
  for (const auto& row : good) {
    const auto place = CoordinatesOfIso6709(row.text);
    ASSERT_TRUE(place) << row.text;
    EXPECT_DOUBLE_EQ(place->Latitude, row.latitude) << row.text;
    EXPECT_DOUBLE_EQ(place->Longitude, row.longitude) << row.text;
  }
  // Each of these must be rejected: empty text, a latitude alone, a missing sign, an odd digit
  // count, 60 minutes, a longitude one digit short, latitude 91, longitude 181, a letter, and
  // trailing text.
  for (const char* bad : {"", "+5230", "5230+01322", "+523+01322", "+5260+01322", "+5230+0132",
                          "+9130+01322", "+5230+18100", "+52a0+01322", "+5230+01322x"})
    EXPECT_FALSE(CoordinatesOfIso6709(bad)) << bad;
}

TEST(ZoneTable, DamagedLinesAreNamedAndTheRestIsKept) {
  TempFolder folder;
  folder.Write("zone1970.tab",
               "DE\t+5230+01322\tEurope/Berlin\n"
               "JP\t+3539x6+1394441\tAsia/Tokyo\n"
               "JP\n"
               "xx\t+5230+01322\tEurope/Nowhere\n");
  const ZoneTable table = ReadZoneTable(folder.Dir());
  ASSERT_EQ(table.Cities.size(), 1u);
  EXPECT_EQ(table.Cities[0].Country, "DE");  // no iso3166.tab: the code stands for the name
  ASSERT_EQ(table.Damaged.size(), 3u);
  // The message names the file, the line counted from 1, and the bad field in quotes.
  EXPECT_EQ(table.Damaged[0],
            "zone1970.tab line 2: the coordinates \"+3539x6+1394441\" are no "
            "ISO 6709 position");
  EXPECT_NE(table.Damaged[1].find("line 3"), std::string::npos);
  EXPECT_NE(table.Damaged[2].find("line 4"), std::string::npos);
}

TEST(ZoneTable, NoReadableTableIsAnErrorNamingTheFiles) {
  TempFolder missing;
  try {
    ReadZoneTable(missing.Dir());
    FAIL() << "no error";
  } catch (const FileError& error) {
    // An empty folder fails with a FileError whose text contains the full path of zone1970.tab.
    EXPECT_NE(std::string(error.what()).find(missing.File("zone1970.tab")), std::string::npos);
  }
  TempFolder unreadable;
  // A directory in place of zone1970.tab cannot be read, and a zone.tab holding only comments
  // still leaves no table, so this must throw as well.
  std::filesystem::create_directory(unreadable.File("zone1970.tab"));
  unreadable.Write("zone.tab", "# only comments\n");
  EXPECT_THROW(ReadZoneTable(unreadable.Dir()), FileError);
}

TEST(ZoneRule, ChangeDaysOfSeveralYearsGiveOneRule) {
  const struct {
    const char* name;
    std::vector<ChangeDay> days;
    std::optional<DstRule> rule;
  } rows[] = {
      {"last Sunday of March",
       {{2026, 3, 29}, {2027, 3, 28}, {2028, 3, 26}, {2029, 3, 25}},
       DstRule{5, 1, 3, 0, {}}},
      {"second Sunday of March",
       {{2026, 3, 8}, {2027, 3, 14}, {2028, 3, 12}},
       DstRule{2, 1, 3, 0, {}}},
      {"first Sunday of October", {{2026, 10, 4}, {2027, 10, 3}}, DstRule{1, 1, 10, 0, {}}},
      {"4th Sunday, once not the last", {{2026, 3, 22}, {2027, 3, 28}}, DstRule{4, 1, 3, 0, {}}},
      {"fixed date 21 March", {{2026, 3, 21}, {2027, 3, 21}}, std::nullopt},
      {"Friday before the last Sunday",
       {{2024, 3, 29}, {2026, 3, 27}, {2028, 3, 24}},
       std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(RuleOfChangeDays(row.days), row.rule) << row.name;
}

// EasterRec=4095 sets all twelve bits (2^12 - 1), one for each day in EasterNames, and EasterHol=0
// marks none of them as a holiday; fixed-day keys are day and month in two digits each, followed
// by one more digit.
ConfigDraft BaseDraft() {
  // The lines of the setup wizard's base file without holidays of the United States.
  return DraftOfConfiguration(
      ConfigValuesOf({"DSTBegin=5103", "DSTEnd=5110", "TBarSnd=tbar.wav", "CalSnd=cal.wav",
                      "NotesSnd=note.wav", "ToDoSnd=remind.wav", "01011=\"New Year's Day\"",
                      "25121=Christmas", "EasterRec=4095", "EasterHol=0"}));
}

TEST(AddHolidays, GermanyJoinsTheBaseFileWithoutDoublingADay) {
  ConfigDraft draft = BaseDraft();
  // DayIndexOf takes day then month: 1 May, where Germany's Labour Day falls.
  draft.FixedDays[DayIndexOf(1, 5)] = FRec{0, "\"Mum's birthday\""};
  AddHolidays(draft, *HolidayCountryOf("DE"));
  const std::vector<std::string> lines = ConfigurationLines(draft);
  const std::vector<std::string> expected = {
      "TZone=0", "DSTBegin=5103", "DSTEnd=5110", "TBarSnd=tbar.wav", "CalSnd=cal.wav",
      "NotesSnd=note.wav", "ToDoSnd=remind.wav",
      "01011=\"New Year's Day\"",                 // already a holiday: kept, not doubled
      "01051=\"Mum's birthday\",\"Labour Day\"",  // the user's own name stays first
      "03101=\"Day of German Unity\"",
      "25121=Christmas",  // already a holiday
      "26121=\"Second Day of Christmas\"", "EasterRec=4095",
      // Good Friday, Easter Monday, Ascension, Whit Monday
      "EasterHol=" + std::to_string(16 + 128 + 256 + 1024)};
  EXPECT_EQ(lines, expected);
  // A second time changes nothing.
  EXPECT_EQ(AddHolidays(draft, *HolidayCountryOf("DE")), 0);
  EXPECT_EQ(ConfigurationLines(draft), expected);
}

TEST(AddHolidays, MoveableDaysMergeWithTheUsersEntries) {
  ConfigDraft draft;
  // MRec fields here count from zero: ordinal 0 is the first, 4 the last, weekday 1 is Monday and
  // month 4 is May; the fourth field is 1 for a holiday.
  draft.Moveables = {MRec{0, 1, 4, 0, "Picnic"},           // 1st Monday of May, no holiday
                     MRec{4, 1, 4, 1, "\"Family day\""}};  // last Monday of May, a holiday
  AddHolidays(draft, *HolidayCountryOf("GB"));
  ASSERT_EQ(draft.Moveables.size(), 2u);
  // The Early May Bank Holiday lands on the Picnic entry: that entry becomes a holiday and the
  // name is appended, while Family day is already a holiday and stays as it is.
  EXPECT_EQ(draft.Moveables[0], (MRec{0, 1, 4, 1, "Picnic,\"Early May Bank Holiday\""}));
  EXPECT_EQ(draft.Moveables[1], (MRec{4, 1, 4, 1, "\"Family day\""}));
  draft = ConfigDraft{};
  AddHolidays(draft, *HolidayCountryOf("JP"));
  // Sorted by month, ordinal, weekday as the configuration keeps them.
  std::vector<std::string> moveable;
  for (const MRec& entry : draft.Moveables)
    moveable.push_back(std::to_string(entry.Ordinal) + std::to_string(entry.Weekday) +
                       std::to_string(entry.Month));
  // Each string is ordinal, weekday and month, zero-based: "110" is the 2nd Monday of January and
  // "216" the 3rd Monday of July; the months run 0, 6, 8, 9.
  EXPECT_EQ(moveable, (std::vector<std::string>{"110", "216", "218", "119"}));
}

TEST(DraftOfConfiguration, KeepsAnUnsetPlaceUnsetAndWritesWhatOptionsWould) {
  const ConfigDraft unset = BaseDraft();
  EXPECT_FALSE(unset.WritePlace);
  // An unset place writes TZone=0 and no Latitude or Longitude line.
  EXPECT_EQ(ConfigurationLines(unset).front(), "TZone=0");  // as the Options dialog writes it
  ConfigDraft set = DraftOfConfiguration(
      ConfigValuesOf({"Latitude=-33.8666666666667", "TZone=10", "DSTBegin=1110", "DSTEnd=6104",
                      "EasterRec=-1", "EasterHol=-1", "62011=x", "42091=y"}));
  // The missing Longitude is written as 0, and the EasterRec and EasterHol values of -1 come out
  // as 4095 and 0.
  EXPECT_EQ(ConfigurationLines(set),
            (std::vector<std::string>{"Latitude=-33.8666666666667", "Longitude=0", "TZone=10",
                                      "62011=x", "42091=y", "EasterRec=4095", "EasterHol=0"}));
}

TEST(HolidayTables, EveryRuleIsOneTheConfigurationHolds) {
  std::set<std::string> codes;
  for (const HolidayCountry& country : HolidayCountries()) {
    // set::insert reports false for a repeated code, so a duplicate country fails here.
    EXPECT_TRUE(codes.insert(country.Code).second) << country.Code;
    EXPECT_FALSE(country.Rules.empty()) << country.Code;
    for (const HolidayRule& rule : country.Rules) {
      switch (rule.Form) {
        case HolidayForm::Fixed:
          EXPECT_TRUE(rule.Month >= 1 && rule.Month <= 12 && rule.Day >= 1 &&
                      rule.Day <= MonthLength[rule.Month])
              << country.Code << " " << rule.Name;
          break;
        case HolidayForm::Moveable:
          // Table rules count from 1, unlike the MRec fields of the configuration draft.
          EXPECT_TRUE(rule.Ordinal >= 1 && rule.Ordinal <= 5 && rule.Weekday >= 1 &&
                      rule.Weekday <= 7 && rule.Month >= 1 && rule.Month <= 12)
              << country.Code << " " << rule.Name;
          break;
        case HolidayForm::Easter:
          EXPECT_TRUE(rule.EasterBit >= 0 && rule.EasterBit < 12) << country.Code;
          break;
      }
    }
  }
  for (const char* code :
       {"AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE", "GR", "HU",
        "IE", "IT", "LV", "LT", "LU", "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES",
        "SE", "GB", "CH", "NO", "CA", "AU", "NZ", "BR", "MX", "AR", "ZA", "JP"})
    EXPECT_NE(HolidayCountryOf(code), nullptr) << code;
}

TEST(HolidayTables, DatesOfTheThreeForms) {
  const HolidayCountry& uk = *HolidayCountryOf("GB");
  // Returns a default HolidayRule when no rule has that name.
  const auto ruleNamed = [&](const char* name) {
    for (const HolidayRule& rule : uk.Rules)
      if (std::string(rule.Name) == name) return rule;
    return HolidayRule{};
  };
  // 1 May 1999 was a Saturday, so its Mondays fall on 3, 10, 17, 24 and 31.
  const HolidayDate spring = DateOfHoliday(ruleNamed("Spring Bank Holiday"), 1999);
  EXPECT_EQ(spring.Day, 31);  // last Monday of May 1999
  const HolidayDate early = DateOfHoliday(ruleNamed("Early May Bank Holiday"), 2000);
  EXPECT_EQ(early.Day, 1);
  HolidayRule corpus;
  corpus.Form = HolidayForm::Easter;
  corpus.EasterBit = 11;
  // Corpus Christi is 60 days after Easter: 7 days to the end of April, 31 in May and 22 in June
  // give 22 June.
  const HolidayDate date = DateOfHoliday(corpus, 2000);  // Easter 23 April
  EXPECT_EQ(date.Day, 22);
  EXPECT_EQ(date.Month, 6);
  HolidayRule lastFebruary;
  lastFebruary.Form = HolidayForm::Moveable;
  // Ordinal 5 is the last; February 2000 starts on a Tuesday, so its Tuesdays are 1 to 29, while
  // 2001 has only four, ending on the 27th.
  lastFebruary.Ordinal = 5, lastFebruary.Weekday = 3, lastFebruary.Month = 2;  // Tuesday
  EXPECT_EQ(DateOfHoliday(lastFebruary, 2000).Day, 29);
  EXPECT_EQ(DateOfHoliday(lastFebruary, 2001).Day, 27);
}

}  // namespace
