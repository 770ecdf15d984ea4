/*
 * Searches the notes off the GUI thread and shows the days found. Each change of the query takes a
 * new number from a shared generation counter. It also copies the window's notes of the selected
 * year and queues the search on a worker object that lives on the dialog's own thread. Both the
 * worker and the delivery back to the GUI thread drop out once the counter has moved on, so only
 * the newest search reaches the list. The model exposes one shared result through roles, and the
 * delegate draws each day as a bold date above its note line with the match highlighted.
 */
#include "find_notes_dialog.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "ansi_text.h"
#include "day_index.h"
#include "day_notes.h"
#include "engine.h"
#include "form_support.h"
#include "main_form.h"
#include "names.h"
#include "screen_reader.h"

namespace {

const QString ListHelp =
    QStringLiteral("Newest first; Enter or a double click selects the day in the calendar");

// Characters of the UTF-8 text before the byte offset.
int CharactersBefore(const std::string& utf8, std::size_t bytes) {
  // Decodes only the leading bytes and counts the UTF-16 units that QString::left and mid work in.
  // For "é" followed by "x", byte offset 2 gives 1.
  return static_cast<int>(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(bytes)).size());
}

QString LineOf(const FoundNote& found) {
  // Decoded as UTF-8, the same way CharactersBefore decodes, so the offsets it gives line up with
  // this text.
  return QString::fromStdString(found.Line);
}

// Each day on two lines: the date in bold, then the note's line with the match marked
// in the colours of a selection.
class FoundDayDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // Two text lines plus 6 pixels: the 3 above and 3 below that paint removes from the row.
    return {option.rect.width(), 2 * option.fontMetrics.height() + 6};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    // The style draws only the background, selection and focus; the two text lines below are drawn
    // by hand.
    base.text.clear();
    QStyle* style = option.widget != nullptr ? option.widget->style() : nullptr;
    if (style != nullptr)
      style->drawControl(QStyle::CE_ItemViewItem, &base, painter, option.widget);

    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QPalette::ColorRole textRole = selected ? QPalette::HighlightedText : QPalette::Text;
    // The 3-pixel margins match the 6 pixels added in sizeHint.
    const QRect area = option.rect.adjusted(4, 3, -4, -3);
    const int lineHeight = option.fontMetrics.height();
    painter->save();
    painter->setPen(option.palette.color(textRole));
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->drawText(QRect(area.left(), area.top(), area.width(), lineHeight),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(FoundDaysModel::DateTextRole).toString());

    painter->setFont(option.font);
    const QFontMetrics& metrics = option.fontMetrics;
    const QString line = index.data(FoundDaysModel::LineRole).toString();
    const int start = index.data(FoundDaysModel::MatchStartRole).toInt();
    const int length = index.data(FoundDaysModel::MatchLengthRole).toInt();
    QString before = line.left(start);
    const QString match = line.mid(start, length);
    const QString after = line.mid(start + length);
    // A match far along a long line stays in sight: the text before it is shortened.
    before = metrics.elidedText(before, Qt::ElideLeft, area.width() / 3);
    int x = area.left();
    const int top = area.top() + lineHeight;
    // Measured from the shortened text, so the highlight starts where the drawn text before it
    // ends.
    const QRect matchRect(x + metrics.horizontalAdvance(before), top,
                          metrics.horizontalAdvance(match), lineHeight);
    painter->drawText(QRect(x, top, area.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      before);
    // On a selected row the colours are swapped, so the match still stands out from the row's own
    // highlight.
    painter->fillRect(matchRect,
                      option.palette.color(selected ? QPalette::Base : QPalette::Highlight));
    painter->setPen(option.palette.color(selected ? QPalette::Text : QPalette::HighlightedText));
    painter->drawText(matchRect, Qt::AlignLeft | Qt::AlignVCenter, match);
    painter->setPen(option.palette.color(textRole));
    // The rest begins just past the match box and is cut with an ellipsis at the right edge.
    x = matchRect.right() + 1;
    painter->drawText(QRect(x, top, area.right() - x, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(after, Qt::ElideRight, area.right() - x));
    painter->restore();
  }
};

}  // namespace

