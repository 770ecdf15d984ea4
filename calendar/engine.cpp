#include "engine.h"

void ResetEngine() {
  ResetYearTables();
  ResetConfiguration();
  ResetDayNotes();
}
