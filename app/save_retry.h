// Saving while another holder keeps the notes folder's lock (another copy of the calendar
// saving, one stuck on a slow disk): the save is tried again for a few seconds, and the
// window repaints between the tries instead of freezing.
#pragma once

#include <chrono>
#include <functional>

inline constexpr std::chrono::milliseconds SaveBusyPatience{4000};

// What the window handles between the tries: its own events only (an end, where no other
// save may start), or the user's input too (the save fails as a whole, so anything the
// user does between the tries meets the engine as it was before it).
enum class BetweenTries { WindowOnly, UserInputToo };

// Runs the save; while it throws FileBusyError, runs it again until `patience` has passed,
// handling the events that `between` allows between the tries. Rethrows the last
// FileBusyError, and any other error at once.
void SaveRetryingWhileBusy(const std::function<void()>& save,
                           BetweenTries between = BetweenTries::WindowOnly,
                           std::chrono::milliseconds patience = SaveBusyPatience);

// True while SaveRetryingWhileBusy runs: a timer's save must not start between its tries,
// in the middle of the engine's own change.
bool SaveRetryUnderWay();
