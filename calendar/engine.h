// The whole calendar engine, for the forms.
#pragma once

#include "config_file.h"
#include "day_index.h"
#include "day_notes.h"
#include "moon.h"
#include "names.h"
#include "recurrences.h"
#include "settings.h"
#include "sun.h"
#include "year_tables.h"

// Program end: saves the notes of the selected year and releases MoveableList. Throws
// FileError when the save fails, after MoveableList is released: the program ends either
// way.
void ShutdownEngine();

// Puts every piece of engine state back as it is when the program starts.
void ResetEngine();
