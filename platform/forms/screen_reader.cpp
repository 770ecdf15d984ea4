#include "screen_reader.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTabBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <vector>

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
  // The value is chosen whole, so it is the text selected: a reader that hears a change of
  // a text only when the new text is selected then says each new value as it comes.
  void selection(int index, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = index == 0 && selectionCount() == 1 ? characterCount() : 0;
  }
  int selectionCount() const override {
    return !List()->isEditable() && characterCount() > 0 ? 1 : 0;
  }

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
    // The row of the old value is no longer selected, and that of the new one is.
    const int row = List()->currentIndex();
    if (row != toldRow_) {
      QAccessibleInterface* rows = child(0);
      for (int changedRow : {toldRow_, row}) {
        QAccessibleInterface* item = rows ? rows->child(changedRow) : nullptr;
        if (item == nullptr) continue;
        // The bus says "selected" with the row's state after the change.
        QAccessibleEvent event(item, QAccessible::Selection);
        QAccessible::updateAccessibility(&event);
      }
      toldRow_ = row;
    }
    const QString now = ShownText();
    if (now == told_) return;
    // The new value comes in before the old one goes: a reader that would call the removal
    // of selected text "selection deleted" has by then taken the new value as the selection.
    const QString old = told_;
    told_ = now;
    if (!now.isEmpty()) {
      QAccessibleTextInsertEvent inserted(this, 0, now);
      QAccessible::updateAccessibility(&inserted);
    }
    if (!old.isEmpty()) {
      QAccessibleTextRemoveEvent removed(this, static_cast<int>(now.size()), old);
      QAccessible::updateAccessibility(&removed);
    }
  }

 private:
  QComboBox* List() const { return static_cast<QComboBox*>(widget()); }
  QString told_;  // the value the bus was last told of
  int toldRow_ = List()->currentIndex();
};

// A one-line field. The toolkit's own gives its text's attributes as an empty run at each
// offset, and a reader that reads a line by its runs of attributes then reads nothing:
// Orca said "Latitude in degrees text. selected." and never the value. The rest is as
// the toolkit's: the text (none while it is hidden as a password), the caret, the
// selection, and editing.
class FieldAccessible : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
 public:
  explicit FieldAccessible(QLineEdit* field)
      : QAccessibleWidget(field, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface)
      return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString text(QAccessible::Text t) const override {
    QString said;
    if (t == QAccessible::Value)
      said = Field()->echoMode() == QLineEdit::Normal
                 ? Field()->text()
                 : QString(Field()->echoMode() == QLineEdit::NoEcho ? 0 : Field()->text().size(),
                           QLatin1Char('*'));
    if (said.isEmpty()) said = QAccessibleWidget::text(t);
    if (said.isEmpty() && t == QAccessible::Description) said = Field()->placeholderText();
    return said;
  }
  void setText(QAccessible::Text t, const QString& text) override {
    if (t == QAccessible::Value)
      Field()->setText(text);
    else
      QAccessibleWidget::setText(t, text);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !Field()->isReadOnly();
    state.readOnly = Field()->isReadOnly();
    state.passwordEdit = Field()->echoMode() != QLineEdit::Normal;
    state.selectableText = true;
    return state;
  }

  void selection(int index, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    if (index != 0 || !Field()->hasSelectedText()) return;
    *startOffset = Field()->selectionStart();
    *endOffset = Field()->selectionEnd();
  }
  int selectionCount() const override { return Field()->hasSelectedText() ? 1 : 0; }
  void addSelection(int startOffset, int endOffset) override {
    setSelection(0, startOffset, endOffset);
  }
  void removeSelection(int) override { Field()->deselect(); }
  void setSelection(int, int startOffset, int endOffset) override {
    Field()->setSelection(startOffset, endOffset - startOffset);
  }
  int cursorPosition() const override { return Field()->cursorPosition(); }
  void setCursorPosition(int position) override { Field()->setCursorPosition(position); }
  QString text(int startOffset, int endOffset) const override {
    return Shown().mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(Shown().size()); }
  QRect characterRect(int) const override { return QRect(); }
  int offsetAtPoint(const QPoint& point) const override {
    return Field()->cursorPositionAt(Field()->mapFromGlobal(point));
  }
  void scrollToSubstring(int startIndex, int endIndex) override {
    Field()->setCursorPosition(endIndex);
    Field()->setCursorPosition(startIndex);
  }
  QString attributes(int, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
  }

  void deleteText(int startOffset, int endOffset) override {
    Field()->setText(Field()->text().remove(startOffset, endOffset - startOffset));
  }
  void insertText(int offset, const QString& text) override {
    Field()->setText(Field()->text().insert(offset, text));
    Field()->setCursorPosition(offset + static_cast<int>(text.size()));
  }
  void replaceText(int startOffset, int endOffset, const QString& text) override {
    Field()->setText(Field()->text().replace(startOffset, endOffset - startOffset, text));
  }

 private:
  QLineEdit* Field() const { return static_cast<QLineEdit*>(widget()); }
  // What the field shows a reader: nothing of a password.
  QString Shown() const {
    return Field()->echoMode() == QLineEdit::Normal ? Field()->text() : QString();
  }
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
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
  }

 private:
  QTextBrowser* Browser() const { return static_cast<QTextBrowser*>(widget()); }
};

