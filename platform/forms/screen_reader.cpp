#include "screen_reader.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QTextBrowser>
#include <QTextCursor>
#include <QWidget>
#include <algorithm>

namespace {

constexpr char AnnouncementName[] = "Announcement";

// A drop-down list as a screen reader sees it. On Linux the toolkit names a list by its
// current value ("N", "Last") whatever name the program gives it, and leaves the label to
// a buddy relation; a pick list beside a bare value needs its own name. The value is the
// current item, also as text, which is where a reader looks for it when the bus has no
// selection to offer; a change of item replaces that text, so the reader hears the new
// value as it happens. The list of items and the actions are the toolkit's.
class PickListAccessible : public QAccessibleWidget, public ReadOnlyText {
 public:
  explicit PickListAccessible(QComboBox* list)
      : QAccessibleWidget(list, QAccessible::ComboBox), told_(ShownText()) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  QString ShownText() const override {
    return List()->isEditable() ? List()->lineEdit()->text() : List()->currentText();
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && !List()->accessibleName().isEmpty())
      return List()->accessibleName();
    if (t == QAccessible::Name || t == QAccessible::Value) return ShownText();
    return QAccessibleWidget::text(t);
  }
  using ReadOnlyText::text;

  int childCount() const override { return List()->isEditable() ? 2 : 1; }
  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(List()->view());
    if (index == 1 && List()->isEditable())
      return QAccessible::queryAccessibleInterface(List()->lineEdit());
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    if (child->object() == List()->view()) return 0;
    if (List()->isEditable() && child->object() == List()->lineEdit()) return 1;
    return -1;
  }
  QStringList actionNames() const override {
    return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (action == showMenuAction() || action == pressAction())
      List()->showPopup();
    else
      QAccessibleWidget::doAction(action);
  }

  // The new item replaces the old one in the text, as a reader expects of a value.
  void TellValue() {
    const QString now = ShownText();
    if (now == told_) return;
    QAccessibleTextUpdateEvent event(this, 0, told_, now);
    told_ = now;
    QAccessible::updateAccessibility(&event);
  }

 private:
  QComboBox* List() const { return static_cast<QComboBox*>(widget()); }
  QString told_;  // the value the bus was last told of
};

// A text browser (the help's topics) as a text a reader can walk with the caret. The
// toolkit calls it a label, and a reader reads a label whole, never by line or word.
class BrowserAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit BrowserAccessible(QTextBrowser* browser)
      : QAccessibleWidget(browser, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
  }
  using QAccessibleWidget::text;

  void selection(int, int* startOffset, int* endOffset) const override {
    const QTextCursor cursor = Browser()->textCursor();
    *startOffset = cursor.selectionStart();
    *endOffset = cursor.selectionEnd();
  }
  int selectionCount() const override { return Browser()->textCursor().hasSelection() ? 1 : 0; }
  void addSelection(int startOffset, int endOffset) override {
    setSelection(0, startOffset, endOffset);
  }
  void removeSelection(int) override {
    QTextCursor cursor = Browser()->textCursor();
    cursor.clearSelection();
    Browser()->setTextCursor(cursor);
  }
  void setSelection(int, int startOffset, int endOffset) override {
    QTextCursor cursor = Browser()->textCursor();
    cursor.setPosition(startOffset);
    cursor.setPosition(endOffset, QTextCursor::KeepAnchor);
    Browser()->setTextCursor(cursor);
  }
  int cursorPosition() const override { return Browser()->textCursor().position(); }
  void setCursorPosition(int position) override {
    QTextCursor cursor = Browser()->textCursor();
    cursor.setPosition(position);
    Browser()->setTextCursor(cursor);
  }
  QString text(int startOffset, int endOffset) const override {
    return Browser()->toPlainText().mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(Browser()->toPlainText().size()); }
  QRect characterRect(int offset) const override {
    QTextCursor cursor(Browser()->document());
    cursor.setPosition(std::clamp(offset, 0, characterCount()));
    const QRect at = Browser()->cursorRect(cursor);
    return QRect(Browser()->viewport()->mapToGlobal(at.topLeft()), at.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    return Browser()->cursorForPosition(Browser()->viewport()->mapFromGlobal(point)).position();
  }
  void scrollToSubstring(int startIndex, int) override {
    QTextCursor cursor(Browser()->document());
    cursor.setPosition(std::clamp(startIndex, 0, characterCount()));
    Browser()->setTextCursor(cursor);
    Browser()->ensureCursorVisible();
  }
  QString attributes(int, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    return QString();
  }

 private:
  QTextBrowser* Browser() const { return static_cast<QTextBrowser*>(widget()); }
};

