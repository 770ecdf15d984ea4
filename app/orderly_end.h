// The program's end when the system asks for it: a termination signal, the session
// manager, or a display that went away. Each takes the road of closing the main window,
// on which the notes of the selected year are written (FormDestroy), and takes it once.
#pragma once

#include <QObject>
#include <string>

class QSocketNotifier;

// True once the end was asked for by something other than the user (a signal, the
// session's end): nobody may be there to answer a message box, so the end must not wait
// on one.
bool EndingWithoutUser();

// The end of a save that failed when nobody can be asked: the notes of the year go to a
// recovery file (WriteRecoveryNotes), and standard error says why and where. Returns the
// text for a message box, for an end that has a user.
std::string KeepUnsavedNotes(int year, const std::string& error);

class OrderlyEnd : public QObject {
  Q_OBJECT
 public:
  // Made once, after the QApplication and before the main window. From then on:
  // - SIGXFSZ is ignored: a write beyond the file-size limit fails with an error that the
  //   save reports, instead of the signal killing the program in the middle of it;
  // - SIGTERM, SIGINT, SIGHUP and the session manager's request to commit data end every
  //   event loop, as the last window's closing does; the caller then lets the main window
  //   go, which writes the notes;
  // - a lost connection to the display, which the platform ends with exit() or a fatal
  //   message and no unwinding, still writes the notes of the selected year on the way out.
  OrderlyEnd();
  ~OrderlyEnd() override;
  OrderlyEnd(const OrderlyEnd&) = delete;
  OrderlyEnd& operator=(const OrderlyEnd&) = delete;

  // True once an end was asked for: a loop started after that would never end.
  bool Requested() const { return requested_; }

  // Asks for the end, as a signal does.
  void Request();

 private:
  void ReadSignals();

  QSocketNotifier* notifier_ = nullptr;
  bool requested_ = false;
};
