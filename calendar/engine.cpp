/*
 * Ends the program and resets engine state; the shutdown releases MoveableList whether the notes
 * save succeeds or throws.
 */
#include "engine.h"

#include "file_io.h"

namespace {

void ReleaseMoveableList() {
  // Swapping with an empty vector frees the storage itself, which clear() alone would keep.
  std::vector<MRec>().swap(MoveableList);
}

}  // namespace

void ShutdownEngine() {
  try {
    SaveYearNotes(Selection.SelYear);
  } catch (const FileError&) {
    ReleaseMoveableList();
    throw;
  }
  ReleaseMoveableList();
}

void ResetEngine() {
  ResetYearTables();
  ResetConfiguration();
  ResetDayNotes();
}
