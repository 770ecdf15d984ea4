// The temporary files that saves of the calendar's own files leave behind when their
// process dies (kill -9, power loss): removed at start-up.
#pragma once

#include <string>
#include <vector>

// True for a name of the calendar's own files in ExeDir: Almaquin.ini, Aq<year>.dat, the
// exported month pages (<Month><year>.htm) and the notes sync's Sync.ini and SyncState.dat.
bool IsOwnFileName(const std::string& name);

// Removes the leftovers of saves of the calendar's own files from ExeDir and, for those
// of its own files there that are links, from the folder of the file each points to.
// Only a save that no process is doing any more left them; nothing else is touched, and
// a leftover that cannot be removed is left silently. The old-style names of earlier
// versions go into ExeDir's AqVersions instead. Returns the paths removed or moved.
std::vector<std::string> RemoveLeftoverSaves();
