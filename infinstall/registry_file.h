// The registry of the Windows drive, kept as one text file in the format of the Windows
// registry editor's exports (REGEDIT4): a header line, then for every key a line
// "[HKEY_LOCAL_MACHINE\Software\...]" followed by its values, "name"="text" with \\ and
// \" escaped, @= for the key's default value, dword:0000002a for numbers. Key and value
// names are matched without regard to letter case. Lines that are not understood (other
// value kinds, comments) are kept as they stand, so nothing written by hand is lost.
// Keys and values are indexed, so reading a file and each look-up or change take time in
// proportion to the text, not to the square of the number of keys.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class RegistryFile {
 public:
  // An empty registry.
  RegistryFile() = default;

  // The registry held by the text; throws FileError naming `origin` when the text is not a
  // registry file.
  static RegistryFile FromText(const std::string& text, const std::string& origin);
  // The registry of the file; a missing file gives an empty registry. Throws FileError.
  static RegistryFile Load(const std::filesystem::path& file);
  // Replaces the file with Text(). Throws FileError.
  void Save(const std::filesystem::path& file) const;
  std::string Text() const;

  bool HasKey(const std::string& key) const;
  std::optional<std::string> StringValue(const std::string& key, const std::string& name) const;
  // Names of the values of the key that hold text.
  std::vector<std::string> StringValueNames(const std::string& key) const;
  // Keys that are `key` or lie below it.
  std::vector<std::string> KeysWithin(const std::string& key) const;

  void CreateKey(const std::string& key);
  void SetString(const std::string& key, const std::string& name, const std::string& value);
  void SetDword(const std::string& key, const std::string& name, std::uint32_t value);
  bool HasValue(const std::string& key, const std::string& name) const;
  // Deletes the value; a key left with nothing in it goes too. False when there was none.
  bool DeleteValue(const std::string& key, const std::string& name);
  // Deletes the key and every key below it. False when there was none.
  bool DeleteKey(const std::string& key);

 private:
  struct Entry {
    bool IsValue = false;
    bool Deleted = false;
    std::string Name;  // value name ("" for the default value)
    std::string Data;  // what follows the '=' of a value, or the whole line of another kind
  };
  struct Key {
    std::string Name;
    bool Deleted = false;
    std::vector<Entry> Entries;
    std::unordered_map<std::string, std::size_t> ValueOfName;  // lower-case name -> entry
    std::size_t LiveValues = 0;
    const Entry* FindValue(const std::string& name) const;
  };

  Key* FindKey(const std::string& key);
  const Key* FindKey(const std::string& key) const;
  Key& KeyFor(const std::string& key);
  void SetData(const std::string& key, const std::string& name, const std::string& data);
  static void AddEntry(Key& key, Entry entry);

  std::string header_ = "REGEDIT4";
  std::vector<std::string> preamble_;             // lines before the first key
  std::vector<Key> keys_;                         // in file order; deleted ones are only marked
  std::map<std::string, std::size_t> keyOfName_;  // lower-case name -> live key, in order
};
