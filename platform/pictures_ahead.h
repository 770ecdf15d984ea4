// Drawing the main window's pictures and the program icon ahead of need.
#pragma once

#include <QImage>
#include <future>
#include <thread>
#include <vector>

#include "pictures.h"

// Draws, on a thread of its own from construction on, the pictures the main window shows
// at the given pixel ratio and then the program icon. They are pictures only, drawn
// without the window system: the thread that makes the window goes on meanwhile, on the
// other processor core, and takes them when it sets them on its controls.
class PicturesAhead {
 public:
  explicit PicturesAhead(qreal ratio);
  ~PicturesAhead();
  PicturesAhead(const PicturesAhead&) = delete;
  PicturesAhead& operator=(const PicturesAhead&) = delete;

  // Ready when the window's controls ask for them.
  std::shared_future<FormPictures> Form() const { return form_; }
  // Waits for the icon's pictures.
  std::vector<QImage> Icon();

 private:
  std::promise<FormPictures> formDrawn_;
  std::promise<std::vector<QImage>> iconDrawn_;
  std::shared_future<FormPictures> form_;
  std::future<std::vector<QImage>> icon_;
  std::thread painter_;
};
