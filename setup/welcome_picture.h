// Setup's own pictures, drawn by the program at the given device pixel ratio (sizes in
// logical pixels).
#pragma once

#include <QIcon>
#include <QPixmap>

// The artwork of the welcome page, 400 x 300: a calendar page before a sky at sunrise with
// the Moon. The lower right part stays light, for the welcome texts laid over it.
QPixmap WelcomePicture(qreal ratio = 1.0);

// The window icon of Setup: a calendar page with an arrow into it.
QIcon SetupIcon();
