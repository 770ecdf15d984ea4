// What the benchmarks share: the base configuration of the United States and a temporary
// folder that holds it, removed at the end of the run.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

// The setup program's first configuration with the holidays of the United States.
inline const char* const UsaBaseFile =
    "DSTBegin=5103\r\nDSTEnd=5110\r\nTBarSnd=tbar.wav\r\nCalSnd=cal.wav\r\nNotesSnd=note.wav\r\n"
    "ToDoSnd=remind.wav\r\n01011=\"New Year's Day\"\r\n25121=Christmas\r\nEasterRec=4095\r\n"
    "EasterHol=0\r\n04071=\"Independence Day\"\r\n11111=\"Veterans' Day\"\r\n"
    "62011=\"Martin Luther King Jr Day\"\r\n62021=\"Presidents' Day\"\r\n"
    "82051=\"Memorial Day\"\r\n42091=\"Labor Day\"\r\n52101=\"Columbus Day\"\r\n"
    "75111=Thanksgiving\r\n";

struct BenchFolder {
  BenchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "almaquin-bench-XXXXXX").string();
    dir = std::string(::mkdtemp(pattern.data())) + "/";
    std::ofstream(dir + "Almaquin.ini", std::ios::binary) << UsaBaseFile;
  }
  ~BenchFolder() { std::filesystem::remove_all(dir); }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  std::string dir;
};
