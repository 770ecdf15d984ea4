#include "moon.h"

#include "year_tables.h"

void ComputeMoonPhases(int, int) { MoonPhaseTable.fill(5); }