// The toolkit's frame is a "frame" on the bus, the role of a top-level window, so that a
// reader calls every panel a window and says the name of each one it passes through.
QAccessibleInterface* ControlFactory(const QString& className, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  if (className == QLatin1String("QComboBox")) {
    auto* list = static_cast<QComboBox*>(widget);
    QObject::connect(list, &QComboBox::currentIndexChanged, list, [list] {
      if (!QAccessible::isActive()) return;
      if (auto* pick =
              dynamic_cast<PickListAccessible*>(QAccessible::queryAccessibleInterface(list)))
        pick->TellValue();
    });
    return new PickListAccessible(list);
  }
  if (className == QLatin1String("QFrame")) {
    const QFrame::Shape shape = static_cast<QFrame*>(widget)->frameShape();
    if (shape == QFrame::HLine || shape == QFrame::VLine)
      return new QAccessibleWidget(widget, QAccessible::Separator);
    return new QAccessibleWidget(widget, QAccessible::Grouping);
  }
  if (className == QLatin1String("QTextBrowser"))
    return new BrowserAccessible(static_cast<QTextBrowser*>(widget));
  if (className == QLatin1String("QSplitterHandle"))
    return new QAccessibleWidget(widget, QAccessible::Separator);
  if (className == QLatin1String("QWidget")) {
    if (widget->objectName() == QLatin1String(AnnouncementName))
      return new QAccessibleWidget(widget, QAccessible::Notification);
    // A plain widget made a window of its own (the help window) is a window to a reader.
    if (widget->isWindow()) return new QAccessibleWidget(widget, QAccessible::Window);
  }
  return nullptr;
}

}  // namespace

void ReadOnlyText::selection(int, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
}

QString ReadOnlyText::text(int startOffset, int endOffset) const {
  return ShownText().mid(startOffset, endOffset - startOffset);
}

int ReadOnlyText::characterCount() const {
  return static_cast<int>(ShownText().size());
}

QRect ReadOnlyText::characterRect(int) const {
  return QRect();
}

QString ReadOnlyText::attributes(int, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  return QString();
}

QWidget* AnnouncementOf(QWidget* window) {
  if (window == nullptr) return nullptr;
  return window->window()->findChild<QWidget*>(QLatin1String(AnnouncementName),
                                               Qt::FindDirectChildrenOnly);
}

void Announce(QWidget* within, const QString& message) {
  if (within == nullptr) return;
  InstallAccessibleControls();
  QWidget* window = within->window();
  QWidget* announcement = AnnouncementOf(window);
  if (announcement == nullptr) {
    announcement = new QWidget(window);
    announcement->setObjectName(QLatin1String(AnnouncementName));
    announcement->setFocusPolicy(Qt::NoFocus);
    announcement->setAttribute(Qt::WA_TransparentForMouseEvents);
    announcement->setGeometry(0, 0, 0, 0);
    announcement->hide();
  }
  // A reader speaks a notification when it appears: hidden, renamed, shown again.
  announcement->hide();
  announcement->setAccessibleName(message);
  announcement->show();
}

void InstallAccessibleControls() {
  // After the application's own factory of the toolkit's controls, which would be asked
  // first otherwise: the last factory installed is the first one asked.
  static bool installed = false;
  if (installed || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  QAccessible::installFactory(ControlFactory);
  installed = true;
}
