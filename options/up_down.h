// An up-down control attached to an edit: its arrows (and the arrow keys in the edit)
// step a whole number between a minimum and a maximum, and the edit shows the number.
// The edit can still be typed into; its text is what the form reads.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

class UpDown : public QWidget {
  Q_OBJECT
 public:
  UpDown(QWidget* parent, QLineEdit* associate, int min, int max);

  int Position() const { return position_; }
  // Clamped to the range; the attached edit shows the new position.
  void SetPosition(int position);
  // One step up (+1) or down (-1) from the number the edit shows, or from the position
  // when the edit holds no whole number; no wrap-around at the ends of the range.
  void Step(int delta);

  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* associate_;
  QToolButton* up_;
  QToolButton* down_;
  int min_;
  int max_;
  int position_ = 0;
};
