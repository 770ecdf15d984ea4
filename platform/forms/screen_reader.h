// What every window needs so that a screen reader can follow it, beyond names: words
// said without a move of the focus, text that can be read though it cannot be edited,
// and the roles and values of the toolkit's own controls as the desktop's bus wants them.
//
// The roles and values apply to every control once InstallAccessibleControls has run: a
// drop-down list exposes its current item as text and tells each change of it; a plain
// frame is a panel, a line frame a separator; a splitter's handle is a separator. A list's
// rows and a tab bar's tabs have the focus only with their control, and a list that takes
// the focus gives it to its current row; a drop-down list's row is selected while it is
// the list's value.
#pragma once

#include <QAbstractItemView>
#include <QAccessible>
#include <QString>

class QWidget;

// Says a short message to the screen reader, without moving the focus: a notification
// object of the window that holds `within` shows with the message as its name (the
// "notification" a screen reader speaks when it appears). Nothing is drawn. The same
// message said twice is said twice.
void Announce(QWidget* within, const QString& message);

// The object a window announces through, or nullptr before its first announcement.
QWidget* AnnouncementOf(QWidget* window);

// A text interface over a text that cannot be edited, for an accessible object that
// also has a name: a screen reader reads the shown text by character, word and line.
class ReadOnlyText : public QAccessibleTextInterface {
 public:
  virtual QString ShownText() const = 0;

  void selection(int, int* startOffset, int* endOffset) const override;
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int startOffset, int endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int) const override;
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* startOffset, int* endOffset) const override;
};

// Installs the roles and values above, once; every form calls it before it makes its
// controls (it needs the application object).
void InstallAccessibleControls();

// A list (QListView, QListWidget) whose current row takes the screen reader's focus only
// while the list has the focus. The toolkit's list gives the row the reader's focus on
// every change of row, also one made by the program while the focus is elsewhere (a list
// filled again, a search's results as they come), and the reader leaves the control the
// user is on for it.
template <typename List>
class QuietRowList : public List {
 public:
  using List::List;

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
    if (this->hasFocus())
      List::currentChanged(current, previous);
    else
      QAbstractItemView::currentChanged(current, previous);
  }
};
