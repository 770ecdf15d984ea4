// Saving while another holder keeps the notes folder's lock (another copy of the calendar
// saving, one stuck on a slow disk): the save is tried again for a few seconds, and the
// window repaints between the tries instead of freezing.
#pragma once

#include <chrono>
#include <functional>

inline constexpr std::chrono::milliseconds SaveBusyPatience{4000};

// Runs the save; while it throws FileBusyError, runs it again until `patience` has passed,
// handling the window's events but not the user's input between the tries (so no other
// save starts meanwhile). Rethrows the last FileBusyError, and any other error at once.
void SaveRetryingWhileBusy(const std::function<void()>& save,
                           std::chrono::milliseconds patience = SaveBusyPatience);

// True while SaveRetryingWhileBusy runs: a timer's save must not start between its tries,
// in the middle of the engine's own change.
bool SaveRetryUnderWay();
