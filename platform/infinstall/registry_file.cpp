/*
 * Holds a registry export file in memory as text: a header line, comment lines before the first
 * key, and an ordered list of keys, each with ordered entries. FromText parses the text, Load
 * reads a file (a missing file gives an empty registry), the query and edit methods match key and
 * value names without regard to letter case, and Text or Save writes everything back with CRLF
 * line ends. Lines that are not name=data values stay verbatim inside their key, so a load and
 * save round trip keeps them. Value data stays as the raw text after '=' and is decoded only when
 * a string is asked for.
 */
#include "registry_file.h"

#include <algorithm>
#include <cstdio>

#include "file_io.h"
#include "windows_drive.h"

namespace {

// Cap on the file size handed to the reader when a registry file is loaded: 16 MiB.
constexpr std::size_t MaxRegistryBytes = 16 * 1024 * 1024;

// Puts a backslash before each backslash and double quote, so QuotedAt reads the text back
// unchanged; for example C:\x becomes C:\\x.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

// Reads a quoted, escaped text starting at text[at] == '"'; `at` ends after the closing
// quote. No value when the quote is not closed.
std::optional<std::string> QuotedAt(const std::string& text, std::size_t& at) {
  std::string out;
  for (++at; at < text.size(); ++at) {
    const char c = text[at];
    // The character after a backslash is taken as it is, so an escaped quote does not end the
    // text.
    if (c == '\\' && at + 1 < text.size()) {
      out += text[++at];
    } else if (c == '"') {
      ++at;
      return out;
    } else {
      out += c;
    }
  }
  return std::nullopt;
}

bool IsHeader(const std::string& line) {
  return line == "REGEDIT4" || line == "Windows Registry Editor Version 5.00";
}

// "A\B" lies within "A" (and is "A" itself), "AB" does not.
bool IsWithinKey(const std::string& key, const std::string& parent) {
  // The size check comes first so that substr stays in range; the prefix is then compared without
  // regard to letter case.
  if (key.size() < parent.size()) return false;
  if (!SameNameNoCase(key.substr(0, parent.size()), parent)) return false;
  return key.size() == parent.size() || key[parent.size()] == '\\';
}

}  // namespace

RegistryFile RegistryFile::FromText(const std::string& text, const std::string& origin) {
  RegistryFile registry;
  const auto lines = SplitLines(text);
  std::size_t first = 0;
  while (first < lines.size() && lines[first].empty()) ++first;
  // Empty or all-blank text gives a registry with no header and no keys.
  if (first == lines.size()) return registry;
  std::string header = lines[first];
  // A three-byte mark at the start of the header line is dropped before the header is checked.
  if (header.rfind("\xEF\xBB\xBF", 0) == 0) header.erase(0, 3);
  if (!IsHeader(header))
    throw FileError("The file \"" + origin + "\" is not a registry file; it was left unchanged.");
  registry.header_ = header;
  Key* current = nullptr;
  for (std::size_t i = first + 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    // A bracketed line opens a key; a repeated key name in any letter case reopens the existing
    // key through KeyFor, so its later entries are appended there.
    if (line.front() == '[' && line.back() == ']') {
      current = &registry.KeyFor(line.substr(1, line.size() - 2));
      continue;
    }
    if (current == nullptr) {
      registry.preamble_.push_back(line);  // comments before the first key
      continue;
    }
    Entry entry;
    std::size_t at = 0;
    std::optional<std::string> name;
    if (line.front() == '@') {
      name = std::string();
      at = 1;
    } else if (line.front() == '"') {
      name = QuotedAt(line, at);
    }
    // Only a line starting with "name"= or @= is a value. An unclosed quote or a missing '=' makes
    // the whole line a raw entry, written back unchanged. For example "Path"="C:\\x" gives the
    // name Path and the data "C:\\x", quotes kept.
    if (name && at < line.size() && line[at] == '=') {
      entry.IsValue = true;
      entry.Name = *name;
      entry.Data = line.substr(at + 1);
    } else {
      entry.Data = line;
    }
    current->Entries.push_back(std::move(entry));
  }
  return registry;
}

RegistryFile RegistryFile::Load(const std::filesystem::path& file) {
  const auto text = ReadFileIfExists(file.string(), MaxRegistryBytes);
  return text ? FromText(*text, file.string()) : RegistryFile();
}

void RegistryFile::Save(const std::filesystem::path& file) const {
  WriteFileReplacing(file.string(), Text());
}

