// What the benchmarks share: the base configuration of the United States and a temporary
// folder that holds it, removed at the end of the run.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "usa_configuration.h"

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
