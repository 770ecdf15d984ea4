// Another program that writes a calendar's notes file in place, as the race tests need it:
// it never renames, so every write lands in whatever file the name pointed to when it
// opened it. Commands come one per line on descriptor 3; what it did goes out one line per
// step on descriptor 4, so that the test orders its saves by these lines, never by time.
//
//   notes_writer_helper pieces <file> <pause ms> <pieces>
//     Each round ("go" or "hold"): opens the file without truncating it, reads it through
//     that descriptor, puts a note of its own on one of its days, says "read <round>",
//     (after "hold": waits for "continue"), truncates the file and writes the new content in
//     <pieces> pieces with the pause between them, saying "piece <round> <n>" after each
//     and "done <round> <longest ms>" at the end: the longest time the file stood in one
//     state of the round, from the start of one write to the end of the next.
//   notes_writer_helper stale <file>
//     "read": reads the file and keeps it, with a note of its own changed every other
//     round, says "read <round>"; "write": writes that copy back in place (by turns opened
//     with O_TRUNC, and written over then cut to length, as rsync --inplace does), says
//     "written <round> <ms>": how long the file was half written.
// The end of descriptor 3 ends it.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "race_notes.h"
#include "whole_descriptor.h"

namespace {

constexpr int CommandFd = 3;
constexpr int ReportFd = 4;

std::string ReadCommand() {
  std::string line;
  char c = 0;
  for (;;) {
    const ssize_t n = ::read(CommandFd, &c, 1);
    if (n == 1 && c == '\n') return line;
    if (n == 1) {
      line += c;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    std::_Exit(0);  // the test is done with us
  }
}

void Report(const std::string& line) {
  const std::string text = line + "\n";
  if (::write(ReportFd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    std::_Exit(3);
}

void WriteAt(int fd, const std::string& bytes, off_t at) {
  if (!bytes.empty() &&
      ::pwrite(fd, bytes.data(), bytes.size(), at) != static_cast<ssize_t>(bytes.size()))
    std::_Exit(4);
}

// This program's own reading of the format: a header line "[ddmm]" and the lines after it
// that begin with a tab; anything else is dropped.
using Blocks = std::map<std::pair<int, int>, std::vector<std::string>>;  // (month, day)

Blocks Parse(const std::string& content) {
  Blocks blocks;
  std::vector<std::string>* open = nullptr;
  std::size_t at = 0;
  while (at < content.size()) {
    std::size_t end = content.find('\n', at);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() == 6 && line[0] == '[' && line[5] == ']') {
      const int day = std::atoi(line.substr(1, 2).c_str());
      const int month = std::atoi(line.substr(3, 2).c_str());
      open = &blocks[{month, day}];
      open->clear();
    } else if (!line.empty() && line[0] == '\t' && open != nullptr) {
      open->push_back(line.substr(1));
    } else {
      open = nullptr;
    }
  }
  return blocks;
}

std::string Format(const Blocks& blocks) {
  std::string content;
  for (const auto& [date, lines] : blocks) {
    if (lines.empty()) continue;
    char header[32];
    std::snprintf(header, sizeof header, "[%02d%02d]\r\n", date.second, date.first);
    content += header;
    for (const std::string& line : lines) content += "\t" + line + "\r\n";
  }
  return content;
}

// The round's change: a new text on one of this program's days, of one line or two.
void ChangeOwnNote(Blocks& blocks, long round) {
  const std::vector<int>& days = RaceNotes::WriterDays();
  const int slot = days[static_cast<std::size_t>(round) % days.size()];
  std::vector<std::string> lines{RaceNotes::WriterLine(round, 1)};
  if (round % 3 == 0) lines.push_back(RaceNotes::WriterLine(round, 2));
  const auto [day, month] = RaceNotes::DateOf(slot);
  blocks[{month, day}] = lines;
}

// Where a piece ends in the new content, by kind: in the middle of a line near `near`; at
// the start of the day block nearest after `near` (whole days before, none after); between
// the lines of the last note; in the middle of the last line.
std::size_t PieceEnd(const std::string& content, int kind, std::size_t near) {
  const auto lineStart = [&](std::size_t at) {
    const std::size_t nl = content.rfind('\n', at == 0 ? 0 : at - 1);
    return at == 0 || nl == std::string::npos ? 0 : nl + 1;
  };
  switch (kind) {
    case 0: {
      const std::size_t start = lineStart(near);
      const std::size_t end = content.find('\r', start);
      return start + (end - start) / 2;
    }
    case 1: {
      const std::size_t header = content.find("\n[", near);
      return header == std::string::npos ? content.size() / 2 : header + 1;
    }
    case 2: {
      // The last note has lines of its own after its first: after the first one.
      const std::size_t header = content.rfind("\n[");
      const std::size_t first = content.find('\n', header + 1);
      return content.find('\n', first + 1) + 1;
    }
    default:
      return content.size() - 5;
  }
}

[[noreturn]] void InPieces(const std::string& path, int pauseMs, int pieces) {
  using Clock = std::chrono::steady_clock;
  for (long round = 1;; ++round) {
    const std::string command = ReadCommand();
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) std::_Exit(5);
    Blocks blocks = Parse(ReadThroughDescriptor(fd));
    ChangeOwnNote(blocks, round);
    const std::string content = Format(blocks);
    // Where the pieces end: the first in the middle of the file, the last near its end, so
    // that a pause shows a file cut mid-line, or one of whole lines that lacks days or
    // the last lines of a note.
    std::vector<std::size_t> ends;
    // After "hold" the window saves before the pieces come, and they land in the file it
    // replaced: its first piece ends mid-line, so that a kept version which is that file
    // under a second name shows it.
    if (command == "hold") {
      ends.push_back(PieceEnd(content, 0, content.size() / 2));
      for (int n = 2; n < pieces; ++n) ends.push_back(PieceEnd(content, 3, 0));
    } else if (pieces == 2) {
      ends.push_back(PieceEnd(content, static_cast<int>(round % 4), content.size() / 2));
    } else {
      for (int n = 1; n < pieces - 1; ++n)
        ends.push_back(PieceEnd(
            content, static_cast<int>((round + n) % 2),
            content.size() * static_cast<std::size_t>(n) / static_cast<std::size_t>(pieces)));
      ends.push_back(PieceEnd(content, 2 + static_cast<int>(round / 2 % 2), 0));
    }
    ends.push_back(content.size());
    Report("read " + std::to_string(round));
    if (command == "hold" && ReadCommand() != "continue") std::_Exit(6);
    Clock::duration longest{};
    Clock::time_point previousStart = Clock::now();
    if (::ftruncate(fd, 0) != 0) std::_Exit(7);
    std::size_t from = 0;
    for (int n = 1; n <= pieces; ++n) {
      if (n > 1) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
      const Clock::time_point start = Clock::now();
      const std::size_t to = std::max(from, ends[static_cast<std::size_t>(n - 1)]);
      WriteAt(fd, content.substr(from, to - from), static_cast<off_t>(from));
      longest = std::max(longest, Clock::now() - previousStart);
      previousStart = start;
      from = to;
      if (n < pieces) Report("piece " + std::to_string(round) + " " + std::to_string(n));
    }
    ::close(fd);
    Report("done " + std::to_string(round) + " " +
           std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()));
  }
}

[[noreturn]] void StaleCopy(const std::string& path) {
  for (long round = 1;; ++round) {
    if (ReadCommand() != "read") std::_Exit(6);
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) std::_Exit(5);
    std::string copy = ReadThroughDescriptor(in);
    ::close(in);
    if (round % 2 == 0) {
      Blocks blocks = Parse(copy);
      ChangeOwnNote(blocks, round);
      copy = Format(blocks);
    }
    Report("read " + std::to_string(round));
    if (ReadCommand() != "write") std::_Exit(6);
    const bool truncating = round % 2 == 1;
    const auto start = std::chrono::steady_clock::now();
    const int out = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (truncating ? O_TRUNC : 0));
    if (out < 0) std::_Exit(5);
    WriteAt(out, copy, 0);
    if (!truncating && ::ftruncate(out, static_cast<off_t>(copy.size())) != 0) std::_Exit(7);
    const auto took = std::chrono::steady_clock::now() - start;
    ::close(out);
    Report("written " + std::to_string(round) + " " +
           std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string mode = argc > 2 ? argv[1] : "";
  if (mode == "pieces" && argc == 5) InPieces(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (mode == "stale" && argc == 3) StaleCopy(argv[2]);
  std::fprintf(stderr,
               "usage: notes_writer_helper pieces <file> <pause ms> <pieces> | stale <file>\n");
  return 2;
}