std::string RegistryFile::Text() const {
  // The header and a blank line, then the preamble and a blank line if there is one, then each key
  // with its entries and a closing blank line.
  std::vector<std::string> lines{header_, ""};
  if (!preamble_.empty()) {
    lines.insert(lines.end(), preamble_.begin(), preamble_.end());
    lines.emplace_back();
  }
  for (const auto& key : keys_) {
    lines.push_back("[" + key.Name + "]");
    for (const auto& entry : key.Entries) {
      if (!entry.IsValue)
        lines.push_back(entry.Data);
      else if (entry.Name.empty())
        lines.push_back("@=" + entry.Data);
      else
        lines.push_back("\"" + Escaped(entry.Name) + "\"=" + entry.Data);
    }
    lines.emplace_back();
  }
  return JoinLinesCrLf(lines);
}

RegistryFile::Key* RegistryFile::FindKey(const std::string& key) {
  for (auto& candidate : keys_)
    if (SameNameNoCase(candidate.Name, key)) return &candidate;
  return nullptr;
}

const RegistryFile::Key* RegistryFile::FindKey(const std::string& key) const {
  // Reuses the search in the non-const overload; nothing is modified through the cast.
  return const_cast<RegistryFile*>(this)->FindKey(key);
}

RegistryFile::Key& RegistryFile::KeyFor(const std::string& key) {
  if (Key* found = FindKey(key)) return *found;
  // A missing key is appended, so new keys come last in Text.
  return keys_.emplace_back(Key{key, {}});
}

bool RegistryFile::HasKey(const std::string& key) const {
  return FindKey(key) != nullptr;
}

std::optional<std::string> RegistryFile::StringValue(const std::string& key,
                                                     const std::string& name) const {
  if (const Key* found = FindKey(key))
    for (const auto& entry : found->Entries)
      if (entry.IsValue && SameNameNoCase(entry.Name, name)) {
        std::size_t at = 0;
        // Only data with a leading quote is string data; dword or hex data gives no value, as does
        // a missing key or name.
        if (entry.Data.empty() || entry.Data[0] != '"') return std::nullopt;
        return QuotedAt(entry.Data, at);
      }
  return std::nullopt;
}

std::vector<std::string> RegistryFile::StringValueNames(const std::string& key) const {
  std::vector<std::string> names;
  if (const Key* found = FindKey(key))
    for (const auto& entry : found->Entries)
      if (entry.IsValue && !entry.Data.empty() && entry.Data[0] == '"') names.push_back(entry.Name);
  return names;
}

std::vector<std::string> RegistryFile::KeysWithin(const std::string& key) const {
  std::vector<std::string> found;
  // Includes the key itself if it is present, and keys below it at any depth.
  for (const auto& candidate : keys_)
    if (IsWithinKey(candidate.Name, key)) found.push_back(candidate.Name);
  return found;
}

void RegistryFile::CreateKey(const std::string& key) {
  KeyFor(key);
}

void RegistryFile::SetData(const std::string& key, const std::string& name,
                           const std::string& data) {
  Key& target = KeyFor(key);
  for (auto& entry : target.Entries)
    if (entry.IsValue && SameNameNoCase(entry.Name, name)) {
      entry.Data = data;
      return;
    }
  // A new value goes after the key's existing entries; an existing one keeps its place and only
  // its data changes.
  target.Entries.push_back(Entry{true, name, data});
}

void RegistryFile::SetString(const std::string& key, const std::string& name,
                             const std::string& value) {
  SetData(key, name, "\"" + Escaped(value) + "\"");
}

void RegistryFile::SetDword(const std::string& key, const std::string& name, std::uint32_t value) {
  char text[16];
  // Eight zero-padded lowercase hex digits, so 255 gives dword:000000ff.
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  SetData(key, name, std::string("dword:") + text);
}

bool RegistryFile::HasValue(const std::string& key, const std::string& name) const {
  if (const Key* found = FindKey(key))
    for (const auto& entry : found->Entries)
      if (entry.IsValue && SameNameNoCase(entry.Name, name)) return true;
  return false;
}

bool RegistryFile::DeleteValue(const std::string& key, const std::string& name) {
  Key* found = FindKey(key);
  if (found == nullptr) return false;
  auto& entries = found->Entries;
  const auto gone = std::remove_if(entries.begin(), entries.end(), [&](const Entry& entry) {
    return entry.IsValue && SameNameNoCase(entry.Name, name);
  });
  const bool deleted = gone != entries.end();
  entries.erase(gone, entries.end());
  // A key whose last entry has just been deleted is removed too; found points into keys_, so its
  // index is found - keys_.data().
  if (deleted && entries.empty()) keys_.erase(keys_.begin() + (found - keys_.data()));
  return deleted;
}

bool RegistryFile::DeleteKey(const std::string& key) {
  const auto before = keys_.size();
  // Removes the key and each key within it, matched without regard to letter case, and reports
  // whether anything was removed.
  keys_.erase(
      std::remove_if(keys_.begin(), keys_.end(),
                     [&](const Key& candidate) { return IsWithinKey(candidate.Name, key); }),
      keys_.end());
  return keys_.size() != before;
}