// The parts of a control that are objects of their own on the bus (a list's rows, a tab
// bar's tabs) but no widgets: each is made once and kept until it is gone from its control,
// as the bus knows an object by the interface's lifetime.
template <typename Part, typename KeyType>
class Parts {
 public:
  ~Parts() {
    for (QAccessible::Id id : ids_) QAccessible::deleteAccessibleInterface(id);
  }
  template <typename Make>
  Part* Of(const KeyType& key, Make make) {
    // Parts whose rows or tabs went away are dropped on the way.
    Part* found = nullptr;
    for (auto id = ids_.begin(); id != ids_.end();) {
      auto* part = static_cast<Part*>(QAccessible::accessibleInterface(*id));
      if (part == nullptr || !part->isValid()) {
        if (part != nullptr) QAccessible::deleteAccessibleInterface(*id);
        id = ids_.erase(id);
        continue;
      }
      if (part->Key() == key) found = part;
      ++id;
    }
    if (found != nullptr) return found;
    Part* part = make();
    ids_.push_back(QAccessible::registerAccessibleInterface(part));
    return part;
  }

 private:
  std::vector<QAccessible::Id> ids_;
};

// The drop-down list whose rows the list shows, if it is one.
const QComboBox* PickListOf(const QListView* list) {
  for (const QWidget* above = list->parentWidget(); above != nullptr; above = above->parentWidget())
    if (const auto* pick = qobject_cast<const QComboBox*>(above))
      return pick->view() == list ? pick : nullptr;
  return nullptr;
}

// A row of a list. The toolkit's own row says it has the focus whenever it is the list's
// current one, with the focus anywhere else in the window and with the list hidden (a
// closed drop-down list, a page not shown); a reader then takes it for the place of the
// focus. This one has the focus only with its list.
class RowAccessible : public QAccessibleInterface {
 public:
  RowAccessible(QListView* list, const QModelIndex& index) : list_(list), index_(index) {}

