// Phases of the Moon.
#pragma once

// Fills MoonPhaseTable for the month.
void ComputeMoonPhases(int year, int month);
