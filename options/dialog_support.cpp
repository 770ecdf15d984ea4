#include "dialog_support.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QWidget>

#include "ansi_text.h"
#include "comma_text.h"
#include "form_support.h"

QMessageBox::StandardButton ShowMessage(const DialogHooks& hooks, QWidget* parent,
                                        QMessageBox::Icon icon, const QString& caption,
                                        const QString& text, QMessageBox::StandardButtons buttons) {
  if (hooks.Message) return hooks.Message(icon, caption, text, buttons);
  QMessageBox box(icon, caption, text, buttons, parent);
  // Messages quote what the user typed; it is never taken for markup.
  box.setTextFormat(Qt::PlainText);
  FitTitle(box);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void SetMemoCommaText(QPlainTextEdit* memo, const std::string& commaText) {
  QStringList lines;
  for (const std::string& item : ItemsOfCommaText(commaText)) lines << TextOfBytes(item);
  memo->setPlainText(lines.join(QLatin1Char('\n')));
}

std::vector<std::string> MemoLines(const QPlainTextEdit* memo) {
  // Block by block rather than toPlainText(), which would turn non-breaking spaces into
  // blanks; a soft line break inside a block also starts a new line.
  QStringList lines;
  for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
    lines << block.text().split(QChar::LineSeparator);
  }
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  std::vector<std::string> items;
  items.reserve(static_cast<std::size_t>(lines.size()));
  for (const QString& line : lines) items.push_back(BytesOfText(line));
  return items;
}
