// What a screen reader hears of a form's controls, read through Qt's accessibility
// interfaces: every control that takes the focus must say what it is, not only show its
// current value.
#pragma once

#include <QAccessible>
#include <QString>
#include <QStringList>
#include <QWidget>

// The controls of the form (shown or on a hidden page) that take the focus from the
// keyboard yet have no name, are named by their value ("N", "Last") or do not carry the
// name the program gave them; each as "objectName: name". The toolkit's own parts
// (objectName "qt_...") are left out.
inline QStringList ControlsWithoutOwnName(QWidget* form) {
  QStringList found;
  for (QWidget* control : form->findChildren<QWidget*>()) {
    if (!(control->focusPolicy() & Qt::TabFocus)) continue;
    if (control->objectName().startsWith(QLatin1String("qt_"))) continue;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
    if (iface == nullptr) continue;
    const QString name = iface->text(QAccessible::Name).trimmed();
    const QString value = iface->text(QAccessible::Value).trimmed();
    const bool given = !control->accessibleName().isEmpty();
    if (name.isEmpty() || (given && name != control->accessibleName()) ||
        (!given && !value.isEmpty() && name == value))
      found << control->objectName() + QStringLiteral(": ") + name;
  }
  return found;
}
