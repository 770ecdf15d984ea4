// Placeholder implementations, replaced by the real platform layer.
#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

#include "ansi_text.h"
#include "help.h"
#include "shell_open.h"
#include "single_instance.h"
#include "sound_player.h"

// Always reports itself as the first copy, so the program goes on starting without asking for any
// other copy.
SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), name_(name), first_(true) {}
SingleInstance::~SingleInstance() = default;
// No request is sent; false tells the caller that no first copy answered.
bool SingleInstance::AskFirstCopyToRaise() { return false; }
// The window must not be null; it is shown normal (not minimised or maximised), raised and
// activated.
void BringToFront(QWidget* window) {
  window->showNormal();
  window->raise();
  window->activateWindow();
}

namespace {
// Reports no output devices and plays nothing, so any sound asked for is silence.
class SilentPlayer : public SoundPlayer {
 public:
  int OutputDeviceCount() override { return 0; }
  void PlayAsync(const std::string&) override {}
};
}  // namespace
std::unique_ptr<SoundPlayer> CreateSystemSoundPlayer() { return std::make_unique<SilentPlayer>(); }

// Both help calls return at once and show nothing.
void ShowHelpContents(QWidget*, const QString&) {}
void ShowHelpContext(QWidget*, const QString&, int) {}

// Text and bytes convert as UTF-8 in both directions.
QString TextOfBytes(const std::string& bytes) { return QString::fromStdString(bytes); }
std::string BytesOfText(const QString& text) { return text.toStdString(); }

// The path becomes a file URL so the desktop opens it with its default program; false when the
// desktop could not.
bool OpenWithDesktop(const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

#include "pictures.h"

namespace {
// Sizes are logical: at ratio 2 a 16 x 16 picture is a 32 x 32 pixmap marked with ratio 2, filled
// transparent so it draws as nothing.
QPixmap Blank(int w, int h, qreal ratio) {
  QPixmap p(QSize(w, h) * ratio);
  p.setDevicePixelRatio(ratio);
  p.fill(Qt::transparent);
  return p;
}
}  // namespace
// Every picture is a transparent blank of its logical size, whatever index or state is asked for.
QPixmap ToolBarPicture(int, bool, qreal r) { return Blank(16, 16, r); }
QPixmap MoonPicture(int, qreal r) { return Blank(16, 16, r); }
QPixmap QuarterMarker(int, qreal r) { return Blank(16, 16, r); }
QPixmap DaylightSavingPicture(bool, qreal r) { return Blank(16, 16, r); }
QPixmap SunrisePicture(qreal r) { return Blank(16, 16, r); }
QPixmap SunsetPicture(qreal r) { return Blank(16, 16, r); }
QPixmap SaveNotePicture(qreal r) { return Blank(16, 16, r); }
QPixmap DiscardNotePicture(qreal r) { return Blank(16, 16, r); }
QPixmap AboutSidePicture(qreal r) { return Blank(75, 164, r); }
QPixmap AboutLogoPicture(qreal r) { return Blank(233, 65, r); }
// A 32 x 32 transparent blank at ratio 1.
QIcon ProgramIcon() { return QIcon(Blank(32, 32, 1)); }
QImage ExportMoonPicture(int) { return QImage(32, 32, QImage::Format_RGB32); }
