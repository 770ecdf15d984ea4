/*
 * Tests TextOfBytes, which decodes text as UTF-8 when every byte forms valid UTF-8 and otherwise
 * reads each byte as a Windows-1252 character, and BytesOfText, which writes UTF-8. The data rows
 * cover valid sequences, 1252 bytes, and malformed UTF-8 that must fall back to 1252.
 */
#include <QSet>
#include <QTest>

#include "ansi_text.h"

class AnsiTextTests : public QObject {
  Q_OBJECT
 private slots:
  void TextOfBytesDecodes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain ASCII") << QByteArray("Almaquin 1999") << QString("Almaquin 1999");
    QTest::newRow("UTF-8 e acute") << QByteArray("caf\xC3\xA9") << QString::fromUtf16(u"café");
    QTest::newRow("UTF-8 degree sign")
        << QByteArray("56.8\xC2\xB0") << QString::fromUtf16(u"56.8°");
    QTest::newRow("UTF-8 four-byte")
        << QByteArray("\xF0\x9F\x8C\x95") << QString::fromUtf16(u"\U0001F315");
    QTest::newRow("1252 e acute") << QByteArray("caf\xE9") << QString::fromUtf16(u"café");
    QTest::newRow("1252 degree sign") << QByteArray("56.8\xB0") << QString::fromUtf16(u"56.8°");
    QTest::newRow("1252 bullet of the headings")
        << QByteArray("\x95 TOMORROW:") << QString::fromUtf16(u"• TOMORROW:");
    QTest::newRow("1252 euro and quotes")
        << QByteArray("\x80\x93\x94") << QString::fromUtf16(u"€“”");
    // 0x81 has no character in 1252 and is kept as U+0081 rather than dropped.
    QTest::newRow("1252 undefined byte kept")
        << QByteArray("a\x81z") << QString::fromUtf16(u"a\u0081z");
    // C0 AF is an overlong encoding of '/', so both bytes are read as 1252.
    QTest::newRow("overlong slash is not UTF-8")
        << QByteArray("\xC0\xAF") << QString::fromUtf16(u"À¯");
    // ED A0 80 would encode a surrogate, so the bytes are read as 1252: í, no-break space, euro.
    QTest::newRow("surrogate is not UTF-8")
        << QByteArray("\xED\xA0\x80") << QString::fromUtf16(u"í\u00A0€");
    QTest::newRow("cut sequence is not UTF-8")
        << QByteArray("ab\xE2\x82") << QString::fromUtf16(u"abâ‚");
    // The single byte E9 is no UTF-8, so even the valid pair C3 A9 before it is read as two 1252
    // characters.
    QTest::newRow("one stray byte makes the whole text 1252")
        << QByteArray("\xC3\xA9 \xE9") << QString::fromUtf16(u"Ã© é");
  }
  void TextOfBytesDecodes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(TextOfBytes(bytes.toStdString()), text);
  }

  // A file brought from Windows shows every byte as its own character: nothing is merged
  // or replaced, so a note is shown whole.
  void EverySingleByteIsItsOwnCharacter() {
    QSet<QChar> seen;
    for (int b = 0x80; b <= 0xFF; ++b) {
      const QString text = TextOfBytes(std::string(1, static_cast<char>(b)));
      QCOMPARE(text.size(), 1);
      QVERIFY2(text[0] != QChar::ReplacementCharacter, qPrintable(QString::number(b, 16)));
      seen.insert(text[0]);
    }
    // 128 bytes giving 128 distinct characters means no two bytes decode alike.
    QCOMPARE(seen.size(), 0x80);
  }

  void BytesOfTextIsUtf8AndRoundTrips() {
    const QString text = QString::fromUtf16(u"• IN 2 DAYS' TIME:\r\nCafé 20°");
    const std::string bytes = BytesOfText(text);
    QCOMPARE(QByteArray::fromStdString(bytes), text.toUtf8());
    // The UTF-8 written back decodes to the same text, because valid UTF-8 is read as UTF-8.
    QCOMPARE(TextOfBytes(bytes), text);
  }
};

QTEST_GUILESS_MAIN(AnsiTextTests)
#include "ansi_text_tests.moc"
