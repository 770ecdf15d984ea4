#include "font_configuration.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

FontConfigurationPreload::FontConfigurationPreload() {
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