QVariant FoundDaysModel::data(const QModelIndex& index, int role) const {
  // Any row past the current result gives an empty value.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const FoundNote& found = result_->Found[static_cast<std::size_t>(index.row())];
  // Computed only for the roles that need the character offsets.
  const auto matchStart = [&] { return CharactersBefore(found.Line, found.MatchStart); };
  const auto matchLength = [&] {
    // The length is the difference of two character counts. For "€" (3 bytes) at byte 2 after "é",
    // the start is 1 and the end is 2, so the length is 1.
    return CharactersBefore(found.Line, found.MatchStart + found.MatchLength) - matchStart();
  };
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      // The list shows, and the screen reader speaks, the date followed by the whole line.
      return SpokenDate(found.Day, found.Month, found.Year) + QStringLiteral(": ") + LineOf(found);
    case Qt::AccessibleDescriptionRole:
      // The description holds the matched text alone.
      return QStringLiteral("Found: ") + LineOf(found).mid(matchStart(), matchLength());
    case DateRole:
      return QDate(found.Year, found.Month, found.Day);
    case DateTextRole:
      return SpokenDate(found.Day, found.Month, found.Year);
    case LineRole:
      return LineOf(found);
    case MatchStartRole:
      return matchStart();
    case MatchLengthRole:
      return matchLength();
    default:
      return {};
  }
}

int FoundDaysModel::rowCount(const QModelIndex& parent) const {
  // A flat list: no row has children.
  return parent.isValid() ? 0 : static_cast<int>(result_->Found.size());
}

void FoundDaysModel::Replace(std::shared_ptr<const NoteSearchResult> result) {
  // A full reset, because the whole result is swapped; the model keeps the shared result alive
  // while it shows it.
  beginResetModel();
  result_ = std::move(result);
  endResetModel();
}

