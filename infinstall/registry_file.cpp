/*
 * Parses, edits and writes registry-editor export text. FromText splits the text into a header,
 * preamble lines and keys in file order, each holding its entries; KeyFor and AddEntry keep the
 * lower-case indexes (keyOfName_ for keys, ValueOfName per key) in step with those vectors.
 * Deleting only marks keys and entries and drops them from the indexes, so stored positions stay
 * valid and Text() skips what is marked. A deleted key that is set again becomes a new Key
 * appended at the end, so it is written after all others.
 */
#include "registry_file.h"

#include <algorithm>
#include <cstdio>

#include "file_io.h"
#include "quoted_fields.h"
#include "windows_drive.h"

namespace {

constexpr std::size_t MaxRegistryBytes = 16 * 1024 * 1024;

// The text in quotes with \\ and \" escaped. Built by appending: `"\"" + text` makes
// GCC 12 warn wrongly (-Wrestrict) in optimised builds.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// Reads a quoted, escaped text starting at text[at] == '"'; `at` ends after the closing
// quote. No value when the quote is not closed.
std::optional<std::string> QuotedAt(const std::string& text, std::size_t& at) {
  std::string out;
  for (++at; at < text.size(); ++at) {
    const char c = text[at];
    // A backslash takes the next character literally, so this undoes Quoted: a"b is written "a\"b"
    // and read back as a"b. A backslash as the last character is kept, and the text then has no
    // closing quote, so there is no value.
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

}  // namespace

RegistryFile RegistryFile::FromText(const std::string& text, const std::string& origin) {
  RegistryFile registry;
  const auto lines = SplitLines(text);
  std::size_t first = 0;
  while (first < lines.size() && lines[first].empty()) ++first;
  // A text that is empty or holds only empty lines is an empty registry with the default header,
  // not an error.
  if (first == lines.size()) return registry;
  std::string header = lines[first];
  // Three leading bytes are stripped before the header is compared; the stripped header is the one
  // kept and written back by Text().
  if (header.rfind("\xEF\xBB\xBF", 0) == 0) header.erase(0, 3);
  if (!IsHeader(header))
    throw FileError("The file \"" + origin + "\" is not a registry file; it was left unchanged.");
  registry.header_ = header;
  Key* current = nullptr;
  for (std::size_t i = first + 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    // A section line opens or reopens a key; a name seen twice, in any letter case, merges both
    // sections into the first Key.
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
    // Only "name"= and @= lines become values: "Path"="C:\\x" gives Name Path and Data "C:\\x",
    // still escaped; a name with no closing quote or no '=' after it keeps the line whole as
    // another kind.
    if (line.front() == '@') {
      name = std::string();
      at = 1;
    } else if (line.front() == '"') {
      name = QuotedAt(line, at);
    }
    if (name && at < line.size() && line[at] == '=') {
      entry.IsValue = true;
      entry.Name = *name;
      entry.Data = line.substr(at + 1);
    } else {
      entry.Data = line;
    }
    AddEntry(*current, std::move(entry));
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
  // The header is always followed by an empty line, and each key's block ends with one.
  std::vector<std::string> lines{header_, ""};
  if (!preamble_.empty()) {
    lines.insert(lines.end(), preamble_.begin(), preamble_.end());
    lines.emplace_back();
  }
  for (const auto& key : keys_) {
    if (key.Deleted) continue;
    lines.push_back("[" + key.Name + "]");
    for (const auto& entry : key.Entries) {
      if (entry.Deleted) continue;
      if (!entry.IsValue)
        lines.push_back(entry.Data);
      else if (entry.Name.empty())
        lines.push_back("@=" + entry.Data);
      else
        lines.push_back(Quoted(entry.Name).append("=").append(entry.Data));
    }
    lines.emplace_back();
  }
  return JoinLinesCrLf(lines);
}

void RegistryFile::AddEntry(Key& key, Entry entry) {
  if (entry.IsValue) {
    // The index maps the lower-case name to the position the entry would take, so try_emplace both
    // looks the name up and reserves that position.
    const auto [at, added] =
        key.ValueOfName.try_emplace(LowerAscii(entry.Name), key.Entries.size());
    if (!added) {
      // A second line for a value: the last one counts, as the registry editor does.
      key.Entries[at->second].Data = std::move(entry.Data);
      return;
    }
    // LiveValues counts indexed values only; lines of other kinds are not in it.
    ++key.LiveValues;
  }
  key.Entries.push_back(std::move(entry));
}

const RegistryFile::Entry* RegistryFile::Key::FindValue(const std::string& name) const {
  const auto found = ValueOfName.find(LowerAscii(name));
  return found == ValueOfName.end() ? nullptr : &Entries[found->second];
}

RegistryFile::Key* RegistryFile::FindKey(const std::string& key) {
  const auto found = keyOfName_.find(LowerAscii(key));
  return found == keyOfName_.end() ? nullptr : &keys_[found->second];
}

const RegistryFile::Key* RegistryFile::FindKey(const std::string& key) const {
  return const_cast<RegistryFile*>(this)->FindKey(key);
}

RegistryFile::Key& RegistryFile::KeyFor(const std::string& key) {
  const auto [at, added] = keyOfName_.try_emplace(LowerAscii(key), keys_.size());
  // The name is stored as first written and only the index key is lowered, so
  // "hkey_local_machine\x" finds a key read as "HKEY_LOCAL_MACHINE\x".
  if (added) keys_.push_back(Key{key, false, {}, {}, 0});
  return keys_[at->second];
}

bool RegistryFile::HasKey(const std::string& key) const {
  return FindKey(key) != nullptr;
}

std::optional<std::string> RegistryFile::StringValue(const std::string& key,
                                                     const std::string& name) const {
  const Key* found = FindKey(key);
  const Entry* entry = found ? found->FindValue(name) : nullptr;
  // Only data starting with a quote is text; dword: and other kinds give no value, as does a
  // string with no closing quote.
  if (entry == nullptr || entry->Data.empty() || entry->Data[0] != '"') return std::nullopt;
  std::size_t at = 0;
  return QuotedAt(entry->Data, at);
}

std::vector<std::string> RegistryFile::StringValueNames(const std::string& key) const {
  std::vector<std::string> names;
  if (const Key* found = FindKey(key))
    for (const auto& entry : found->Entries)
      if (entry.IsValue && !entry.Deleted && !entry.Data.empty() && entry.Data[0] == '"')
        names.push_back(entry.Name);
  return names;
}

std::vector<std::string> RegistryFile::KeysWithin(const std::string& key) const {
  // The key itself, then the names that start with "key\": in the order of the index they
  // are one run, up to "key]" (']' follows '\').
  std::vector<std::string> found;
  const std::string lower = LowerAscii(key);
  if (const auto self = keyOfName_.find(lower); self != keyOfName_.end())
    found.push_back(keys_[self->second].Name);
  for (auto at = keyOfName_.lower_bound(lower + "\\"), end = keyOfName_.lower_bound(lower + "]");
       at != end; ++at)
    found.push_back(keys_[at->second].Name);
  return found;
}

void RegistryFile::CreateKey(const std::string& key) {
  KeyFor(key);
}

void RegistryFile::SetData(const std::string& key, const std::string& name,
                           const std::string& data) {
  AddEntry(KeyFor(key), Entry{true, false, name, data});
}

void RegistryFile::SetString(const std::string& key, const std::string& name,
                             const std::string& value) {
  SetData(key, name, Quoted(value));
}

void RegistryFile::SetDword(const std::string& key, const std::string& name, std::uint32_t value) {
  char text[16];
  // Eight lower-case hex digits, zero-padded: 42 becomes "dword:0000002a".
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  SetData(key, name, std::string("dword:") + text);
}

bool RegistryFile::HasValue(const std::string& key, const std::string& name) const {
  const Key* found = FindKey(key);
  return found != nullptr && found->FindValue(name) != nullptr;
}

bool RegistryFile::DeleteValue(const std::string& key, const std::string& name) {
  Key* found = FindKey(key);
  if (found == nullptr) return false;
  const auto value = found->ValueOfName.find(LowerAscii(name));
  if (value == found->ValueOfName.end()) return false;
  // The entry is only marked and unindexed, so positions held in ValueOfName stay valid; setting
  // the name again appends a new entry.
  found->Entries[value->second].Deleted = true;
  found->ValueOfName.erase(value);
  if (--found->LiveValues == 0) {
    bool other = false;  // lines of other kinds keep the key
    for (const auto& entry : found->Entries) other = other || !entry.Deleted;
    if (!other) DeleteKey(key);
  }
  return true;
}

bool RegistryFile::DeleteKey(const std::string& key) {
  const std::string lower = LowerAscii(key);
  bool deleted = false;
  // Returns the iterator after the erased one, so the loop below can erase as it walks.
  auto drop = [&](std::map<std::string, std::size_t>::iterator at) {
    keys_[at->second].Deleted = true;
    deleted = true;
    return keyOfName_.erase(at);
  };
  if (const auto self = keyOfName_.find(lower); self != keyOfName_.end()) drop(self);
  // Subkeys form one run in the ordered index from "key\" up to "key]"; for "a\b" this takes
  // "a\b\c" but not "a\bc", which sorts after "a\b]".
  for (auto at = keyOfName_.lower_bound(lower + "\\");
       at != keyOfName_.end() && at->first < lower + "]";)
    at = drop(at);
  return deleted;
}
