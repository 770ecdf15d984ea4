// The configuration in memory, read once at start-up and fixed for the run.
#pragma once

#include <string>

#include "year_tables.h"

struct SettingsRec {
  double Latitude = 0;   // degrees, north positive
  double Longitude = 0;  // degrees, east positive
  int HoursToGmt = 0;    // the file's TZone negated: add to local standard time for GMT
  DstRule DSTBegin;      // Ordinal 0: no rule
  DstRule DSTEnd;
  std::string TBarSnd, CalSnd, NotesSnd, ToDoSnd;  // empty: no sound
  int EasterRec = 0;  // bit i: the Easter-related day of row i is shown
  int EasterHol = 0;  // bit i: it is a holiday
};

extern SettingsRec Settings;
