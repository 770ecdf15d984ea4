// A file dialog answered as a user would: a file named, then Save or Open.
#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>

inline void AnswerFileDialog(QFileDialog* dialog, const QString& path) {
  dialog->selectFile(path);
  // selectFile leaves the name field as it is while that field has the focus (the user may
  // be typing there), and the focus comes whenever the window system gives it: the field
  // is set either way.
  if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
    name->setText(path);
  static_cast<QDialog*>(dialog)->accept();
}
