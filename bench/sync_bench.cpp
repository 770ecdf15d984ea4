// The notes sync against a local Radicale server started here: the first sync of 1,000
// notes, and a sync with nothing changed, each against one PROPFIND round trip to the
// same server as the reference (compare the ratios of one run). The "requests" counter
// says how many requests a sync cost: one when nothing changed.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "../tests/sync/radicale_server.h"
#include "caldav_client.h"
#include "config_file.h"
#include "day_index.h"
#include "dav_xml.h"
#include "sync_core.h"

namespace {

constexpr int Notes = 1000;

struct Setup {
  RadicaleServer Server{std::map<std::string, std::string>{{"bench", "bench-secret"}}};
  TempFolder Drive;
  ServerAccount Account;
  QUrl Collection;
  Setup() {
    Account = {QUrl(QString::fromStdString(Server.Url("bench"))), QStringLiteral("bench"),
               QStringLiteral("bench-secret"), QString()};
    // 1,000 days of 2026 to 2028, each with a note of two lines.
    std::string years[3];
    int written = 0;
    for (int y = 0; y < 3 && written < Notes; ++y) {
      for (int k = 1; k <= 366 && written < Notes; ++k) {
        if (k == 60 && !IsLeapYear(2026 + y)) continue;
        int day = 0, month = 0;
        DateOfDayIndex(k, day, month);
        char header[32];
        std::snprintf(header, sizeof header, "[%02d%02d]\r\n", day, month);
        years[y] += header + std::string("\tnote ") + std::to_string(written) +
                    "\r\n\tsecond line of the note\r\n";
        ++written;
      }
      Drive.Write("Aq" + std::to_string(2026 + y) + ".dat", years[y]);
    }
    ExeDir = Drive.Dir();
    CalDavClient client(Account);
    QUrl home;
    client.FindCalendars(&home);
    Collection = client.MakeCalendar(home, QStringLiteral("Almaquin notes"));
  }
  // A fresh collection and no state: the next sync is a first one.
  void Empty() {
    CalDavClient client(Account);
    client.Request("DELETE", Collection);
    client.Request("MKCALENDAR", Collection, MakeCalendarBody(QStringLiteral("Almaquin notes")));
    std::remove((Drive.Dir() + "SyncState.dat").c_str());
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void BM_ReferencePropfind(benchmark::State& state) {
  Setup& setup = Shared();
  CalDavClient client(setup.Account);
  for (auto _ : state)
    benchmark::DoNotOptimize(client.Request("PROPFIND", setup.Collection, PropfindBody({"getetag"}, {}),
                                            {{"Depth", "0"}}));
}
BENCHMARK(BM_ReferencePropfind)->Unit(benchmark::kMillisecond);

void BM_FirstSyncOf1000Notes(benchmark::State& state) {
  Setup& setup = Shared();
  int requests = 0;
  for (auto _ : state) {
    state.PauseTiming();
    setup.Empty();
    CalDavClient client(setup.Account);
    client.SetCollection(setup.Collection);
    state.ResumeTiming();
    RunSync(client, setup.Drive.Dir(), std::time(nullptr));
    requests = client.RequestCount();
  }
  state.counters["requests"] = requests;
}
BENCHMARK(BM_FirstSyncOf1000Notes)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SyncWithNothingChanged(benchmark::State& state) {
  Setup& setup = Shared();
  setup.Empty();
  CalDavClient client(setup.Account);
  client.SetCollection(setup.Collection);
  RunSync(client, setup.Drive.Dir(), std::time(nullptr));
  RunSync(client, setup.Drive.Dir(), std::time(nullptr));  // takes in its own writes' token
  int requests = 0;
  for (auto _ : state) {
    const int before = client.RequestCount();
    RunSync(client, setup.Drive.Dir(), std::time(nullptr));
    requests = client.RequestCount() - before;
  }
  state.counters["requests"] = requests;
}
BENCHMARK(BM_SyncWithNothingChanged)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
