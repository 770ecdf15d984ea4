#include "dialog_support.h"

#include <QFont>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QWidget>

#include "ansi_text.h"
#include "comma_text.h"

QMessageBox::StandardButton ShowMessage(const DialogHooks& hooks, QWidget* parent,
                                        QMessageBox::Icon icon, const QString& caption,
                                        const QString& text, QMessageBox::StandardButtons buttons) {
  if (hooks.Message) return hooks.Message(icon, caption, text, buttons);
  QMessageBox box(icon, caption, text, buttons, parent);
  // Messages quote what the user typed; it is never taken for markup.
  box.setTextFormat(Qt::PlainText);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

QFont FormFont() {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  return font;
}

void CenterOnScreen(QWidget* window) {
  QScreen* screen =
      window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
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