  QModelIndex Key() const { return index_; }
  bool isValid() const override {
    return !list_.isNull() && index_.isValid() && index_.parent() == list_->rootIndex();
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return list_.isNull() ? nullptr : QAccessible::queryAccessibleInterface(list_.data());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return QString();
    if (t == QAccessible::Name) {
      const QString spoken = index_.data(Qt::AccessibleTextRole).toString();
      return spoken.isEmpty() ? index_.data(Qt::DisplayRole).toString() : spoken;
    }
    if (t == QAccessible::Description) return index_.data(Qt::AccessibleDescriptionRole).toString();
    return QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return QRect();
    const QRect at = list_->visualRect(index_);
    return QRect(list_->viewport()->mapToGlobal(at.topLeft()), at.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    const bool shown =
        list_->isVisible() && list_->viewport()->rect().intersects(list_->visualRect(index_));
    state.invisible = !shown;
    state.offscreen = !shown;
    const Qt::ItemFlags flags = index_.flags();
    state.disabled = !(flags & Qt::ItemIsEnabled) || !list_->isEnabled();
    state.readOnly = !(flags & Qt::ItemIsEditable);
    if (flags & Qt::ItemIsSelectable) {
      state.selectable = true;
      state.focusable = true;
      state.multiSelectable = list_->selectionMode() == QAbstractItemView::MultiSelection ||
                              list_->selectionMode() == QAbstractItemView::ExtendedSelection;
      state.extSelectable = list_->selectionMode() == QAbstractItemView::ExtendedSelection;
    }
    const QItemSelectionModel* selection = list_->selectionModel();
    const bool current = selection != nullptr && selection->currentIndex() == index_;
    state.selected = selection != nullptr && selection->isSelected(index_);
    // A drop-down list's row is selected while it is the list's value, open or closed: the
    // toolkit selects it only while the list is open.
    if (const QComboBox* pick = PickListOf(list_.data()))
      state.selected =
          index_ == pick->view()->model()->index(pick->currentIndex(), pick->modelColumn(),
                                                 pick->rootModelIndex());
    state.focused = current && shown && list_->hasFocus();
    if (flags & Qt::ItemIsUserCheckable) {
      state.checkable = true;
      state.checked = index_.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    return state;
  }

 private:
  QPointer<QListView> list_;
  QPersistentModelIndex index_;
};

// A list (also the rows of a drop-down list) as a list of such rows. When the list takes
// the focus, its current row takes the reader's focus too, as it does when the row
// changes: a reader that comes to a list by Tab or by a window's return hears the row,
// where it would otherwise hear only the list's name.
class ListAccessible : public QAccessibleWidget {
 public:
  explicit ListAccessible(QListView* list) : QAccessibleWidget(list, QAccessible::List) {
    list->installEventFilter(&focusIn_);
  }

  QAccessibleInterface* child(int index) const override {
    const QModelIndex at = Index(index);
    if (!at.isValid()) return nullptr;
    return rows_.Of(QModelIndex(at), [&] { return new RowAccessible(List(), at); });
  }
  int childCount() const override {
    const QAbstractItemModel* model = List()->model();
    return model == nullptr ? 0 : model->rowCount(List()->rootIndex());
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr || child->role() != QAccessible::ListItem || child->parent() != this)
      return -1;
    return static_cast<const RowAccessible*>(child)->Key().row();
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QModelIndex at = List()->indexAt(List()->viewport()->mapFromGlobal(QPoint(x, y)));
    return at.isValid() ? child(at.row()) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    const QModelIndex current = List()->currentIndex();
    return List()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
  }

 private:
  QListView* List() const { return static_cast<QListView*>(widget()); }
  QModelIndex Index(int row) const {
    const QAbstractItemModel* model = List()->model();
    if (model == nullptr || row < 0) return QModelIndex();
    return model->index(row, List()->modelColumn(), List()->rootIndex());
  }

  class CurrentRowOnFocus : public QObject {
   public:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(
            this,
            [list = QPointer<QListView>(static_cast<QListView*>(watched))] {
              if (list.isNull() || !list->hasFocus() || !QAccessible::isActive()) return;
              const QModelIndex current = list->currentIndex();
              if (!current.isValid()) return;
              QAccessibleEvent focus(list.data(), QAccessible::Focus);
              focus.setChild(current.row());
              QAccessible::updateAccessibility(&focus);
            },
            Qt::QueuedConnection);
      return false;
    }
  };

  mutable Parts<RowAccessible, QModelIndex> rows_;
  CurrentRowOnFocus focusIn_;
};

