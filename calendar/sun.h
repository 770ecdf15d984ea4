// Sunrise and sunset at the configured place.
#pragma once

// Fills SunriseText and SunsetText for the selected date from Settings and DstActive.
void UpdateSunTexts();
