#include "help.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QShortcut>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>

#include "form_support.h"
#include "help_book.h"
#include "screen_reader.h"

namespace {

constexpr char kTopicScheme[] = "topic";
constexpr int kContextRole = Qt::UserRole;

class HelpWindowWidget : public QWidget {
 public:
  HelpWindowWidget() {
    InstallAccessibleControls();
    setAttribute(Qt::WA_DeleteOnClose);
    resize(680, 460);
    auto* splitter = new QSplitter(this);
    tree_ = new QTreeWidget(splitter);
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setAccessibleName(QStringLiteral("Contents"));
    tree_->setAccessibleDescription(
        QStringLiteral("Up and Down show the topics, Tab goes to the text, Esc closes help"));
    browser_ = new QTextBrowser(splitter);
    browser_->setOpenLinks(false);
    // A caret, so that the text can be read line by line from the keyboard.
    browser_->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({210, 470});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);
    QObject::connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
      if (const int context = item->data(0, kContextRole).toInt(); context > 0) ShowTopic(context);
    });
    QObject::connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
      if (const int context = item->data(0, kContextRole).toInt(); context > 0) ShowTopic(context);
    });
    QObject::connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
      if (url.scheme() == QLatin1String(kTopicScheme)) ShowTopic(url.path().toInt());
    });
    // Moving in the contents shows the topic moved to, as a reader expects of a list.
    QObject::connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
      if (selecting_ || item == nullptr) return;
      if (const int context = item->data(0, kContextRole).toInt(); context > 0) ShowTopic(context);
    });
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
      auto* shortcut = new QShortcut(keys, this);
      QObject::connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
  }

  void Load(const QString& helpFile) {
    book_ = ReadHelpBook(helpFile);
    setWindowTitle(book_.title);
    tree_->clear();
    QList<QTreeWidgetItem*> parents;  // the last item of each level
    for (const ContentsLine& line : book_.contents) {
      const int level = qMax(1, line.level);
      while (parents.size() >= level) parents.removeLast();
      auto* item =
          parents.isEmpty() ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(parents.last());
      item->setText(0, line.title);
      item->setData(0, kContextRole, line.context);
      parents.append(item);
    }
    tree_->expandAll();
  }

  void ShowContents() {
    context_ = 0;
    if (!book_.problem.isEmpty()) {
      browser_->setHtml(Paragraph(book_.problem));
      return;
    }
    QString html = QStringLiteral("<h2>%1</h2>").arg(book_.title.toHtmlEscaped());
    for (const ContentsLine& line : book_.contents) {
      const QString indent = QString(4 * (qMax(1, line.level) - 1), QChar(0xA0));
      if (line.context > 0) {
        html += QStringLiteral("<p>%1<a href=\"topic:%2\">%3</a></p>")
                    .arg(indent)
                    .arg(line.context)
                    .arg(line.title.toHtmlEscaped());
      } else {
        html += QStringLiteral("<p>%1<b>%2</b></p>").arg(indent, line.title.toHtmlEscaped());
      }
    }
    browser_->setHtml(html);
    tree_->clearSelection();
    tree_->setFocus();
    Tell(book_.title);
  }

  void ShowTopic(int context) {
    context_ = context;
    if (!book_.problem.isEmpty()) {
      browser_->setHtml(Paragraph(book_.problem));
    } else if (const auto it = book_.topics.constFind(context); it != book_.topics.cend()) {
      browser_->setHtml(it.value());
    } else {
      browser_->setHtml(
          Paragraph(QStringLiteral("There is no help topic for context %1.").arg(context)));
    }
    SelectContext(context);
    Tell(TitleOf(context));
  }

  int Context() const { return context_; }

 protected:
  // A window that is not yet active would lose the words to the reader's own account of
  // the window when it becomes active: they wait for that.
  bool event(QEvent* event) override {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate && !untold_.isEmpty()) {
      Announce(browser_, untold_);
      untold_.clear();
    }
    return handled;
  }

 private:
  static QString Paragraph(const QString& text) {
    return QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped());
  }

  void SelectContext(int context) {
    selecting_ = true;
    tree_->clearSelection();
    for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
      if ((*it)->data(0, kContextRole).toInt() == context) {
        tree_->setCurrentItem(*it);
        break;
      }
    }
    selecting_ = false;
  }

  QString TitleOf(int context) const {
    for (const ContentsLine& line : book_.contents)
      if (line.context == context) return line.title;
    return QStringLiteral("Help topic %1").arg(context);
  }

  // The topic's title is the text's name and is said as the topic changes.
  void Tell(const QString& title) {
    browser_->setAccessibleName(title);
    if (isActiveWindow()) {
      Announce(browser_, title);
    } else {
      untold_ = title;
    }
  }

  QTreeWidget* tree_ = nullptr;
  QTextBrowser* browser_ = nullptr;
  HelpBook book_;
  int context_ = 0;
  bool selecting_ = false;  // the window itself moves the current topic
  QString untold_;          // the title to say once the window is active
};

QPointer<HelpWindowWidget> theHelpWindow;

// The window the help window belongs to: the active modal dialog when there is one (so
// that help can be used while the dialog is open), else the asking window.
QWidget* HelpOwner(QWidget* parent) {
  QWidget* owner = QApplication::activeModalWidget();
  if (owner == nullptr && parent != nullptr) owner = parent->window();
  return owner;
}

HelpWindowWidget& OpenHelpWindow(QWidget* owner, const QString& helpFile) {
  if (theHelpWindow == nullptr) {
    theHelpWindow = new HelpWindowWidget;
  }
  if (theHelpWindow->parentWidget() != owner) {
    theHelpWindow->setParent(owner, Qt::Window);  // hides it; shown again below
  }
  theHelpWindow->Load(helpFile);
  return *theHelpWindow;
}

// A window that is already up stays where the user put it.
void Present(QWidget& window, const QWidget* owner) {
  if (!window.isVisible()) CenterOverOwner(&window, owner);
  window.show();
  window.raise();
  window.activateWindow();
}

}  // namespace

void ShowHelpContents(QWidget* parent, const QString& helpFile) {
  QWidget* owner = HelpOwner(parent);
  HelpWindowWidget& window = OpenHelpWindow(owner, helpFile);
  window.ShowContents();
  Present(window, owner);
}

void ShowHelpContext(QWidget* parent, const QString& helpFile, int context) {
  QWidget* owner = HelpOwner(parent);
  HelpWindowWidget& window = OpenHelpWindow(owner, helpFile);
  window.ShowTopic(context);
  Present(window, owner);
}

QWidget* HelpWindow() {
  return theHelpWindow.data();
}

int HelpWindowContext() {
  return theHelpWindow == nullptr ? -1 : theHelpWindow->Context();
}
