/*
 * Supplies small controls that leave the form's logic outside themselves. A drawing surface hands
 * its painting, presses and keys to callbacks the form assigns. A memo adds a double-click signal,
 * a CR LF text export and Ctrl+Tab typing. A splitter bar resizes the widget above it. The dialog
 * frame helper installs the accessible controls before setting a dialog's window flags, font and
 * fixed size.
 */
#include "controls.h"

#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <cmath>

#include "form_support.h"
#include "screen_reader.h"

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {
  // The bitmap covers every pixel, so nothing needs to be erased first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PaintBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // With no OnPaint set, nothing is drawn.
  if (OnPaint) OnPaint(painter);
}

void PaintBox::mousePressEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  if (OnMouseDown) {
    // Positions are floored rather than truncated, so a press at x = -0.5 gives -1, the pixel it
    // lies in.
    OnMouseDown(event->button(), event->modifiers(), static_cast<int>(std::floor(at.x())),
                static_cast<int>(std::floor(at.y())));
  }
}

void PaintBox::keyPressEvent(QKeyEvent* event) {
  // A key is accepted only when the callback reports it used. Any other key, and every key when no
  // callback is set, goes to QWidget, which passes it on to the parent.
  if (OnKeyDown && OnKeyDown(event->key(), event->modifiers())) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void PaintBox::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // The repaint lets OnPaint draw or remove the focus mark.
  update();
}

void PaintBox::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent) {}

QString Memo::LinesText() const {
  QString text;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    // The separator goes only between blocks, so three lines give two CR LF pairs and none at the
    // end.
    if (block != document()->begin()) text += QStringLiteral("\r\n");
    QString line = block.text();
    // Line separators inside one block become CR LF as well.
    line.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    text += line;
  }
  return text;
}

void Memo::mouseDoubleClickEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseDoubleClickEvent(event);
  emit DoubleClicked();
}

void Memo::keyPressEvent(QKeyEvent* event) {
  // Applies only when Tab is set to move the focus and the text is editable. Ctrl must be the only
  // modifier, so Ctrl+Shift+Tab goes to the base class.
  if (tabChangesFocus() && event->key() == Qt::Key_Tab &&
      event->modifiers() == Qt::ControlModifier && !isReadOnly()) {
    insertPlainText(QStringLiteral("\t"));
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

TopSplitter::TopSplitter(QWidget* parent, QWidget* above) : QWidget(parent), above_(above) {
  setCursor(Qt::SizeVerCursor);
}

void TopSplitter::mousePressEvent(QMouseEvent* event) {
  // Global coordinates are used because the bar itself moves as the height changes, and its local
  // coordinates would shift under the mouse.
  pressY_ = static_cast<int>(event->globalPosition().y());
  pressHeight_ = above_->height();
}

void TopSplitter::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  // If the press was at y 400 with a height of 120 and the mouse is now at y 430, the height asked
  // for is 150.
  SetAboveHeight(pressHeight_ + static_cast<int>(event->globalPosition().y()) - pressY_);
}

// The bar moves from the keyboard too, once it has the focus (Tab).
void TopSplitter::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up) {
    SetAboveHeight(above_->height() - KeyStep);
  } else if (event->key() == Qt::Key_Down) {
    SetAboveHeight(above_->height() + KeyStep);
  } else {
    QWidget::keyPressEvent(event);
  }
}

void TopSplitter::SetAboveHeight(int wanted) {
  // room is the parent's height less the bar's own; the control below must keep at least MinSize
  // of it.
  const int room = parentWidget()->height() - height();
  // std::max keeps the bounds in order when the parent is small. With room 50, the upper bound 20
  // becomes 30, so the height is 30. With room 300, heights stay within 30 to 270.
  above_->setFixedHeight(std::clamp(wanted, MinSize, std::max(MinSize, room - MinSize)));
}

void SetUpDialogFrame(QDialog* dialog, const QString& name, const QString& caption, int width,
                      int height) {
  InstallAccessibleControls();
  dialog->setObjectName(name);
  dialog->setWindowTitle(caption);
  // CustomizeWindowHint with only these hints leaves out the minimise and maximise buttons.
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  dialog->setFont(FormFont());
  dialog->setFixedSize(width, height);
}
