// Reads a desktop entry file and its Exec values back into argument lists, by the desktop
// entry rules, independently of the code that writes them.
#pragma once

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The keys of each group of a desktop entry file: group name -> key -> value (raw).
inline std::map<std::string, std::map<std::string, std::string>> ReadDesktopFile(
    const std::string& path) {
  std::ifstream in(path);
  std::map<std::string, std::map<std::string, std::string>> groups;
  std::string group, line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      group = line.substr(1, line.size() - 2);
      groups[group];
      continue;
    }
    const auto equals = line.find('=');
    if (equals != std::string::npos)
      groups[group][line.substr(0, equals)] = line.substr(equals + 1);
  }
  return groups;
}

// The arguments of an Exec value, or no value when it breaks the rules.
inline std::optional<std::vector<std::string>> ArgumentsOfExec(const std::string& value) {
  std::string text;  // the string value with its escapes undone
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      text += value[i];
      continue;
    }
    if (++i == value.size()) return std::nullopt;
    switch (value[i]) {
      case 's':
        text += ' ';
        break;
      case 'n':
        text += '\n';
        break;
      case 't':
        text += '\t';
        break;
      case 'r':
        text += '\r';
        break;
      case '\\':
        text += '\\';
        break;
      default:
        return std::nullopt;
    }
  }
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    std::string argument;
    if (text[i] == '"') {
      for (++i;; ++i) {
        if (i == text.size()) return std::nullopt;
        if (text[i] == '"') break;
        if (text[i] == '\\') {
          if (++i == text.size()) return std::nullopt;
          const std::string escapable = "\"`$\\";
          if (escapable.find(text[i]) == std::string::npos) return std::nullopt;
        }
        argument += text[i];
      }
      ++i;
    } else {
      for (; i < text.size() && text[i] != ' '; ++i) argument += text[i];
    }
    std::string unpercent;  // only %% may appear: the entries use no field codes
    for (std::size_t j = 0; j < argument.size(); ++j) {
      if (argument[j] == '%') {
        if (j + 1 == argument.size() || argument[j + 1] != '%') return std::nullopt;
        ++j;
      }
      unpercent += argument[j];
    }
    arguments.push_back(unpercent);
  }
  return arguments;
}
