// Reading the system's font configuration ahead of need.
#pragma once

#include <thread>

// Loads the system's font configuration on a thread of its own from construction on.
// It is the longest single step before the first window can be drawn (the toolkit reads
// it when text is first measured), and it needs no display: started first thing, it runs
// on another processor core while the application connects to the display. Wait() (or the
// destructor) returns once it is loaded; the toolkit must not reach the font list before.
class FontConfigurationPreload {
 public:
  FontConfigurationPreload();
  ~FontConfigurationPreload();
  FontConfigurationPreload(const FontConfigurationPreload&) = delete;
  FontConfigurationPreload& operator=(const FontConfigurationPreload&) = delete;

  void Wait();

 private:
  std::thread loader_;
};
