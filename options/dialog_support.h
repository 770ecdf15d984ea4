// What the Options dialog and its recurrence editor share besides the forms' common
// helpers (form_support.h): the way they show modal windows and the memo lines that
// stand for one comma text.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QFileDialog;
class QPlainTextEdit;
class QWidget;
class TForm2;

// The modal windows the dialog opens. An empty member runs the real window; tests set
// them to see what would be shown and to answer without a modal loop.
struct DialogHooks {
  // A message box; returns the button pressed.
  std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, const QString& caption,
                                            const QString& text,
                                            QMessageBox::StandardButtons buttons)>
      Message;
  // Runs the moveable-recurrence editor and returns its result (QDialog::Accepted or
  // Rejected). The editor writes its values back when it is closed, so a hook closes it
  // (for instance by clicking one of its buttons) before it returns.
  std::function<int(TForm2& editor)> RunEditor;
  // Runs the open-file dialog; returns the full path of the chosen file, empty when the
  // user chose none.
  std::function<QString(QFileDialog& dialog)> SelectFile;
};

QMessageBox::StandardButton ShowMessage(const DialogHooks& hooks, QWidget* parent,
                                        QMessageBox::Icon icon, const QString& caption,
                                        const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// The memo shows one item of the comma text per line.
void SetMemoCommaText(QPlainTextEdit* memo, const std::string& commaText);

// One item per line of the memo. As with a Windows edit control, an empty last line (the
// one after a final line break) is no line, so an empty memo has no lines at all.
std::vector<std::string> MemoLines(const QPlainTextEdit* memo);
