#include "help.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>

#include "ansi_text.h"
#include "form_support.h"

namespace {

constexpr char kTopicScheme[] = "topic";
constexpr int kContextRole = Qt::UserRole;

struct ContentsLine {
  int level = 1;
  QString title;
  int context = 0;  // 0 for a heading
};

struct HelpBook {
  QString title = QStringLiteral("Almaquin Help");
  QMap<int, QString> topics;  // context number -> HTML of the topic
  QList<ContentsLine> contents;
  QString problem;  // why the help file could not be read
};

QString ReadText(const QString& path, bool* ok) {
  QFile file(path);
  *ok = file.open(QIODevice::ReadOnly);
  if (!*ok) return {};
  const QByteArray bytes = file.readAll();
  return TextOfBytes(bytes.toStdString());
}

QString ContentsFileOf(const QString& helpFile) {
  const QFileInfo info(helpFile);
  return info.path() + '/' + info.completeBaseName() + ".cnt";
}

void ReadTopics(const QString& html, HelpBook* book) {
  static const QRegularExpression marker(QStringLiteral("<!--\\s*topic\\s+(\\d+)\\s*-->"));
  static const QRegularExpression bodyEnd(QStringLiteral("</body\\s*>"),
                                          QRegularExpression::CaseInsensitiveOption);
  QList<QRegularExpressionMatch> starts;
  for (auto it = marker.globalMatch(html); it.hasNext();) starts.append(it.next());
  for (qsizetype i = 0; i < starts.size(); ++i) {
    const qsizetype from = starts[i].capturedEnd();
    qsizetype to = i + 1 < starts.size() ? starts[i + 1].capturedStart() : html.size();
    if (i + 1 == starts.size()) {
      const auto end = bodyEnd.match(html, from);
      if (end.hasMatch()) to = end.capturedStart();
    }
    book->topics.insert(starts[i].captured(1).toInt(), html.mid(from, to - from));
  }
}

void ReadContents(const QString& text, HelpBook* book) {
  static const QRegularExpression entry(
      QStringLiteral("^(\\d+)\\s+([^=]+?)\\s*(?:=\\s*(\\d+))?\\s*$"));
  for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
    if (line.startsWith(QLatin1String(":Title "))) {
      book->title = line.mid(7).trimmed();
      continue;
    }
    const auto m = entry.match(line);
    if (!m.hasMatch()) continue;  // ":Base", comments, blank lines
    book->contents.append({m.captured(1).toInt(), m.captured(2), m.captured(3).toInt()});
  }
}

// Without a contents file every topic is listed under the title of its first heading.
void ContentsFromTopics(HelpBook* book) {
  static const QRegularExpression heading(
      QStringLiteral("<h\\d[^>]*>(.*?)</h\\d>"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  for (auto it = book->topics.cbegin(); it != book->topics.cend(); ++it) {
    const auto m = heading.match(it.value());
    QString title = m.hasMatch() ? m.captured(1) : QStringLiteral("Topic %1").arg(it.key());
    title.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    book->contents.append({1, title.trimmed(), it.key()});
  }
}

HelpBook ReadHelpBook(const QString& helpFile) {
  HelpBook book;
  bool ok = false;
  const QString html = ReadText(helpFile, &ok);
  if (!ok) {
    book.problem = QStringLiteral("Cannot open the help file %1.").arg(helpFile);
    return book;
  }
  ReadTopics(html, &book);
  const QString contents = ReadText(ContentsFileOf(helpFile), &ok);
  if (ok) ReadContents(contents, &book);
  if (book.contents.isEmpty()) ContentsFromTopics(&book);
  return book;
}

class HelpWindowWidget : public QWidget {
 public:
  HelpWindowWidget() {
    setAttribute(Qt::WA_DeleteOnClose);
    resize(680, 460);
    auto* splitter = new QSplitter(this);
    tree_ = new QTreeWidget(splitter);
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    browser_ = new QTextBrowser(splitter);
    browser_->setOpenLinks(false);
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
  }

  int Context() const { return context_; }

 private:
  static QString Paragraph(const QString& text) {
    return QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped());
  }

  void SelectContext(int context) {
    tree_->clearSelection();
    for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
      if ((*it)->data(0, kContextRole).toInt() == context) {
        tree_->setCurrentItem(*it);
        return;
      }
    }
  }

  QTreeWidget* tree_ = nullptr;
  QTextBrowser* browser_ = nullptr;
  HelpBook book_;
  int context_ = 0;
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
