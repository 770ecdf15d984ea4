/*
 * Builds the city list from tzdata's tab files in a folder. ReadZoneTable first loads country
 * names through CountryNames. It then feeds zone1970.tab and then zone.tab through ReadTable,
 * which shares one set of zone names, so a zone already read is skipped later. Each line is split
 * by LinesOf and FieldsOf, and its position is parsed by CoordinatesOfIso6709 and DegreesOf. Bad
 * lines go to Damaged instead of stopping the read, and file faults are kept only for the error
 * thrown when no city results.
 */
#include "zone_table.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

#include "config_file.h"
#include "file_io.h"

namespace {

// tzdata's tables are a few tens of kilobytes; a bigger file is not one of them.
constexpr std::size_t MaxTableBytes = 1 << 20;

// Splits on '\n' and drops every '\r', so CRLF files read like LF ones. Blank lines stay as empty
// entries, so line numbers in Damaged match the file. A last line without '\n' is kept only when
// non-empty.
std::vector<std::string> LinesOf(const std::string& content) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : content) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Always gives at least one field, and adjacent tabs give empty fields: "a\t\tb" gives three.
std::vector<std::string> FieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(
        line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "+DDMM", "+DDMMSS" (or three digits of degrees for a longitude) as signed degrees.
std::optional<double> DegreesOf(const std::string& text, int degreeDigits, double limit) {
  if (text.size() < 1 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
  const std::string digits = text.substr(1);
  if (!AllDigits(digits)) return std::nullopt;
  if (digits.size() != static_cast<std::size_t>(degreeDigits + 2) &&
      digits.size() != static_cast<std::size_t>(degreeDigits + 4))
    return std::nullopt;
  // "+5230" with two degree digits gives 52 + 30/60 = 52.5; "+1394441" with three gives 139 +
  // 44/60 + 41/3600 ≈ 139.745.
  const int degrees = std::stoi(digits.substr(0, degreeDigits));
  const int minutes = std::stoi(digits.substr(degreeDigits, 2));
  const int seconds = digits.size() > static_cast<std::size_t>(degreeDigits + 2)
                          ? std::stoi(digits.substr(degreeDigits + 2, 2))
                          : 0;
  if (minutes > 59 || seconds > 59) return std::nullopt;
  const double value = degrees + minutes / 60.0 + seconds / 3600.0;
  // The degrees are not bounded on their own; the whole value is checked against the limit before
  // the sign is applied.
  if (value > limit) return std::nullopt;
  return text[0] == '-' ? -value : value;
}

bool IsCountryCode(const std::string& code) {
  return code.size() == 2 && code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' && code[1] <= 'Z';
}

std::string CityOfZone(const std::string& zone) {
  // With no '/', rfind gives npos and npos + 1 wraps to 0, so the whole name is kept; ReadTable
  // only passes names with a '/' and a part after it.
  std::string city = zone.substr(zone.rfind('/') + 1);
  std::replace(city.begin(), city.end(), '_', ' ');
  return city;
}

std::map<std::string, std::string> CountryNames(const std::string& folder) {
  std::map<std::string, std::string> names;
  std::optional<std::string> content;
  try {
    content = ReadFileIfExists(folder + "iso3166.tab", MaxTableBytes);
  } catch (const FileError&) {
    // Without it the cities still come, with their countries' codes.
  }
  // A missing or unreadable file gives an empty map; a later line for the same code overwrites an
  // earlier one.
  if (!content) return names;
  for (const std::string& line : LinesOf(*content)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = FieldsOf(line);
    if (fields.size() == 2 && IsCountryCode(fields[0]) && !fields[1].empty())
      names[fields[0]] = fields[1];
  }
  return names;
}

// The lines of one zone table into the cities, skipping zones already there.
void ReadTable(const std::string& name, const std::string& content,
               const std::map<std::string, std::string>& countries, std::set<std::string>& zones,
               ZoneTable& table) {
  const std::vector<std::string> lines = LinesOf(content);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty() || line[0] == '#') continue;
    auto damaged = [&](const std::string& why) {
      table.Damaged.push_back(name + " line " + std::to_string(i + 1) + ": " + why);
    };
    const std::vector<std::string> fields = FieldsOf(line);
    if (fields.size() < 3) {
      damaged("fewer than three fields");
      continue;
    }
    // Of a comma-separated list of codes, only the first is kept.
    const std::string code = fields[0].substr(0, fields[0].find(','));
    if (!IsCountryCode(code)) {
      damaged("no country code");
      continue;
    }
    const auto place = CoordinatesOfIso6709(fields[1]);
    if (!place) {
      damaged("the coordinates \"" + fields[1] + "\" are no ISO 6709 position");
      continue;
    }
    const std::string& zone = fields[2];
    if (zone.empty() || zone.find('/') == std::string::npos || zone.back() == '/') {
      damaged("no zone name");
      continue;
    }
    // A zone already read, from this or the earlier table, is skipped without being reported as
    // damaged.
    if (!zones.insert(zone).second) continue;
    const auto country = countries.find(code);
    table.Cities.push_back(ZoneCity{CityOfZone(zone), zone, code,
                                    country != countries.end() ? country->second : code,
                                    place->Latitude, place->Longitude});
  }
}

}  // namespace

std::string SystemZoneFolder() {
  const char* folder = std::getenv("TZDIR");
  if (folder == nullptr || *folder == '\0') return "/usr/share/zoneinfo/";
  std::string path = folder;
  // The slash is needed because ReadZoneTable appends file names directly to the folder.
  if (path.back() != '/') path += '/';
  return path;
}

std::optional<Coordinates> CoordinatesOfIso6709(const std::string& text) {
  // The longitude starts at the second sign.
  const std::size_t split = text.find_first_of("+-", 1);
  if (split == std::string::npos) return std::nullopt;
  const auto latitude = DegreesOf(text.substr(0, split), 2, MaxLatitude);
  const auto longitude = DegreesOf(text.substr(split), 3, MaxLongitude);
  if (!latitude || !longitude) return std::nullopt;
  return Coordinates{*latitude, *longitude};
}

ZoneTable ReadZoneTable(const std::string& folder) {
  ZoneTable table;
  const std::map<std::string, std::string> countries = CountryNames(folder);
  std::set<std::string> zones;
  std::vector<std::string> faults;
  // zone1970.tab comes first, so its line wins for a zone listed in both files.
  for (const char* name : {"zone1970.tab", "zone.tab"}) {
    const std::string path = folder + name;
    try {
      const auto content = ReadFileIfExists(path, MaxTableBytes);
      if (!content) {
        faults.push_back("\"" + path + "\" does not exist.");
        continue;
      }
      ReadTable(name, *content, countries, zones, table);
    } catch (const FileError& error) {
      faults.push_back(error.what());
    }
  }
  // A read that yields at least one city returns normally, and the file faults are then dropped;
  // only the Damaged lines reach the caller.
  if (table.Cities.empty()) {
    std::string text = "The system's time-zone table gives no city.";
    for (const std::string& fault : faults) text += "\n" + fault;
    for (const std::string& line : table.Damaged) text += "\n" + line;
    throw FileError(text);
  }
  // std::sort is not stable, so two cities with equal city and country name come in no fixed
  // order.
  std::sort(table.Cities.begin(), table.Cities.end(), [](const ZoneCity& a, const ZoneCity& b) {
    return std::tie(a.City, a.Country) < std::tie(b.City, b.Country);
  });
  return table;
}

std::string CityLabel(const ZoneCity& city) {
  return city.City + ", " + city.Country;
}
