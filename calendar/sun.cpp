#include "sun.h"

#include "year_tables.h"

void UpdateSunTexts() {
  SunriseText.clear();
  SunsetText.clear();
}
