/*
 * Builds the text of freedesktop .desktop files and their file names. DesktopStringValue escapes
 * plain string values. An Exec value first quotes each word and then escapes the whole line as a
 * string, so one backslash in a program path ends up as four. File names are built from a kind and
 * slugs of the given names.
 */
#include "desktop_entry.h"

namespace {

std::string QuotedWord(const std::string& word) {
  std::string out = "\"";
  for (const char c : word) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    // A percent sign is doubled because Exec gives % a meaning of its own.
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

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
  // "My Program!" gives "my-program": each run of other characters becomes one dash, and trailing
  // dashes are cut. A name with no letters or digits, such as "+++", gives "item".
  return slug.empty() ? "item" : slug;
}

}  // namespace

std::string DesktopStringValue(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Only a leading blank is written as \s; blanks later in the value stay as they are.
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
  std::string exec = QuotedWord(call.Program);
  for (const auto& argument : call.Arguments) exec += " " + QuotedWord(argument);
  return DesktopStringValue(exec);
}

std::string DesktopEntryText(const DesktopEntry& entry) {
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Version=1.0\n";
  text += "Name=" + DesktopStringValue(entry.Name) + "\n";
  text += "Exec=" + DesktopExecValue(entry.Call) + "\n";
  if (!entry.WorkingFolder.empty())
    text += "Path=" + DesktopStringValue(entry.WorkingFolder) + "\n";
  text += "Terminal=false\n";
  if (!entry.Actions.empty()) {
    text += "Actions=";
    // Each action id is followed by a semicolon, the list separator, including the last one.
    for (const auto& action : entry.Actions) text += action.Id + ";";
    text += "\n";
  }
  for (const auto& action : entry.Actions) {
    text += "\n[Desktop Action " + action.Id + "]\n";
    text += "Name=" + DesktopStringValue(action.Name) + "\n";
    text += "Exec=" + DesktopExecValue(action.Call) + "\n";
  }
  return text;
}

std::string DesktopFileName(const std::string& kind, const std::vector<std::string>& names) {
  std::string file = "almaquin-" + kind;
  for (const auto& name : names) file += "-" + Slug(name);
  return file + ".desktop";
}
