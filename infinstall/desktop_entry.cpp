/*
 * Writes desktop entry files for program calls, and derives their file and icon names from display
 * names. An Exec value is built in two layers: each word is quoted and escaped for Exec first,
 * then the whole line is escaped as a string value by DesktopStringValue, in that order.
 * DesktopEntryText writes the main group's keys, leaving out empty values, and then appends one
 * group per action.
 */
#include "desktop_entry.h"

#include "quoted_fields.h"

namespace {

// Appends rather than concatenates: `" " + word` makes GCC 12 warn wrongly (-Wrestrict)
// in optimised builds.
void AppendQuotedWord(std::string& out, const std::string& word) {
  out += '"';
  for (const char c : word) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  out += '"';
}

// Keeps ASCII letters and digits, lowercased, and turns each run of other characters into one '-'
// with none at the ends: "New Year's Day" gives "new-year-s-day". A name with no letter or digit
// gives "item".
std::string Slug(const std::string& name) {
  std::string slug;
  for (const char c : name) {
    const bool letterOrDigit =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (letterOrDigit)
      slug += static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    else if (!slug.empty() && slug.back() != '-')
      slug += '-';
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug.empty() ? "item" : slug;
}

// One part of a reverse-DNS id: letters, digits and '_', not starting with a digit.
std::string IdPart(const std::string& name) {
  std::string part;
  // Appended, not inserted in front: GCC 12 warns wrongly (-Wrestrict) about the insert in
  // optimised builds.
  if (name.empty() || (name.front() >= '0' && name.front() <= '9')) part += '_';
  // Every byte that is not an ASCII letter or digit becomes '_', and case is kept: "2 Moon" gives
  // "_2_Moon".
  for (const char c : name) {
    const bool letterOrDigit =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    part += letterOrDigit ? c : '_';
  }
  return part;
}

}  // namespace

std::string DesktopStringValue(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // String-value escapes; a space is written as \s only at the start, and other spaces stay as
    // they are.
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else if (c == ' ' && i == 0)
      out += "\\s";
    else
      out += c;
  }
  return out;
}

std::string DesktopExecValue(const ProgramCall& call) {
  std::string exec;
  AppendQuotedWord(exec, call.Program);
  for (const auto& argument : call.Arguments) {
    exec += ' ';
    AppendQuotedWord(exec, argument);
  }
  // The second layer doubles the quoting's backslashes: the word a\b is quoted as "a\\b" and
  // appears in the file as "a\\\\b".
  return DesktopStringValue(exec);
}

std::string DesktopEntryText(const DesktopEntry& entry) {
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  // A key with an empty value is left out. Type, Version and Terminal are written every time.
  auto line = [&text](const char* key, const std::string& value) {
    if (value.empty()) return;
    text.append(key).append("=").append(value).append("\n");
  };
  line("Name", DesktopStringValue(entry.Name));
  line("GenericName", DesktopStringValue(entry.GenericName));
  line("Comment", DesktopStringValue(entry.Comment));
  line("Exec", DesktopExecValue(entry.Call));
  line("TryExec", DesktopStringValue(entry.TryExec));
  line("Path", DesktopStringValue(entry.WorkingFolder));
  line("Icon", DesktopStringValue(entry.Icon));
  text.append("Terminal=false\n");
  line("Categories", DesktopStringValue(entry.Categories));
  line("StartupWMClass", DesktopStringValue(entry.StartupWMClass));
  std::string actions;
  for (const auto& action : entry.Actions) actions.append(action.Id).append(";");
  line("Actions", actions);
  // Each action group is appended after the main group's last key, so every `line` call from here
  // on lands in the current action's group.
  for (const auto& action : entry.Actions) {
    text.append("\n[Desktop Action ").append(action.Id).append("]\n");
    line("Name", DesktopStringValue(action.Name));
    line("Exec", DesktopExecValue(action.Call));
  }
  return text;
}

// The kind "menu" with the names {"Accessories", "Almaquin"} gives
// "almaquin-menu-accessories-almaquin.desktop".
std::string DesktopFileName(const std::string& kind, const std::vector<std::string>& names) {
  std::string file = "almaquin-" + kind;
  for (const auto& name : names) file.append("-").append(Slug(name));
  return file.append(".desktop");
}

std::string DesktopIconName(const std::string& programFileName) {
  // The extension is cut at the last dot unless that dot is the first character: "Almaquin.exe"
  // gives "almaquin-almaquin", and ".exe" is slugged whole as "exe".
  const auto dot = programFileName.find_last_of('.');
  return "almaquin-" + Slug(dot == std::string::npos || dot == 0 ? programFileName
                                                                 : programFileName.substr(0, dot));
}

std::string MenuEntryFileName(const std::string& group, const std::string& item) {
  std::string id = "org.almaquin.";
  // The group part is left out when LowerAscii gives the same text for group and item: "Almaquin"
  // and "almaquin" give "org.almaquin.almaquin.desktop", while "Tools" and "Almaquin" give
  // "org.almaquin.Tools.Almaquin.desktop".
  if (LowerAscii(group) != LowerAscii(item)) id.append(IdPart(group)).append(".");
  return id.append(IdPart(item)).append(".desktop");
}
