// The window's saves raced by other programs that write the notes file in place, each a
// process of its own (notes_writer_helper): one that rewrites the file in pieces with
// pauses between them (a slow network folder, an editor held up by the disk), one that
// writes back a copy it read before the window saved (vim, nano, rsync --inplace).
//
// The saves are ordered against the writer's steps through its pipes, never by time, and
// what is checked holds whichever way a save meets the writer: every note the window ever
// saved is in the notes file at the end or listed by Recover Notes; no line cut mid-way is
// ever taken as a note, in memory, in the file, in the journal or in a kept version; and
// while the writer's pauses stay below the two seconds that a file must stand still, the
// notes that nobody touched are all still in the file.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QListWidget>
#include <QSocketNotifier>
#include <QtTest>
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "aged_file.h"
#include "day_notes.h"
#include "file_io.h"
#include "form_fixture.h"
#include "note_versions.h"
#include "notes_journal.h"
#include "race_notes.h"
#include "recover_notes_dialog.h"

extern char** environ;

namespace {

// Below this the writer's file never stood still long enough to be taken: two seconds,
// less the coarse clock of file times.
constexpr long StillMs = 1950;

// The writer process. Its report lines are read as they come, also while a save waits for
// the folder, so that the moment it says its file is whole the test can age that file:
// waiting the two seconds for it to stand still would only make the test slow.
class Writer {
 public:
  Writer(const std::vector<std::string>& args, std::string notesFile)
      : notesFile_(std::move(notesFile)) {
    // A writer that died is seen at the end of its reports, not by a signal to the test.
    ::signal(SIGPIPE, SIG_IGN);
    int commands[2], reports[2];
    if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(reports, O_CLOEXEC) != 0) return;
    // Out of the way of 3 and 4, which the helper reads them as.
    const int childIn = ::fcntl(commands[0], F_DUPFD_CLOEXEC, 10);
    const int childOut = ::fcntl(reports[1], F_DUPFD_CLOEXEC, 10);
    ::close(commands[0]);
    ::close(reports[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childIn, 3);
    posix_spawn_file_actions_adddup2(&actions, childOut, 4);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(NOTES_WRITER_HELPER));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, NOTES_WRITER_HELPER, &actions, nullptr, argv.data(), environ) != 0)
      pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(childIn);
    ::close(childOut);
    commands_ = commands[1];
    reports_ = reports[0];
    ::fcntl(reports_, F_SETFL, O_NONBLOCK);
    notifier_ = std::make_unique<QSocketNotifier>(reports_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadReports(); });
  }
  ~Writer() {
    Kill();
    if (reports_ >= 0) ::close(reports_);
  }

  bool Running() const { return pid_ > 0; }
  void Send(const std::string& command) {
    const std::string line = command + "\n";
    if (::write(commands_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      ended_ = true;
  }
  // Runs the window's events until the writer reports `step` (its first words); false
  // when it ended before.
  bool WaitFor(const std::string& step) {
    for (;;) {
      while (!lines_.empty()) {
        const std::string line = lines_.front();
        lines_.pop_front();
        if (line == step || line.starts_with(step + " ")) return true;
      }
      if (ended_) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  }
  // The end of the commands ends the writer after its round.
  bool End() {
    if (commands_ >= 0) ::close(commands_);
    commands_ = -1;
    int status = 0;
    const bool ended = pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) &&
                       WEXITSTATUS(status) == 0;
    pid_ = 0;
    return ended;
  }
  // Stopped mid-round, as a program killed or cut off from its folder.
  void Kill() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
    if (commands_ >= 0) ::close(commands_);
    commands_ = -1;
  }
  // The longest time the writer's file stood in one state of a round, half written.
  long LongestStillMs() const { return longestStillMs_; }

 private:
  void ReadReports() {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(reports_, buffer, sizeof buffer);
      if (n > 0) {
        pending_.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (n == 0) {
        ended_ = true;
        notifier_->setEnabled(false);
      }
      break;
    }
    for (std::size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
      const std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      // The writer is between rounds, its file whole: it stands still from now on.
      if (line.starts_with("done ") || line.starts_with("written ")) AgeFile(notesFile_);
      if (line.starts_with("done ") || line.starts_with("written "))
        longestStillMs_ = std::max(longestStillMs_, std::stol(line.substr(line.rfind(' ') + 1)));
      lines_.push_back(line);
    }
  }

  std::string notesFile_;
  pid_t pid_ = 0;
  int commands_ = -1;
  int reports_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::string pending_;
  std::deque<std::string> lines_;
  bool ended_ = false;
  long longestStillMs_ = 0;
};

}  // namespace

