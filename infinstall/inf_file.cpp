/*
 * Reads INF text into sections of keyed or unkeyed lines, and answers lookups by section and key
 * without regard to letter case. Parse walks the text once. It joins continued lines, cuts
 * comments, opens or reopens a section at each bracketed header, and adds every later line to the
 * current section, indexing keyed lines under their lower-case key. Every lookup goes through
 * LinesOf, which finds the section by its name index and then the lines by the key index, so no
 * lookup scans lines.
 */
#include "inf_file.h"

#include "file_io.h"
#include "quoted_fields.h"
#include "windows_drive.h"

namespace {

// The line without its comment and without the blanks that end it; `continues` is set
// when it ends in the '\' that joins the next line.
std::string CodeOfLine(const std::string& line, bool& continues) {
  // The quote state is tracked so that a ';' inside quotes stays text. When no comment was found,
  // the state is still set after the loop if a quote was left open, and then a final '\' does not
  // join lines.
  bool quoted = false;
  std::size_t end = line.size();
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ';' && !quoted) {
      end = i;
      break;
    }
  }
  while (end > 0 && IsBlank(line[end - 1])) --end;
  continues = end > 0 && line[end - 1] == '\\' && !quoted;
  // Only the '\' is dropped and the blanks before it stay. The next line is appended whole, so "a
  // \" joined with "b" gives "a b".
  if (continues) --end;
  return line.substr(0, end);
}

}  // namespace

InfFile InfFile::Parse(const std::string& text) {
  InfFile inf;
  InfSection* current = nullptr;
  const auto lines = SplitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A joined line keeps the number of its first physical line for messages.
    const int number = static_cast<int>(i) + 1;
    bool continues = false;
    std::string code = CodeOfLine(lines[i], continues);
    while (continues && i + 1 < lines.size()) code += CodeOfLine(lines[++i], continues);

    std::size_t start = 0;
    while (start < code.size() && IsBlank(code[start])) ++start;
    if (start == code.size()) continue;
    if (code[start] == '[') {
      // The name is read as one field that ends at ']'; any text after the ']' is ignored.
      const std::string name = NextQuotedField(code, start + 1, ']').Text;
      // try_emplace leaves an existing index in place. A second [Name], in any letter case,
      // therefore reopens the first section, its lines are appended there, and the section keeps
      // the spelling of its first header.
      const auto [index, added] =
          inf.sectionOfName_.try_emplace(LowerAscii(name), inf.sections_.size());
      if (added) inf.sections_.push_back(InfSection{name, {}, {}});
      // current is taken after the push_back, because growing sections_ may move its elements.
      current = &inf.sections_[index->second];
      continue;
    }
    if (current == nullptr) continue;  // text before the first section has no meaning

    InfLine line;
    line.Number = number;
    std::string values = code;
    // End lies before the end of the text only when an '=' ended the key's field. Otherwise the
    // whole line is fields with no key.
    if (const QuotedField key = NextQuotedField(code, 0, '='); key.End < code.size()) {
      line.HasKey = true;
      line.Key = key.Text;
      values = code.substr(key.End + 1);
    }
    line.Fields = QuotedFields(values, ',');
    // "key =" has no value at all rather than one empty one.
    if (line.HasKey && line.Fields.size() == 1 && line.Fields[0].empty()) line.Fields.clear();
    // The index stores positions in Lines, not pointers, because Lines is still growing.
    if (line.HasKey) current->LinesOfKey[LowerAscii(line.Key)].push_back(current->Lines.size());
    current->Lines.push_back(std::move(line));
  }
  return inf;
}

const InfSection* InfFile::Find(const std::string& name) const {
  const auto found = sectionOfName_.find(LowerAscii(name));
  // sections_ does not change after Parse, so the pointer stays valid as long as the InfFile does.
  return found == sectionOfName_.end() ? nullptr : &sections_[found->second];
}

const std::vector<std::size_t>* InfFile::LinesOf(const std::string& section,
                                                 const std::string& key) const {
  const InfSection* found = Find(section);
  if (found == nullptr) return nullptr;
  const auto lines = found->LinesOfKey.find(LowerAscii(key));
  return lines == found->LinesOfKey.end() ? nullptr : &lines->second;
}

std::vector<std::string> InfFile::ValuesOf(const std::string& section,
                                           const std::string& key) const {
  std::vector<std::string> values;
  if (const auto* lines = LinesOf(section, key))
    for (const std::size_t line : *lines) {
      const auto& fields = Find(section)->Lines[line].Fields;
      values.insert(values.end(), fields.begin(), fields.end());
    }
  return values;
}

std::string InfFile::FirstValueOf(const std::string& section, const std::string& key) const {
  const auto* lines = LinesOf(section, key);
  if (lines == nullptr) return {};
  // front() always has an element, because a key enters LinesOfKey only when a line is stored for
  // it. A line "key =" has no fields and gives "".
  const auto& fields = Find(section)->Lines[lines->front()].Fields;
  return fields.empty() ? std::string() : fields[0];
}

bool InfFile::HasKey(const std::string& section, const std::string& key) const {
  return LinesOf(section, key) != nullptr;
}
