#include "pictures_ahead.h"

#include <exception>
#include <system_error>

PicturesAhead::PicturesAhead(qreal ratio)
    : form_(formDrawn_.get_future().share()), icon_(iconDrawn_.get_future()) {
  const auto draw = [this, ratio] {
    try {
      formDrawn_.set_value(DrawFormPictures(ratio));
    } catch (...) {
      formDrawn_.set_exception(std::current_exception());
    }
    try {
      iconDrawn_.set_value(ProgramIconImages());
    } catch (...) {
      iconDrawn_.set_exception(std::current_exception());
    }
  };
  try {
    painter_ = std::thread(draw);
  } catch (const std::system_error&) {
    draw();  // no thread to spare: drawn here, as they would be without this class
  }
}

PicturesAhead::~PicturesAhead() {
  if (painter_.joinable()) painter_.join();
}

std::vector<QImage> PicturesAhead::Icon() {
  try {
    if (icon_.valid()) return icon_.get();
  } catch (const std::exception&) {
    // The other thread could not draw them: they are drawn here.
  }
  return ProgramIconImages();
}
