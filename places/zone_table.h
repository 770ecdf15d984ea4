// The cities of the system's time-zone table (tzdata's zone1970.tab and zone.tab, with
// the country names of iso3166.tab): each names a zone and gives its coordinates.
//
//   const ZoneTable table = ReadZoneTable("/usr/share/zoneinfo/");
//   for (const ZoneCity& city : table.Cities) ...
#pragma once

#include <optional>
#include <string>
#include <vector>

// The system's folder of zone data, with a trailing '/': $TZDIR when it is set, else
// /usr/share/zoneinfo/.
std::string SystemZoneFolder();

struct ZoneCity {
  std::string City;         // "Buenos Aires": the last part of the zone's name
  std::string Zone;         // "America/Argentina/Buenos_Aires"
  std::string CountryCode;  // "AR": the first country of the line
  std::string Country;      // "Argentina", or the code when iso3166.tab does not name it
  double Latitude = 0;      // degrees, north positive
  double Longitude = 0;     // degrees, east positive
};

struct ZoneTable {
  std::vector<ZoneCity> Cities;  // sorted by city, then country
  // One text per line that was left out ("zone1970.tab line 12: ..."), ready to show.
  std::vector<std::string> Damaged;
};

// Reads zone1970.tab and zone.tab of the folder (ending in '/'); a zone named in both
// comes once, as zone1970.tab gives it. Country names come from iso3166.tab when it can
// be read. Throws FileError naming the files and the reason when neither zone table can
// be read or neither holds a city.
ZoneTable ReadZoneTable(const std::string& folder);

// The degrees of an ISO 6709 pair as the zone tables write it: "+5230+01322" (degrees
// and minutes) or "+353916+1394441" (and seconds). None for any other text.
struct Coordinates {
  double Latitude = 0, Longitude = 0;
};
std::optional<Coordinates> CoordinatesOfIso6709(const std::string& text);

// "Berlin, Germany": how a city is offered.
std::string CityLabel(const ZoneCity& city);