// A tab of a tab bar: the toolkit's says it has the focus while it is the current tab,
// wherever the focus is. This one has it only with its tab bar; it is selected while it
// is the current tab.
class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  TabAccessible(QTabBar* bar, int index) : bar_(bar), index_(index) {}

  int Key() const { return index_; }
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }
  bool isValid() const override { return !bar_.isNull() && index_ < bar_->count(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return bar_.isNull() ? nullptr : QAccessible::queryAccessibleInterface(bar_.data());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return QString();
    switch (t) {
      case QAccessible::Name: {
        const QString name = bar_->accessibleTabName(index_);
        return name.isEmpty() ? Unmarked(bar_->tabText(index_)) : name;
      }
      case QAccessible::Description:
        return bar_->tabToolTip(index_);
      default:
        return QString();
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return QRect();
    const QRect at = bar_->tabRect(index_);
    return QRect(bar_->mapToGlobal(at.topLeft()), at.size());
  }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    const bool shown = bar_->isVisible() && bar_->isTabVisible(index_) &&
                       bar_->rect().intersects(bar_->tabRect(index_));
    state.invisible = !shown;
    state.offscreen = !shown;
    state.disabled = !bar_->isEnabled() || !bar_->isTabEnabled(index_);
    state.selectable = true;
    state.focusable = bar_->focusPolicy() != Qt::NoFocus;
    state.selected = index_ == bar_->currentIndex();
    state.focused = state.selected && shown && bar_->hasFocus();
    return state;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action) override {
    if (isValid() && action == pressAction()) bar_->setCurrentIndex(index_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  static QString Unmarked(QString text) {
    // "&&" is a shown "&"; a single "&" marks the next letter as the tab's key.
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
  }

  QPointer<QTabBar> bar_;
  int index_;
};

// A tab bar: its tabs, then its scroll arrows (buttons of their own).
class TabBarAccessible : public QAccessibleWidget {
 public:
  explicit TabBarAccessible(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}

  QAccessibleInterface* child(int index) const override {
    if (index < 0) return nullptr;
    if (index < Bar()->count())
      return tabs_.Of(index, [&] { return new TabAccessible(Bar(), index); });
    const QList<QToolButton*> arrows = Arrows();
    index -= Bar()->count();
    return index < arrows.size() ? QAccessible::queryAccessibleInterface(arrows[index]) : nullptr;
  }
  int childCount() const override { return Bar()->count() + static_cast<int>(Arrows().size()); }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    if (child->role() == QAccessible::PageTab && child->parent() == this)
      return static_cast<const TabAccessible*>(child)->Key();
    const int arrow =
        static_cast<int>(Arrows().indexOf(qobject_cast<QToolButton*>(child->object())));
    return arrow < 0 ? -1 : Bar()->count() + arrow;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && Bar()->accessibleName().isEmpty()) {
      QAccessibleInterface* current = child(Bar()->currentIndex());
      return current ? current->text(t) : QString();
    }
    return QAccessibleWidget::text(t);
  }
  QAccessibleInterface* focusChild() const override {
    return Bar()->hasFocus() ? child(Bar()->currentIndex()) : nullptr;
  }

 private:
  QTabBar* Bar() const { return static_cast<QTabBar*>(widget()); }
  QList<QToolButton*> Arrows() const {
    return Bar()->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
  }

  mutable Parts<TabAccessible, int> tabs_;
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
  // A spin box's field is read through the spin box, as the toolkit has it.
  if (className == QLatin1String("QLineEdit") &&
      widget->objectName() != QLatin1String("qt_spinbox_lineedit"))
    return new FieldAccessible(static_cast<QLineEdit*>(widget));
  if (className == QLatin1String("QListView"))
    return new ListAccessible(static_cast<QListView*>(widget));
  if (className == QLatin1String("QTabBar"))
    return new TabBarAccessible(static_cast<QTabBar*>(widget));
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

// One run without attributes over the whole text: a reader reads a text by its runs, and
// skips the text of an empty one.
QString ReadOnlyText::attributes(int, int* startOffset, int* endOffset) const {
  *startOffset = 0;
  *endOffset = characterCount();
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

namespace {

// A line edit that takes the focus selects its text and moves its caret in its own focus
// handling, and the toolkit tells the bus of the focus only after that. A reader that
// meets the caret first takes the field for the place of the focus without a word, and
// then has nothing new to say when the focus comes: the field was silent when Tab first
// reached it. (Telling the focus twice, before and after, does not help: a reader drops
// the first of two alike.) The field's own focus handling waits here until the toolkit
// has told the bus of the focus.
class CaretAfterFocus : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::FocusIn || resending_ || !QAccessible::isActive()) return false;
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field == nullptr) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    QMetaObject::invokeMethod(
        this,
        [this, field = QPointer<QLineEdit>(field), reason] {
          if (field.isNull() || !field->hasFocus()) return;
          resending_ = true;
          QFocusEvent focusIn(QEvent::FocusIn, reason);
          QCoreApplication::sendEvent(field.data(), &focusIn);
          resending_ = false;
        },
        Qt::QueuedConnection);
    return true;
  }

 private:
  bool resending_ = false;
};

}  // namespace

void InstallAccessibleControls() {
  // After the application's own factory of the toolkit's controls, which would be asked
  // first otherwise: the last factory installed is the first one asked.
  static bool installed = false;
  if (installed || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  QAccessible::installFactory(ControlFactory);
  qApp->installEventFilter(new CaretAfterFocus(qApp));
  installed = true;
}
