/*
 * Stacks two arrow buttons beside a line edit and keeps a clamped whole number whose text the edit
 * shows. The buttons and the Up and Down keys in the edit both go through Step, which starts from
 * what the edit shows.
 */
#include "up_down.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ansi_text.h"
#include "number_text.h"

UpDown::UpDown(QWidget* parent, QLineEdit* associate, int min, int max)
    : QWidget(parent), associate_(associate), min_(min), max_(max) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto arrow = [this, column](Qt::ArrowType type, int delta) {
    auto* button = new QToolButton(this);
    button->setArrowType(type);
    button->setAutoRepeat(true);
    // The arrows never take focus, so clicking leaves the cursor in the edit; holding one repeats
    // the step.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(16, 11);
    connect(button, &QToolButton::clicked, this, [this, delta] { Step(delta); });
    column->addWidget(button);
    return button;
  };
  up_ = arrow(Qt::UpArrow, 1);
  down_ = arrow(Qt::DownArrow, -1);
  // The arrows show no text: a screen reader's mouse review would find two bare buttons.
  up_->setAccessibleName(QStringLiteral("Up one"));
  down_->setAccessibleName(QStringLiteral("Down one"));
  associate_->installEventFilter(this);
  // Writes the starting text: 0 is clamped into the range, so a range of 1 to 12 starts at 1.
  SetPosition(0);
}

void UpDown::SetPosition(int position) {
  position_ = std::clamp(position, min_, max_);
  associate_->setText(QString::number(position_));
}

void UpDown::Step(int delta) {
  const auto shown = WholeOfText(BytesOfText(associate_->text()));
  // Clamps the shown number before stepping and again after: with range -12..12 and the edit
  // showing 15, Up gives 12 + 1, clamped back to 12.
  SetPosition((shown ? std::clamp(*shown, min_, max_) : position_) + delta);
}

bool UpDown::eventFilter(QObject* watched, QEvent* event) {
  if (watched == associate_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Step(key == Qt::Key_Up ? 1 : -1);
      // The key is consumed so the edit does not handle it as well.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
