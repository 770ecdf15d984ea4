// Preloaded into a Qt program by tools/measure_forms.sh. At the first flush of a window's
// backing store, which is the first painted window reaching the screen, it appends to the
// file named by FIRST_PAINT_OUT one line "milliseconds peak_MB cpu_milliseconds": the time
// since FIRST_PAINT_START (the launcher's clock before it started the process, seconds
// with a fraction as bash's EPOCHREALTIME gives them), the peak resident memory so far
// and the processor time the process has used, in all its threads. Then
// it ends the process: every program is measured up to the same moment.
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

double NowSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Seconds with a fraction after any one separator: bash writes the locale's, and the program
// may have changed the C library's locale since it started.
double SecondsOf(const char* text) {
  char* rest = nullptr;
  double seconds = static_cast<double>(std::strtoll(text, &rest, 10));
  if (*rest != '\0') {
    ++rest;
    double scale = 0.1;
    for (; *rest >= '0' && *rest <= '9'; ++rest, scale /= 10) seconds += (*rest - '0') * scale;
  }
  return seconds;
}

long PeakKilobytes() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long peak = -1;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::strtol(line + 6, nullptr, 10);
  }
  std::fclose(status);
  return peak;
}

double CpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

// QBackingStore::flush(const QRegion&, QWindow*, const QPoint&): the widgets call it in
// the GUI library from their own, so the call goes through the symbol table and reaches
// this definition first.
extern "C" void _ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint(void* self,
                                                                      const void* region,
                                                                      void* window,
                                                                      const void* offset) {
  using Flush = void (*)(void*, const void*, void*, const void*);
  static const auto next = reinterpret_cast<Flush>(
      dlsym(RTLD_NEXT, "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint"));
  next(self, region, window, offset);

  const double flushed = NowSeconds();
  const char* start = std::getenv("FIRST_PAINT_START");
  const char* out = std::getenv("FIRST_PAINT_OUT");
  if (start == nullptr || out == nullptr) return;
  FILE* file = std::fopen(out, "a");
  if (file != nullptr) {
    std::fprintf(file, "%.2f %.1f %.1f\n", (flushed - SecondsOf(start)) * 1e3,
                 PeakKilobytes() / 1024.0, CpuMilliseconds());
    std::fclose(file);
  }
  _exit(0);
}
