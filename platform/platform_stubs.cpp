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

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), name_(name), first_(true) {}
SingleInstance::~SingleInstance() = default;
bool SingleInstance::AskFirstCopyToRaise() { return false; }
void BringToFront(QWidget* window) {
  window->showNormal();
  window->raise();
  window->activateWindow();
}

namespace {
class SilentPlayer : public SoundPlayer {
 public:
  int OutputDeviceCount() override { return 0; }
  void PlayAsync(const std::string&) override {}
};
}  // namespace
std::unique_ptr<SoundPlayer> CreateSystemSoundPlayer() { return std::make_unique<SilentPlayer>(); }

void ShowHelpContents(QWidget*, const QString&) {}
void ShowHelpContext(QWidget*, const QString&, int) {}

QString TextOfBytes(const std::string& bytes) { return QString::fromStdString(bytes); }
std::string BytesOfText(const QString& text) { return text.toStdString(); }

bool OpenWithDesktop(const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
