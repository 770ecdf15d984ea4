// The iCalendar export from the main window: the span dialog, the save dialog, the file.
#include <QFileDialog>

#include "ansi_text.h"
#include "engine.h"
#include "file_io.h"
#include "ical_dialog.h"
#include "ical_export.h"
#include "main_form.h"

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
  try {
    ::ExportICalendar(from, to, dialog.Content(), BytesOfText(path));
  } catch (const FileError& error) {
    ShowError(TextOfBytes(error.what()));
  }
}
