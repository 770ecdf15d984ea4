// Desktop entries from any names and command words the installer script can bring. The
// input is split at NUL bytes into the entry's name, program, working folder and
// arguments. Read back by the desktop entry rules (tests/setup/desktop_exec.h), the file
// has exactly the groups and keys the installer wrote, its Exec values give the same
// argument lists and its names the same text: no script can add a line or a key.
#include "desktop_entry.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/setup/desktop_exec.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

using Groups = std::map<std::string, std::map<std::string, std::string>>;

Groups GroupsOf(const std::string& text) {
  std::istringstream in(text);
  Groups groups;
  std::string group, line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      group = line.substr(1, line.size() - 2);
      Check(groups.count(group) == 0);
      groups[group];
      continue;
    }
    const auto equals = line.find('=');
    Check(equals != std::string::npos && !group.empty());
    const std::string key = line.substr(0, equals);
    Check(groups[group].count(key) == 0);
    groups[group][key] = line.substr(equals + 1);
  }
  return groups;
}

// The value of a string key with its escapes undone.
std::string StringOf(const std::string& value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      text += value[i];
      continue;
    }
    Check(++i < value.size());
    const std::string escapes = "sntr\\", characters = " \n\t\r\\";
    const auto at = escapes.find(value[i]);
    Check(at != std::string::npos);
    text += characters[at];
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      parts.emplace_back();
    else
      parts.back() += static_cast<char>(data[i]);
  }
  parts.resize(std::max<std::size_t>(parts.size(), 3));
  DesktopEntry entry;
  entry.Name = parts[0];
  entry.Call.Program = parts[1];
  entry.WorkingFolder = parts[2];
  entry.Call.Arguments.assign(parts.begin() + 3, parts.end());
  entry.Actions.push_back(DesktopAction{"Uninstall", parts[0], {parts[1], {parts[2]}}});
  entry.Comment = parts[0];
  entry.Icon = "almaquin-almaquin";
  entry.Categories = "Office;Calendar;";
  entry.StartupWMClass = "Almaquin";

  // An empty value leaves its key out.
  const Groups groups = GroupsOf(DesktopEntryText(entry));
  Check(groups.size() == 2);
  const auto& main = groups.at("Desktop Entry");
  const std::size_t named = entry.Name.empty() ? 0 : 1;
  Check(main.size() == 8 + 2 * named + (entry.WorkingFolder.empty() ? 0 : 1));
  if (named) Check(StringOf(main.at("Name")) == entry.Name);
  if (named) Check(StringOf(main.at("Comment")) == entry.Comment);
  Check(StringOf(main.at("Categories")) == entry.Categories);
  std::vector<std::string> words{entry.Call.Program};
  words.insert(words.end(), entry.Call.Arguments.begin(), entry.Call.Arguments.end());
  Check(ArgumentsOfExec(main.at("Exec")) == words);
  if (!entry.WorkingFolder.empty()) Check(StringOf(main.at("Path")) == entry.WorkingFolder);

  const auto& action = groups.at("Desktop Action Uninstall");
  Check(action.size() == 1 + named);
  if (named) Check(StringOf(action.at("Name")) == entry.Name);
  Check(ArgumentsOfExec(action.at("Exec")) == std::vector<std::string>{parts[1], parts[2]});

  const std::string file = DesktopFileName("menu", {parts[0], parts[1]});
  Check(file.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-.") == std::string::npos);
  const std::string id = MenuEntryFileName(parts[0], parts[1]);
  Check(id.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.") ==
        std::string::npos);
  Check(id.find("..") == std::string::npos);
  return 0;
}