TFindDlg::TFindDlg(QWidget* owner) : QDialog(owner), worker_(new QObject) {
  InstallAccessibleControls();
  setObjectName(QStringLiteral("FindDlg"));
  setWindowTitle(QStringLiteral("Find in Notes"));
  setFont(FormFont());
  SetHelpContext(this, MainHelpContext);
  // Modeless, so the main window stays usable while the list is open.
  setModal(false);
  resize(340, 320);

  FindLabel = new QLabel(QStringLiteral("&Find:"), this);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setClearButtonEnabled(true);
  // The buddy lets the label's shortcut put the focus in the text.
  FindLabel->setBuddy(Edit1);
  Edit1->setAccessibleName(QStringLiteral("Find"));
  Edit1->setAccessibleDescription(
      QStringLiteral("The days whose note holds this text are listed as you type; Down goes "
                     "to the list, Enter selects the first day"));

  Found = new FoundDaysModel(this);
  ListBox1 = new QuietRowList<QListView>(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setModel(Found);
  ListBox1->setItemDelegate(new FoundDayDelegate(ListBox1));
  // Every row has the same height in sizeHint, so the view can skip measuring each row.
  ListBox1->setUniformItemSizes(true);
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListBox1->setAccessibleName(QStringLiteral("Days found"));
  ListBox1->setAccessibleDescription(ListHelp);

  CountLabel = new QLabel(this);
  CountLabel->setObjectName(QStringLiteral("CountLabel"));
  ProblemLabel = new QLabel(this);
  ProblemLabel->setObjectName(QStringLiteral("ProblemLabel"));
  ProblemLabel->setWordWrap(true);
  ProblemLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  ProblemLabel->setAccessibleName(QStringLiteral("Notes files that could not be read"));
  SetRedText(ProblemLabel);
  ProblemLabel->hide();

  auto* column = new QVBoxLayout(this);
  auto* findRow = new QHBoxLayout;
  findRow->addWidget(FindLabel);
  findRow->addWidget(Edit1, 1);
  column->addLayout(findRow);
  column->addWidget(ListBox1, 1);
  column->addWidget(CountLabel);
  column->addWidget(ProblemLabel);

  setTabOrder(Edit1, ListBox1);
  connect(Edit1, &QLineEdit::textChanged, this, &TFindDlg::Search);
  // Enter in the text chooses the current row, which is the first after each result. With no rows
  // the index is invalid and ChooseRow does nothing.
  connect(Edit1, &QLineEdit::returnPressed, this, [this] { ChooseRow(ListBox1->currentIndex()); });
  connect(ListBox1, &QListView::activated, this, &TFindDlg::ChooseRow);
  Edit1->installEventFilter(this);

  // A QObject can be moved only while it has no parent, so the worker is made without one and is
  // deleted through deleteLater when the thread finishes.
  worker_->moveToThread(&thread_);
  connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  thread_.start();
}

TFindDlg::~TFindDlg() {
  // A search in progress sees the change in its cancelled check. wait() blocks until the thread
  // has stopped, before the members it uses are destroyed.
  ++*generation_;  // a search under way gives up
  thread_.quit();
  thread_.wait();
}

void TFindDlg::Search() {
  const int generation = ++*generation_;
  const std::string query = BytesOfText(Edit1->text());
  // The selected year as the window holds it, which its file may not hold yet; a year
  // whose file could not be read holds nothing, and the search names that file instead.
  auto held = std::make_shared<HeldYearNotes>();
  // Nothing is copied for an empty query, for year 0, or for the year whose notes file could not
  // be read.
  if (!query.empty() && Selection.SelYear != 0 && Selection.SelYear != UnreadableNotesYear) {
    held->Year = Selection.SelYear;
    // Only days marked with a note are copied. The worker searches this copy, not DayNotes.
    for (int k = 1; k <= 366; ++k)
      if (DayNotes[k].HasNote == 1) held->Texts[k] = DayNotes[k].Text;
  }
  QMetaObject::invokeMethod(
      worker_,
      [this, generation, query, held, current = generation_] {
        // Searches queued by earlier keystrokes are skipped here without running.
        if (*current != generation) return;
        const auto cancelled = [&] { return *current != generation; };
        auto result = std::make_shared<NoteSearchResult>();
        if (query.empty()) {
          // An empty query finds no days; Keep supplies only the list for the problem label.
          result->Unreadable = finder_.Keep(cancelled);
        } else if (std::optional<NoteSearchResult> found = finder_.Find(query, *held, cancelled)) {
          *result = std::move(*found);
        }
        // Checked again after the work, because more typing may have come in meanwhile.
        if (cancelled()) return;
        QMetaObject::invokeMethod(
            this, [this, generation, result] { ShowResult(generation, result); },
            Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}

void TFindDlg::ShowResult(int generation, std::shared_ptr<const NoteSearchResult> result) {
  // The generation is checked again on the GUI thread, since a newer search may have started after
  // this result was sent.
  if (generation != *generation_) return;
  const int count = static_cast<int>(result->Found.size());
  QStringList problems;
  for (const std::string& text : result->Unreadable) problems << TextOfBytes(text);
  Found->Replace(std::move(result));
  // The first row becomes current, so Enter in the text chooses it.
  if (count > 0) ListBox1->setCurrentIndex(Found->index(0));

  // Kept to tell whether the count has changed.
  const QString countBefore = CountLabel->text();
  if (Edit1->text().isEmpty())
    CountLabel->clear();
  else if (count == 0)
    CountLabel->setText(QStringLiteral("No note holds this text"));
  else if (count == 1)
    CountLabel->setText(QStringLiteral("1 day"));
  else
    CountLabel->setText(QStringLiteral("%1 days").arg(count));
  // The count comes first in the list's description, so it is heard when the list takes the focus.
  ListBox1->setAccessibleDescription(CountLabel->text().isEmpty()
                                         ? ListHelp
                                         : CountLabel->text() + QStringLiteral(". ") + ListHelp);

  ProblemLabel->setText(problems.join(QLatin1Char('\n')));
  ProblemLabel->setVisible(!problems.isEmpty());
  // The count is said as it changes, while the focus stays in the text being typed.
  if (CountLabel->text() != countBefore && !CountLabel->text().isEmpty())
    Announce(Edit1, CountLabel->text());
  emit ResultsShown();
}

void TFindDlg::ChooseRow(const QModelIndex& index) {
  if (!index.isValid()) return;
  const QDate date = index.data(FoundDaysModel::DateRole).toDate();
  emit DayChosen(date.day(), date.month(), date.year());
  // The calendar moved in another window, and the focus stays here.
  Announce(this, QStringLiteral("Shown in the calendar: %1")
                     .arg(SpokenDate(date.day(), date.month(), date.year())));
}

void TFindDlg::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Searches and results still queued are dropped.
  ++*generation_;  // nothing more to show
  QMetaObject::invokeMethod(
      worker_, [this] { finder_ = NoteFinder(); }, Qt::QueuedConnection);
}

bool TFindDlg::eventFilter(QObject* watched, QEvent* event) {
  // From the text to the list with the arrow keys, as in a search box of any browser.
  if (watched == Edit1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // With no rows the key stays with the text box.
    if ((key == Qt::Key_Down || key == Qt::Key_PageDown) && Found->rowCount() > 0) {
      ListBox1->setFocus(Qt::TabFocusReason);
      // Returning true stops the text box from also handling the key.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
