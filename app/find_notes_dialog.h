// Tools > "Find in Notes...": a small window that lists, as the user types, every day
// whose note holds the text, newest first, and selects a listed day in the calendar on
// Enter or a double click. It stays open for the next search; Esc closes it.
#pragma once

#include <QAbstractListModel>
#include <QDate>
#include <QDialog>
#include <QThread>
#include <QVariant>
#include <atomic>
#include <memory>
#include <vector>

#include "note_search.h"

class QLabel;
class QLineEdit;
class QListView;

// The days found, as the list shows them and a screen reader reads them. Rows are made
// when they are shown, so that a text found on every day of a century lists at once.
class FoundDaysModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    DateRole = Qt::UserRole,  // QDate
    DateTextRole,             // "Tuesday 5 March 2024"
    LineRole,                 // the matching line
    MatchStartRole,           // where the match begins in LineRole
    MatchLengthRole,
  };

  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  void Replace(std::shared_ptr<const NoteSearchResult> result);

 private:
  std::shared_ptr<const NoteSearchResult> result_ = std::make_shared<NoteSearchResult>();
};

class TFindDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TFindDlg(QWidget* owner);
  ~TFindDlg() override;

  QLabel* FindLabel;
  QLineEdit* Edit1;
  QListView* ListBox1;
  QLabel* CountLabel;
  QLabel* ProblemLabel;  // the notes files that could not be read, and why
  FoundDaysModel* Found;

  // Searches again for the text as it stands, with the notes as they are now. Without a
  // text, the notes files are read ahead for the first key and the unreadable ones named.
  void Search();

 signals:
  // The user chose a listed day.
  void DayChosen(int day, int month, int year);
  // The list now shows the result of the text as it stands.
  void ResultsShown();

 private:
  void ChooseRow(const QModelIndex& index);
  void ShowResult(int generation, std::shared_ptr<const NoteSearchResult> result);
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A closed window gives back the notes it kept; opening it again reads them afresh.
  void hideEvent(QHideEvent* event) override;

  // Searches run one after another on their own thread, so that typing never waits for
  // the disk; a newer text cancels the search of an older one.
  QThread thread_;
  QObject* worker_;    // lives on thread_
  NoteFinder finder_;  // used on thread_ only
  std::shared_ptr<std::atomic<int>> generation_ = std::make_shared<std::atomic<int>>(0);
};