class NotesRaceTest : public QObject {
  Q_OBJECT

  std::unique_ptr<FormFixture> fx;
  std::unique_ptr<ModalWatcher> watcher;
  struct Typed {
    int Slot;
    std::string Text;
  };
  std::vector<Typed> typed;
  std::string firstCutLine;  // the first line cut mid-way that the window held as a note

  std::string NotesFile() const { return fx->folder.File("Aq1999.dat"); }

  TForm1& Start() {
    std::string content;
    for (int slot = 1; slot <= 366; ++slot) {
      std::string text;
      if (std::ranges::count(RaceNotes::UntouchedDays(), slot) > 0)
        text = RaceNotes::UntouchedNote(slot);
      else if (std::ranges::count(RaceNotes::WriterDays(), slot) > 0)
        text = RaceNotes::WriterLine(0, 1);
      if (text.empty()) continue;
      const auto [day, month] = RaceNotes::DateOf(slot);
      char header[32];
      std::snprintf(header, sizeof header, "[%02d%02d]\r\n", day, month);
      content += header;
      for (const std::string& line : SplitLines(text)) content += "\t" + line + "\r\n";
    }
    fx->folder.Write("Aq1999.dat", content);
    AgeFile(NotesFile());
    TForm1& form = fx->Start(QDate(RaceNotes::Year, 8, 10));
    watcher = std::make_unique<ModalWatcher>();
    return form;
  }

  static bool IsWholeNote(const std::string& text) {
    for (const std::string& line : SplitLines(text))
      if (!RaceNotes::IsWholeLine(line) && line != NoteConflictMarker) return false;
    return true;
  }

