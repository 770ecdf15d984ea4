#include "font_configuration.h"

#include <fontconfig/fontconfig.h>

#include <clocale>
#include <system_error>

FontConfigurationPreload::FontConfigurationPreload() {
  // The configuration's numbers are read in the locale's format, and the toolkit sets the
  // user's locale as it starts: set here first, before the thread reads, the toolkit's
  // setting changes nothing under it.
  std::setlocale(LC_ALL, "");
  try {
    // The library keeps the first configuration that is complete; a later FcInit, the
    // toolkit's among them, finds it loaded.
    loader_ = std::thread([] { FcInit(); });
  } catch (const std::system_error&) {
    // No thread to spare: the toolkit loads the configuration itself when it needs it.
  }
}

FontConfigurationPreload::~FontConfigurationPreload() {
  Wait();
}

void FontConfigurationPreload::Wait() {
  if (loader_.joinable()) loader_.join();
}
