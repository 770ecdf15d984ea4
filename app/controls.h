// Small controls of the forms that Qt has no exact counterpart for.
#pragma once

#include <QPlainTextEdit>
#include <QWidget>
#include <functional>

class QPainter;

// A plain drawing surface: the form paints it and takes its clicks.
class PaintBox : public QWidget {
  Q_OBJECT
 public:
  explicit PaintBox(QWidget* parent);

  std::function<void(QPainter&)> OnPaint;
  std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int, int)> OnMouseDown;
  // A key pressed while the box has the focus; true when the form used it.
  std::function<bool(int, Qt::KeyboardModifiers)> OnKeyDown;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The focus mark comes and goes with the focus.
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

// A memo that reports double-clicks. Where Tab moves the focus on, Ctrl+Tab types a tab.
class Memo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit Memo(QWidget* parent);

  // The text with every line ended by CR LF between lines, exactly as typed: no
  // character is replaced (plain text export would turn non-breaking spaces into blanks).
  QString LinesText() const;

 signals:
  void DoubleClicked();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// A bar between a control aligned to the top and the control that fills the rest below
// it: dragging it changes the height of the control above.
class TopSplitter : public QWidget {
  Q_OBJECT
 public:
  TopSplitter(QWidget* parent, QWidget* above);

  // The smallest height left to the control above and to the one below.
  static constexpr int MinSize = 30;
  // How far one press of Up or Down moves the bar.
  static constexpr int KeyStep = 8;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetAboveHeight(int wanted);

  QWidget* above_;
  int pressY_ = 0;
  int pressHeight_ = 0;
};

class QDialog;

// The frame every dialog of the main window shares: a dialog border with a title and a
// close box only, the form font "Tahoma" 8 points, a fixed client size.
void SetUpDialogFrame(QDialog* dialog, const QString& name, const QString& caption, int width,
                      int height);