  // Types the next note of the window's own into its day and presses Save; returns once the
  // save has ended, written or failed with the note kept in memory.
  void SaveNote(TForm1& form) {
    const std::vector<int>& days = RaceNotes::WindowDays();
    const int n = static_cast<int>(typed.size()) + 1;
    // A day of its own for each save (37 is prime to the 105 days), in a scattered order:
    // the notes land all over the file.
    const int slot = days[static_cast<std::size_t>(n) * 37 % days.size()];
    std::string text = "typed here, save " + std::to_string(n) + ", line 1" + RaceNotes::LineEnd;
    if (n % 3 == 0)
      text += "\r\ntyped here, save " + std::to_string(n) + ", line 2" + RaceNotes::LineEnd;
    const auto [day, month] = RaceNotes::DateOf(slot);
    SelectDate(day, month, RaceNotes::Year);
    form.UpdateDisplay();
    form.Memo2->setPlainText(
        QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    form.SpeedButton1Click();
    // A save that meets the writer's file half written waits for it while the window goes
    // on; it ends written or failed, the note kept in memory either way.
    while (form.NoteSavePending()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    typed.push_back({slot, text});
    for (int k = 1; k <= 366 && firstCutLine.empty(); ++k)
      if (!IsWholeNote(DayNotes[k].Text)) firstCutLine = DayNotes[k].Text;
  }

  // Every note typed is in the file or listed by Recover Notes, no text anywhere holds a
  // line cut mid-way, and (when asked) every untouched note is in the file as it was.
  void CheckNotes(TForm1& form, bool untouchedInFile) {
    // What the saves met, for the log: which way they meet the writer is up to the machine.
    int unsettled = 0, failed = 0, merged = 0;
    for (const SeenModal& seen : watcher->Seen) {
      if (seen.Title == QLatin1String("Error")) ++failed;
      if (seen.Text.contains(QLatin1String("still writing"))) ++unsettled;
      if (seen.Text.contains(QLatin1String("merged"))) ++merged;
    }
    qInfo(
        "%zu saves: %d failed and kept in memory (%d of them met a file still being "
        "written), %d merged with the writer's file",
        typed.size(), failed, unsettled, merged);
    QVERIFY2(firstCutLine.empty(), ("a cut line held as a note: " + firstCutLine).c_str());
    const std::string content = fx->folder.Read("Aq1999.dat");
    const std::array<NoteStct, 367> file = NotesOfFileContent(content);
    std::array<std::string, 367> now;
    for (int k = 1; k <= 366; ++k) now[k] = file[k].Text;
    const RecoverableNotes found = FindRecoverableNotes(NotesFile(), now);
    QVERIFY2(found.Problem.empty(), found.Problem.c_str());
    const auto kept = [&](int slot, const std::string& text) {
      return now[slot].find(text) != std::string::npos ||
             std::ranges::any_of(found.Notes, [&](const RecoverableNote& note) {
               return note.Slot == slot && note.Text.find(text) != std::string::npos;
             });
    };
    for (std::size_t i = 0; i < typed.size(); ++i)
      QVERIFY2(kept(typed[i].Slot, typed[i].Text),
               ("lost: save " + std::to_string(i + 1) + ", " + typed[i].Text).c_str());
    for (const int slot : RaceNotes::UntouchedDays()) {
      const std::string note = RaceNotes::UntouchedNote(slot);
      if (untouchedInFile)
        QVERIFY2(now[slot] == note,
                 ("not in the file as it was: " + note + "; the file has: " + now[slot]).c_str());
      else
        QVERIFY2(kept(slot, note), ("lost: " + note).c_str());
    }
    for (int k = 1; k <= 366; ++k)
      QVERIFY2(IsWholeNote(now[k]), ("a cut line in the file: " + now[k]).c_str());
    for (const RecoverableNote& note : found.Notes)
      QVERIFY2(IsWholeNote(note.Text), ("a cut line to recover: " + note.Text).c_str());
    for (const JournalEntry& entry : ReadJournal(JournalFileOf(NotesFile())).Entries)
      QVERIFY2(IsWholeNote(entry.Text), ("a cut line in the journal: " + entry.Text).c_str());
    // A kept version is a file the window replaced: whole, as the window took it.
    for (const std::string& version : KeptVersionsOf(NotesFile())) {
      const std::string bytes =
          fx->folder.Read("AqVersions/" + version.substr(version.rfind('/') + 1));
      QVERIFY2(bytes.empty() || bytes.back() == '\n',
               ("a kept version ends mid-line: " + version).c_str());
      for (const NoteStct& note : NotesOfFileContent(bytes))
        QVERIFY2(IsWholeNote(note.Text), ("a cut line in " + version + ": " + note.Text).c_str());
    }
    // What the window's Recover Notes lists is that.
    TRecoverDlg dialog(&form, RaceNotes::Year, [](int, const std::string&) { return false; });
    QCOMPARE(dialog.NotesList->count(), std::max<int>(1, static_cast<int>(found.Notes.size())));
  }

  // A half-written file may be taken only once it stood still: when the writer left it so
  // for that long, by its pause or held up on a loaded machine, the untouched notes need
  // only be recoverable.
  static bool UntouchedMustStay(const Writer& writer) {
    if (writer.LongestStillMs() < StillMs) return true;
    qInfo(
        "The writer left its file half written for %ld ms: the untouched notes are checked "
        "only to be recoverable.",
        writer.LongestStillMs());
    return false;
  }

  // The window's last save, after the writer stopped, must write everything it holds.
  void FinalSave(TForm1& form) {
    SaveNote(form);
    const std::string last = fx->folder.Read("Aq1999.dat");
    QVERIFY2(
        last.find(typed.back().Text.substr(0, typed.back().Text.find('\r'))) != std::string::npos,
        "the save after the writer stopped did not write");
  }

 private slots:
  void init() {
    fx = std::make_unique<FormFixture>();
    typed.clear();
    firstCutLine.clear();
  }
  void cleanup() {
    watcher.reset();
    fx.reset();
  }

  void inPlaceWriterInPieces_data() {
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<int>("pieces");
    // The longest pause gets fewer pieces: the rounds, not the checks, cost its time.
    QTest::newRow("200ms") << 200 << 3;
    QTest::newRow("700ms") << 700 << 3;
    QTest::newRow("1500ms") << 1500 << 3;
    QTest::newRow("5000ms") << 5000 << 2;
  }

  // Each round the writer opens the file, reads it, changes a note of its own and writes
  // the whole back into the same file in pieces. The window saves at every step of it:
  // between the writer's reading and writing (whose pieces then land in the file the save
  // replaced), in its pauses (a file cut mid-line, or one of whole lines that lacks days
  // or the last lines of a note), and after it.
  void inPlaceWriterInPieces() {
    QFETCH(int, pauseMs);
    QFETCH(int, pieces);
    TForm1& form = Start();
    Writer writer({"pieces", NotesFile(), std::to_string(pauseMs), std::to_string(pieces)},
                  NotesFile());
    QVERIFY(writer.Running());
    constexpr std::size_t Saves = 50;
    long round = 0;
    while (typed.size() < Saves) {
      const std::string r = std::to_string(++round);
      switch (round % 4) {
        case 0:  // the window saves after the writer read the file, before it writes
          writer.Send("hold");
          QVERIFY(writer.WaitFor("read " + r));
          SaveNote(form);
          writer.Send("continue");
          QVERIFY(writer.WaitFor("piece " + r + " 1"));
          break;
        case 1:
          writer.Send("go");
          QVERIFY(writer.WaitFor("read " + r));
          SaveNote(form);
          QVERIFY(writer.WaitFor("piece " + r + " 1"));
          break;
        case 2:
          writer.Send("go");
          QVERIFY(writer.WaitFor("piece " + r + " " + std::to_string(pieces - 1)));
          break;
        default:
          writer.Send("go");
          break;
      }
      SaveNote(form);
      QVERIFY(writer.WaitFor("done " + r));
      SaveNote(form);
    }
    // The last round stops mid-way, in the file that the window's save replaced.
    const std::string r = std::to_string(++round);
    writer.Send("hold");
    QVERIFY(writer.WaitFor("read " + r));
    SaveNote(form);
    const std::string saved = fx->folder.Read("Aq1999.dat");
    QVERIFY2(
        saved.find(typed.back().Text.substr(0, typed.back().Text.find('\r'))) != std::string::npos,
        "the save between the writer's reading and writing did not write");
    writer.Send("continue");
    QVERIFY(writer.WaitFor("piece " + r + " 1"));
    writer.Kill();
    FinalSave(form);
    CheckNotes(form, UntouchedMustStay(writer));
  }

  // Each round the writer reads the file; the window saves once or twice; then the writer
  // writes its copy back over the window's file, without the window's new notes. Every
  // third round the window saves while that copy is being written.
  void staleCopyWrittenBack() {
    TForm1& form = Start();
    Writer writer({"stale", NotesFile()}, NotesFile());
    QVERIFY(writer.Running());
    constexpr std::size_t Saves = 50;
    for (long round = 1; typed.size() < Saves; ++round) {
      const std::string r = std::to_string(round);
      writer.Send("read");
      QVERIFY(writer.WaitFor("read " + r));
      SaveNote(form);
      if (round % 2 == 0) SaveNote(form);
      writer.Send("write");
      if (round % 3 == 0) SaveNote(form);
      QVERIFY(writer.WaitFor("written " + r));
    }
    QVERIFY(writer.End());
    FinalSave(form);
    CheckNotes(form, UntouchedMustStay(writer));
  }
};

QTEST_MAIN(NotesRaceTest)
#include "notes_race_test.moc"
