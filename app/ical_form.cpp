// The iCalendar export from the main window: the span dialog, the save dialog, the file.
#include <QFileDialog>
#include <QProgressDialog>

#include "ansi_text.h"
#include "engine.h"
#include "file_io.h"
#include "ical_dialog.h"
#include "ical_export.h"
#include "main_form.h"
#include "orderly_end.h"

void TForm1::exicalClick() {
  ExportICalendar();
}

void TForm1::ExportICalendar() {
  TIcsDlg dialog(this, Selection.TodayYear);
  if (dialog.exec() != QDialog::Accepted) return;
  const int from = dialog.FromYear();
  const int to = dialog.ToYear();
  const std::string problem = SpanProblem(from, to);
  if (!problem.empty()) {
    ShowError(TextOfBytes(problem));
    return;
  }
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("Export iCalendar"), TextOfBytes(ICalendarFileName(from, to)),
      QStringLiteral("iCalendar files (*.ics);;All files (*)"));
  if (path.isEmpty()) return;
  // A long span takes seconds: the window repaints between years, and the export can be
  // cancelled, which leaves the file as it was.
  struct Cancelled {};
  QProgressDialog progress(QStringLiteral("Exporting iCalendar..."), QStringLiteral("Cancel"), from,
                           to + 1, this);
  progress.setObjectName(QStringLiteral("ExportProgress"));
  progress.setWindowTitle(QStringLiteral("Export iCalendar"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(1000);
  progress.setAutoReset(false);
  progress.setValue(from);
  try {
    ::ExportICalendar(from, to, dialog.Content(), BytesOfText(path), [&](int year) {
      progress.setValue(year + 1);
      // An end without a user (a signal, a logout) does not wait for a long export.
      if (progress.wasCanceled() || EndingWithoutUser()) throw Cancelled{};
    });
  } catch (const FileError& error) {
    progress.close();
    ShowError(TextOfBytes(error.what()));
  } catch (const Cancelled&) {
  }
}
