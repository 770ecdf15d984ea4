// What the forms share: message boxes wide enough for their titles.
#include <QMessageBox>
#include <QTest>

#include "form_support.h"

class FormSupportTests : public QObject {
  Q_OBJECT
 private slots:
  // Short messages under the captions of the list editing; a long message is wider than
  // its title anyway and keeps the width it had.
  void MessageBoxesShowTheirWholeTitle_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::newRow("Delete Recurrences") << "Delete Recurrences"
                                        << "No day selected";
    QTest::newRow("Edit Recurrences") << "Edit Recurrences"
                                      << "No day selected";
    QTest::newRow("Add Recurrences") << "Add Recurrences"
                                     << "Selected day is already in the list";
    QTest::newRow("Fatal Error") << "Fatal Error"
                                 << "Required font not found: Tahoma";
    QTest::newRow("long message") << "Error"
                                  << "Cannot write /home/someone/a/rather/long/folder/name/"
                                     "Almaquin.ini: Permission denied";
  }
  void MessageBoxesShowTheirWholeTitle() {
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QMessageBox plain(QMessageBox::Warning, caption, text, QMessageBox::Ok);
    plain.show();
    QMessageBox fitted(QMessageBox::Warning, caption, text, QMessageBox::Ok);
    FitTitle(fitted);
    fitted.show();
    QVERIFY2(fitted.width() >= TitleFitWidth(caption),
             qPrintable(QStringLiteral("%1 < %2").arg(fitted.width()).arg(TitleFitWidth(caption))));
    QCOMPARE(fitted.width(), std::max(plain.width(), TitleFitWidth(caption)));
    QVERIFY(TitleFitWidth(caption) > TitleFitWidth(caption.left(3)));
  }
};

QTEST_MAIN(FormSupportTests)
#include "form_support_tests.moc"
