/*
 * Carries out an InstallHinfSection command against a folder that stands for drive C:.
 * InstallHinfSection splits the command into section, mode and script path, reads and checks the
 * INF script, and runs one Installation over the named section. Installation::Run gathers the
 * section's directives and plans all file deletions and copies. It changes nothing unless both
 * plans succeed; it then changes files, applies registry deletions and additions to the registry
 * file and saves it, and turns setup.ini lines into menu desktop entries. Run-key values become
 * autostart entries, and uninstall commands become an Uninstall action of menu entries. Every
 * outcome goes into the InstallReport and the log file.
 */
#include "inf_installer.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>

#include "command_line.h"
#include "desktop_entry.h"
#include "file_io.h"
#include "inf_file.h"
#include "registry_file.h"
#include "windows_drive.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MaxScriptBytes = 1024 * 1024;
// Each installed file is copied through memory; the calendar and its data are far smaller.
constexpr std::size_t MaxInstalledFileBytes = 256u << 20;

const char RunKeyBelowRoot[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char UninstallKeyBelowRoot[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The registry's name of a root key as the scripts abbreviate it; "" when not supported.
std::string RootKeyName(const std::string& root) {
  static const std::pair<const char*, const char*> roots[] = {{"HKLM", "HKEY_LOCAL_MACHINE"},
                                                              {"HKCU", "HKEY_CURRENT_USER"},
                                                              {"HKCR", "HKEY_CLASSES_ROOT"},
                                                              {"HKU", "HKEY_USERS"}};
  for (const auto& [shortName, longName] : roots)
    if (SameNameNoCase(root, shortName) || SameNameNoCase(root, longName)) return longName;
  return {};
}

// Only the Run key itself counts, directly under HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER; a key
// below it, or RunOnce, does not.
bool IsRunKey(const std::string& key) {
  for (const char* root : {"HKEY_LOCAL_MACHINE\\", "HKEY_CURRENT_USER\\"})
    if (SameNameNoCase(key, std::string(root) + RunKeyBelowRoot)) return true;
  return false;
}

// The program name of an uninstall key (...\Uninstall\Almaquin gives Almaquin), or "".
std::string UninstallNameOf(const std::string& key) {
  const std::string tail = UninstallKeyBelowRoot;
  const auto slash = key.find('\\');
  if (slash == std::string::npos) return {};
  const std::string below = key.substr(slash + 1);
  if (below.size() <= tail.size() || !SameNameNoCase(below.substr(0, tail.size()), tail)) return {};
  const std::string name = below.substr(tail.size());
  return name.find('\\') == std::string::npos ? name : std::string();
}

// The parts of a setup.ini group item: "Name","command",... with quotes and blanks
// around each part dropped.
std::vector<std::string> ItemParts(const std::string& item) {
  // Starts with one part, so an empty item gives one empty part, which UpdateStartMenu reports as
  // a missing name. A comma inside quotes stays in its part: "A, B","x.exe" gives A, B and x.exe.
  std::vector<std::string> parts(1);
  bool quoted = false;
  for (const char c : item) {
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c == ',' && !quoted) {
      parts.emplace_back();
      continue;
    }
    parts.back() += c;
  }
  for (auto& part : parts) part = Trimmed(part);
  return parts;
}

// Holds the state of one run. It keeps the registry file, loaded at first need, and what registry
// and setup.ini lines leave for later steps: Run-key changes to mirror as autostart entries,
// uninstall commands added in this run, and group names from [progman.groups].
class Installation {
 public:
  Installation(const InfFile& inf, fs::path scriptFolder, const InstallerPlaces& places,
               InstallReport& report)
      : inf_(inf), scriptFolder_(std::move(scriptFolder)), places_(places), report_(report) {}

  void Run(const InfSection& section);

 private:
  struct Folder {
    fs::path Base;                   // the folder of the directory number
    std::vector<std::string> Below;  // the names of the folder below it
    fs::path Path;                   // where it is on the drive
  };
  struct FileJob {
    fs::path Source;  // copies only
    Folder Where;
    std::string Name;
  };

  void Error(int line, const std::string& text) {
    report_.Errors.push_back(line > 0 ? "line " + std::to_string(line) + ": " + text : text);
  }
  void Note(const std::string& text) { report_.Notes.push_back(text); }

  std::optional<std::string> StringsText(const std::string& key) const;
  std::optional<std::string> Expand(const std::string& text, int line);
  std::optional<Folder> DestinationOf(const std::string& listName, int line);
  std::optional<std::string> PlainName(const std::string& field, int line);
  bool PlanFiles(const std::vector<std::string>& lists, bool copying, std::vector<FileJob>& jobs);
  bool ChangeFiles(const std::vector<FileJob>& copies, const std::vector<FileJob>& deletions);
  bool LoadRegistry();
  void ChangeRegistry(const std::vector<std::string>& deleting,
                      const std::vector<std::string>& adding);
  std::optional<std::vector<std::string>> ExpandedFields(const InfLine& line);
  std::optional<std::string> RegistryKeyOf(const std::vector<std::string>& fields, int line);
  void AddRegistryLine(const InfLine& line);
  void DeleteRegistryLine(const InfLine& line);
  void UpdateInis(const std::vector<std::string>& lists);
  void UpdateStartMenu(const InfLine& line, const std::string& section, const std::string& entry);
  std::optional<ProgramCall> UninstallCallFor(const std::string& group, const std::string& item);
  void WriteDesktopEntry(const fs::path& file, const DesktopEntry& entry);
  void RemoveDesktopEntry(const fs::path& file);

  const InfFile& inf_;
  const fs::path scriptFolder_;
  const InstallerPlaces& places_;
  InstallReport& report_;
  std::optional<RegistryFile> registry_;
  // Set by the first LoadRegistry, so a registry file that failed to load is reported only once.
  bool registryTried_ = false;
  // Holds the latest change per value name: no value means deleted, which removes the autostart
  // entry. The map is keyed in lower case, and runNames_ keeps the spelling for file names and
  // messages.
  std::map<std::string, std::optional<std::string>> runChanges_;      // value name -> command
  std::map<std::string, std::string> runNames_;                       // lower case -> as written
  // UninstallString values set under ...\Uninstall\<program> during this run, in the order they
  // were set.
  std::vector<std::pair<std::string, std::string>> uninstallsAdded_;  // program, command
  // Group keys such as group1, in lower case, each mapped to the menu name that [progman.groups]
  // gives it.
  std::map<std::string, std::string> groups_;                         // group key -> name
};

// The key is matched in [Strings] case-insensitively. The first matching line wins, and a key with
// no value gives an empty text rather than no value.
std::optional<std::string> Installation::StringsText(const std::string& key) const {
  if (const InfSection* strings = inf_.Find("Strings"))
    for (const auto& line : strings->Lines)
      if (line.HasKey && SameNameNoCase(line.Key, key))
        return line.Fields.empty() ? std::string() : line.Fields[0];
  return std::nullopt;
}

// "%%" gives one percent sign. A number with fewer than six digits, such as %11%, gives that
// directory's Windows path. A [Strings] key gives its text, and any other token keeps its percent
// signs. A lone % with no closing one is kept along with the rest of the text. Only an unsupported
// directory number fails.
std::optional<std::string> Installation::Expand(const std::string& text, int line) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '%') {
      out += text[at];
      continue;
    }
    const auto close = text.find('%', at + 1);
    if (close == std::string::npos) {
      out += text.substr(at);
      break;
    }
    const std::string token = text.substr(at + 1, close - at - 1);
    at = close;
    if (token.empty()) {
      out += '%';
    } else if (IsNumber(token)) {
      // The limit of fewer than six digits keeps stoi from overflowing on long runs of digits.
      const auto path = token.size() < 6 ? WindowsPathOfDirectoryId(std::stoi(token))
                                         : std::optional<std::string>();
      if (!path) {
        Error(line, "the directory number " + token + " is not supported");
        return std::nullopt;
      }
      out += *path;
    } else if (const auto value = StringsText(token)) {
      out += *value;
    } else {
      out += "%" + token + "%";  // an unknown text stays as written, as Windows leaves it
    }
  }
  return out;
}

std::optional<std::string> Installation::PlainName(const std::string& field, int line) {
  const auto expanded = Expand(field, line);
  if (!expanded) return std::nullopt;
  const auto names = PathNames(*expanded);
  // PathNames must give exactly one name, and the expanded text may hold no slash or backslash, so
  // "sub\a.txt" is refused.
  if (!names || names->size() != 1 || expanded->find_first_of("\\/") != std::string::npos) {
    Error(line, "\"" + *expanded + "\" is not a plain file name; refused");
    return std::nullopt;
  }
  return names->front();
}

std::optional<Installation::Folder> Installation::DestinationOf(const std::string& listName,
                                                                int line) {
  // A list without its own line in [DestinationDirs] falls back to DefaultDestDir. The first field
  // is a directory number, and the optional second field is a path below that folder.
  std::vector<std::string> fields = inf_.ValuesOf("DestinationDirs", listName);
  if (fields.empty()) fields = inf_.ValuesOf("DestinationDirs", "DefaultDestDir");
  if (fields.empty()) {
    Error(line, "[DestinationDirs] names no folder for " + listName);
    return std::nullopt;
  }
  const std::string id = Trimmed(fields[0]);
  const auto baseNames = IsNumber(id) && id.size() < 6 ? FolderNamesOfDirectoryId(std::stoi(id))
                                                       : std::optional<std::vector<std::string>>();
  if (!baseNames) {
    Error(line, "the directory number \"" + id + "\" of " + listName + " is not supported");
    return std::nullopt;
  }
  Folder folder;
  folder.Base = ResolveNoCase(places_.DriveRoot, *baseNames);
  if (fields.size() > 1) {
    const auto below = Expand(fields[1], line);
    if (!below) return std::nullopt;
    const auto names = PathNames(*below);
    // A colon would name a drive, so such a subfolder is refused. The resolved path is still
    // checked against the drive root below.
    if (!names || below->find(':') != std::string::npos) {
      Error(line, "the folder \"" + *below + "\" of " + listName + " leaves its place; refused");
      return std::nullopt;
    }
    folder.Below = *names;
  }
  folder.Path = ResolveNoCase(folder.Base, folder.Below);
  if (!LiesWithin(folder.Path, places_.DriveRoot)) {
    Error(line, "the folder " + folder.Path.string() + " lies outside the drive; refused");
    return std::nullopt;
  }
  return folder;
}

bool Installation::PlanFiles(const std::vector<std::string>& lists, bool copying,
                             std::vector<FileJob>& jobs) {
  // Success is judged by whether this call added errors. A problem in any list fails the whole
  // plan, while the remaining lists are still checked so that every problem is reported.
  const auto errorsBefore = report_.Errors.size();
  for (const auto& list : lists) {
    if (list.empty()) continue;
    std::vector<std::pair<int, std::vector<std::string>>> files;
    std::string folderKey = list;
    if (list[0] == '@') {
      // A single file named in the directive itself goes to the default folder.
      files.push_back({0, {list.substr(1)}});
      folderKey = "DefaultDestDir";
    } else if (const InfSection* section = inf_.Find(list)) {
      for (const auto& line : section->Lines)
        if (!line.Fields.empty()) files.push_back({line.Number, line.Fields});
    } else {
      Error(0, "the section [" + list + "] is missing");
      continue;
    }
    // Errors about the destination are reported against the first line of the list, or with no
    // line when the list has no file lines.
    const auto folder = DestinationOf(folderKey, files.empty() ? 0 : files.front().first);
    if (!folder) continue;
    for (const auto& [number, fields] : files) {
      const auto name = PlainName(fields[0], number);
      if (!name) continue;
      FileJob job{{}, *folder, *name};
      if (copying) {
        // A second field names the source when it differs: "new.dat, old.dat" copies old.dat from
        // the script's folder to new.dat.
        const bool renamed = fields.size() > 1 && !Trimmed(fields[1]).empty();
        const auto sourceName = renamed ? PlainName(fields[1], number) : name;
        if (!sourceName) continue;
        job.Source = ResolveNoCase(scriptFolder_, {*sourceName});
        std::error_code error;
        if (!fs::is_regular_file(job.Source, error)) {
          Error(number, "the file " + *sourceName + " is missing from " + scriptFolder_.string());
          continue;
        }
        // A folder in the target's place fails the plan, so the run stops before any file is
        // changed.
        if (fs::is_directory(ResolveNoCase(folder->Path, {*name}), error)) {
          Error(number, "a folder stands where the file " + *name + " should go");
          continue;
        }
      }
      jobs.push_back(std::move(job));
    }
  }
  return report_.Errors.size() == errorsBefore;
}

bool Installation::ChangeFiles(const std::vector<FileJob>& copies,
                               const std::vector<FileJob>& deletions) {
  // Deletions run first, then emptied folders are removed, then copies are made. The first failure
  // stops the rest, and whatever was already done stays done.
  try {
    for (const auto& job : deletions) {
      const fs::path file = ResolveNoCase(job.Where.Path, {job.Name});
      std::error_code error;
      // symlink_status is used so that a link is deleted itself rather than its target. A missing
      // file is skipped, and a folder is noted and left in place.
      const auto status = fs::symlink_status(file, error);
      if (!fs::exists(status)) continue;
      if (fs::is_directory(status)) {
        Note("the folder " + file.string() + " was left in place");
        continue;
      }
      if (!LiesWithin(file.parent_path(), places_.DriveRoot)) {
        Error(0, file.string() + " lies outside the drive; not deleted");
        return false;
      }
      if (!fs::remove(file, error) || error) {
        Error(0, "Cannot delete file \"" + file.string() + "\". " + error.message() + ".");
        return false;
      }
    }
    for (const auto& job : deletions) {
      // The folders that the deletion left empty go too, deepest first.
      auto below = job.Where.Below;
      // Only the folders named below the directory number's folder are removed, never the base
      // itself. For Base/a/b, b goes first and then a, each only while it is empty.
      for (; !below.empty(); below.pop_back()) {
        std::error_code error;
        const fs::path folder = ResolveNoCase(job.Where.Base, below);
        if (!fs::is_directory(fs::symlink_status(folder, error)) || !fs::is_empty(folder, error))
          break;
        fs::remove(folder, error);
        if (error) break;
      }
    }
    for (const auto& job : copies) {
      std::error_code error;
      fs::create_directories(job.Where.Path, error);
      // The created folder must lie within the drive root, or nothing is copied into it.
      if (error || !LiesWithin(job.Where.Path, places_.DriveRoot)) {
        Error(0, "Cannot create folder \"" + job.Where.Path.string() + "\". " +
                     (error ? error.message() : "It lies outside the drive") + ".");
        return false;
      }
      // A copy failure throws FileError, which the catch below turns into an error and which ends
      // the remaining copies.
      CopyFileReplacing(job.Source.string(), ResolveNoCase(job.Where.Path, {job.Name}).string(),
                        MaxInstalledFileBytes);
    }
  } catch (const FileError& fault) {
    Error(0, fault.what());
    return false;
  }
  return true;
}

// Loads the registry file at most once per run. Later calls return true for the loaded registry,
// or false without reporting a second error.
bool Installation::LoadRegistry() {
  if (registry_) return true;
  if (registryTried_) return false;  // it could not be read, and that was said
  registryTried_ = true;
  try {
    registry_ = RegistryFile::Load(RegistryFileOf(places_.DriveRoot));
    return true;
  } catch (const FileError& fault) {
    Error(0, fault.what());
    return false;
  }
}

std::optional<std::vector<std::string>> Installation::ExpandedFields(const InfLine& line) {
  std::vector<std::string> fields;
  for (const auto& field : line.Fields) {
    const auto expanded = Expand(field, line.Number);
    if (!expanded) return std::nullopt;
    fields.push_back(*expanded);
  }
  return fields;
}

// "root, subkey, ..." gives "HKEY_...\subkey".
std::optional<std::string> Installation::RegistryKeyOf(const std::vector<std::string>& fields,
                                                       int line) {
  // "HKLM, \Software\Foo\" gives HKEY_LOCAL_MACHINE\Software\Foo, because leading and trailing
  // backslashes are cut from the subkey. An unknown root or an empty subkey fails.
  const std::string root = fields.empty() ? std::string() : RootKeyName(fields[0]);
  std::string subkey = fields.size() > 1 ? fields[1] : std::string();
  while (!subkey.empty() && subkey.front() == '\\') subkey.erase(0, 1);
  while (!subkey.empty() && subkey.back() == '\\') subkey.pop_back();
  if (root.empty() || subkey.empty()) {
    Error(line, "a registry line needs a root key (HKLM, HKCU, HKCR, HKU) and a key");
    return std::nullopt;
  }
  return root + "\\" + subkey;
}

void Installation::AddRegistryLine(const InfLine& line) {
  const auto fields = ExpandedFields(line);
  if (!fields) return;
  const auto found = RegistryKeyOf(*fields, line.Number);
  if (!found) return;
  const std::string& key = *found;
  // A line with only a root and a key creates the key and sets no value.
  if (fields->size() < 3) {
    registry_->CreateKey(key);
    return;
  }
  const std::string& name = (*fields)[2];
  const std::string flagsText = fields->size() > 3 ? Trimmed((*fields)[3]) : std::string();
  unsigned long flags = 0;
  try {
    // Base 0 accepts decimal, 0x hexadecimal and 0-prefixed octal flags.
    flags = flagsText.empty() ? 0 : std::stoul(flagsText, nullptr, 0);
  } catch (const std::exception&) {
    Error(line.Number, "the flags \"" + flagsText + "\" are not a number");
    return;
  }
  // Only two types are accepted: no type bits (a string) or exactly 0x00010001 (a DWORD), each
  // optionally with 0x2, which leaves an existing value alone. So 0x10001 writes a DWORD, while
  // 0x3 is refused because its type bits, 0x1 alone, are neither.
  constexpr unsigned long NoClobber = 0x2, TypeMask = 0xFFFF0001, DwordType = 0x00010001;
  if ((flags & ~(TypeMask | NoClobber)) != 0 ||
      ((flags & TypeMask) != 0 && (flags & TypeMask) != DwordType)) {
    Error(line.Number, "the registry flags " + flagsText + " are not supported");
    return;
  }
  if ((flags & NoClobber) && registry_->HasValue(key, name)) return;
  const std::string value = fields->size() > 4 ? (*fields)[4] : std::string();
  if ((flags & TypeMask) == DwordType) {
    try {
      // The value is also read in base 0 and cut to 32 bits, so "0x10" stores 16.
      registry_->SetDword(key, name, static_cast<std::uint32_t>(std::stoul(value, nullptr, 0)));
    } catch (const std::exception&) {
      Error(line.Number, "the number \"" + value + "\" is not a number");
    }
    return;
  }
  registry_->SetString(key, name, value);
  // Only string values reach this point, so a Run-key value written as a DWORD makes no autostart
  // entry.
  if (IsRunKey(key)) {
    runChanges_[LowerAscii(name)] = value;
    runNames_[LowerAscii(name)] = name;
  }
  // An UninstallString set under ...\Uninstall\<program> is remembered, so that menu items later
  // in the run can offer it.
  const std::string program = UninstallNameOf(key);
  if (!program.empty() && SameNameNoCase(name, "UninstallString"))
    uninstallsAdded_.emplace_back(program, value);
}

void Installation::DeleteRegistryLine(const InfLine& line) {
  const auto fields = ExpandedFields(line);
  if (!fields) return;
  const auto found = RegistryKeyOf(*fields, line.Number);
  if (!found) return;
  const std::string& key = *found;
  // try_emplace keeps a spelling that an earlier add already recorded, while the change itself is
  // overwritten to mean deleted.
  auto forgetRun = [&](const std::string& runKey, const std::string& name) {
    if (!IsRunKey(runKey)) return;
    runChanges_[LowerAscii(name)] = std::nullopt;
    runNames_.try_emplace(LowerAscii(name), name);
  };
  if (fields->size() < 3) {
    // Before a whole key is deleted, the string values of each Run key among the keys KeysWithin
    // returns are marked deleted. Their autostart entries go with the key.
    for (const auto& within : registry_->KeysWithin(key))
      for (const auto& name : registry_->StringValueNames(within)) forgetRun(within, name);
    registry_->DeleteKey(key);
    return;
  }
  registry_->DeleteValue(key, (*fields)[2]);
  forgetRun(key, (*fields)[2]);
}

void Installation::ChangeRegistry(const std::vector<std::string>& deleting,
                                  const std::vector<std::string>& adding) {
  // A section without registry directives leaves the registry file unread and untouched.
  if (deleting.empty() && adding.empty()) return;
  if (!LoadRegistry()) return;
  // All deletions run before all additions, whatever the order of the directives, so a section can
  // clear a key and then refill it.
  for (const auto& [lists, add] : {std::pair{&deleting, false}, std::pair{&adding, true}})
    for (const auto& list : *lists) {
      const InfSection* section = inf_.Find(list);
      if (section == nullptr) {
        Error(0, "the section [" + list + "] is missing");
        continue;
      }
      for (const auto& line : section->Lines)
        add ? AddRegistryLine(line) : DeleteRegistryLine(line);
    }
  const fs::path file = RegistryFileOf(places_.DriveRoot);
  try {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (!LiesWithin(file, places_.DriveRoot))
      throw FileError("The registry file " + file.string() + " lies outside the drive.");
    registry_->Save(file);
  } catch (const FileError& fault) {
    Error(0, fault.what());
    return;  // the desktop shows nothing that the registry does not hold
  }
  // Autostart entries are written only after the registry was saved. The latest change to each
  // value name decides whether its entry is written or removed.
  for (const auto& [lowerName, command] : runChanges_) {
    const fs::path entryFile =
        places_.AutostartDir / DesktopFileName("run", {runNames_[lowerName]});
    if (!command) {
      RemoveDesktopEntry(entryFile);
      continue;
    }
    std::string why;
    const auto call = ProgramCallOf(*command, places_.SystemDir, places_.DriveRoot, &why);
    if (!call) {
      Error(0, "the start-up command of " + runNames_[lowerName] + " cannot run here: " + why);
      continue;
    }
    DesktopEntry entry{runNames_[lowerName], *call, {}, {}};
    // A program given as an absolute path runs in its own folder.
    if (call->Program.front() == '/') entry.WorkingFolder = fs::path(call->Program).parent_path();
    WriteDesktopEntry(entryFile, entry);
  }
}

// Searches in order: the commands added in this run whose program matches the group name, then the
// item name; then the only command added, when exactly one was; then the registry's
// UninstallString under HKLM and then HKCU, for the group and then the item. A command that cannot
// run here is noted and gives no action.
std::optional<ProgramCall> Installation::UninstallCallFor(const std::string& group,
                                                          const std::string& item) {
  std::optional<std::string> command;
  for (const std::string& wanted : {group, item})
    for (const auto& [program, text] : uninstallsAdded_)
      if (!command && SameNameNoCase(program, wanted)) command = text;
  if (!command && uninstallsAdded_.size() == 1) command = uninstallsAdded_.front().second;
  if (!command && LoadRegistry())
    for (const std::string& wanted : {group, item})
      for (const char* root : {"HKEY_LOCAL_MACHINE\\", "HKEY_CURRENT_USER\\"})
        if (!command)
          command = registry_->StringValue(root + std::string(UninstallKeyBelowRoot) + wanted,
                                           "UninstallString");
  if (!command) return std::nullopt;
  std::string why;
  auto call = ProgramCallOf(*command, places_.SystemDir, places_.DriveRoot, &why);
  if (!call) Note("the uninstall command of " + item + " cannot run here: " + why);
  return call;
}

void Installation::UpdateStartMenu(const InfLine& line, const std::string& section,
                                   const std::string& entry) {
  // [progman.groups] lines only record names: "group1=Tools" lets later lines of section group1
  // add items to Tools. A group's line must therefore come before its items.
  if (SameNameNoCase(section, "progman.groups")) {
    const auto equals = entry.find('=');
    if (equals == std::string::npos) {
      Error(line.Number, "a group of [progman.groups] is written \"groupN=Name\"");
      return;
    }
    groups_[LowerAscii(Trimmed(entry.substr(0, equals)))] = Trimmed(entry.substr(equals + 1));
    return;
  }
  const auto group = groups_.find(LowerAscii(section));
  if (group == groups_.end()) {
    Error(line.Number, "the group " + section + " is not named in [progman.groups]");
    return;
  }
  const auto parts = ItemParts(entry);
  if (parts[0].empty()) {
    Error(line.Number, "the item of group " + group->second + " has no name");
    return;
  }
  const fs::path file =
      places_.ApplicationsDir / DesktopFileName("menu", {group->second, parts[0]});
  // An item with a name but no command removes its menu entry instead.
  if (parts.size() < 2 || parts[1].empty()) {
    RemoveDesktopEntry(file);
    return;
  }
  std::string why;
  const auto call = ProgramCallOf(parts[1], places_.SystemDir, places_.DriveRoot, &why);
  if (!call) {
    Error(line.Number, "the command of the item " + parts[0] + " cannot run here: " + why);
    return;
  }
  DesktopEntry desktop{parts[0], *call, {}, {}};
  if (call->Program.front() == '/') desktop.WorkingFolder = fs::path(call->Program).parent_path();
  if (auto uninstall = UninstallCallFor(group->second, parts[0]))
    desktop.Actions.push_back(DesktopAction{"Uninstall", "Uninstall", *uninstall});
  WriteDesktopEntry(file, desktop);
}

void Installation::UpdateInis(const std::vector<std::string>& lists) {
  for (const auto& list : lists) {
    const InfSection* section = inf_.Find(list);
    if (section == nullptr) {
      Error(0, "the section [" + list + "] is missing");
      continue;
    }
    for (const auto& line : section->Lines) {
      const auto expanded = ExpandedFields(line);
      if (!expanded) continue;
      const auto& fields = *expanded;
      // The four fields are the ini file, the section, the old entry (not used here) and the new
      // entry, which alone decides what the menu gets.
      if (fields.size() < 4) {
        Error(line.Number, "an UpdateInis line is \"file, section, old entry, new entry\"");
        continue;
      }
      // Only the file-name part counts, so any folder before setup.ini is accepted.
      const std::string iniFile = fs::path(fields[0]).filename().string();
      if (!SameNameNoCase(Trimmed(iniFile), "setup.ini")) {
        Error(line.Number, "only setup.ini (the Start menu) can be updated, not " + fields[0]);
        continue;
      }
      UpdateStartMenu(line, Trimmed(fields[1]), fields[3]);
    }
  }
}

// A failure is reported, and the caller goes on with the remaining entries.
void Installation::WriteDesktopEntry(const fs::path& file, const DesktopEntry& entry) {
  try {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    WriteFileReplacing(file.string(), DesktopEntryText(entry));
  } catch (const FileError& fault) {
    Error(0, fault.what());
  }
}

void Installation::RemoveDesktopEntry(const fs::path& file) {
  std::error_code error;
  fs::remove(file, error);
  // A missing file is no error, so removing an entry that was never written passes quietly.
  if (error && error != std::errc::no_such_file_or_directory)
    Error(0, "Cannot delete file \"" + file.string() + "\". " + error.message() + ".");
}

void Installation::Run(const InfSection& section) {
  // Each non-empty field of a known directive is taken as a list name, in the order written. A
  // directive may appear more than once, and its lists add up.
  std::vector<std::string> copyLists, deleteLists, addRegs, delRegs, iniLists;
  const std::pair<const char*, std::vector<std::string>*> directives[] = {
      {"CopyFiles", &copyLists},
      {"DelFiles", &deleteLists},
      {"AddReg", &addRegs},
      {"DelReg", &delRegs},
      {"UpdateInis", &iniLists}};
  for (const auto& line : section.Lines) {
    if (!line.HasKey) continue;
    bool known = false;
    for (const auto& [name, lists] : directives)
      if (SameNameNoCase(line.Key, name)) {
        known = true;
        for (const auto& field : line.Fields)
          if (!field.empty()) lists->push_back(field);
      }
    if (!known) Note("the directive " + line.Key + "= is not supported here and was skipped");
  }

  std::vector<FileJob> copies, deletions;
  const bool deletable = PlanFiles(deleteLists, false, deletions);
  const bool copyable = PlanFiles(copyLists, true, copies);
  // Both plans are made in full before either is judged, so all planning errors are reported
  // together. A failure in either plan changes nothing at all.
  if (!deletable || !copyable) {
    Note("nothing was changed");
    return;
  }
  // A failed file change skips the registry and the Start menu, leaving the files as far as they
  // got.
  if (!ChangeFiles(copies, deletions)) return;
  ChangeRegistry(delRegs, addRegs);
  UpdateInis(iniLists);
}

// Appends one block per command, with CR LF line ends: a time-stamped header line, the notes, the
// errors, and then done or failed. If the log folder cannot be made, the log is skipped without
// changing the report.
void AppendToLog(const InstallerPlaces& places, const std::string& commandTail,
                 const InstallReport& report) {
  const fs::path log = InstallerLogOf(places.DriveRoot);
  std::error_code error;
  fs::create_directories(log.parent_path(), error);
  if (error || !LiesWithin(log, places.DriveRoot)) return;
  std::ofstream out(log, std::ios::app | std::ios::binary);
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
  out << stamp << " InstallHinfSection " << commandTail << "\r\n";
  for (const auto& note : report.Notes) out << "  note: " << note << "\r\n";
  for (const auto& fault : report.Errors) out << "  error: " << fault << "\r\n";
  out << (report.Succeeded() ? "  done" : "  failed") << "\r\n";
}

}  // namespace

InstallerPlaces UserInstallerPlaces(const fs::path& systemDir) {
  return {DriveRoot(), systemDir, XdgDataHome() / "applications", XdgConfigHome() / "autostart"};
}

fs::path RegistryFileOf(const fs::path& driveRoot) {
  return ResolveNoCase(driveRoot, {"windows", "registry.reg"});
}

fs::path InstallerLogOf(const fs::path& driveRoot) {
  return ResolveNoCase(driveRoot, {"windows", "setupapi.log"});
}

InstallReport InstallHinfSection(const std::string& commandTail, const InstallerPlaces& places) {
  InstallReport report;
  auto finish = [&]() {
    AppendToLog(places, commandTail, report);
    return report;
  };
  // "<section> <mode> <path>": the path is the rest, blanks and all.
  std::size_t at = commandTail.find_first_not_of(" \t");
  // Each call takes the next word separated by blanks or tabs and moves at past the blanks after
  // it, or to npos at the end of the text.
  auto word = [&]() {
    if (at == std::string::npos) return std::string();
    const auto end = commandTail.find_first_of(" \t", at);
    std::string text = commandTail.substr(at, end == std::string::npos ? end : end - at);
    at = end == std::string::npos ? end : commandTail.find_first_not_of(" \t", end);
    return text;
  };
  const std::string sectionName = word();
  const std::string mode = word();
  std::string scriptText =
      at == std::string::npos ? std::string() : Trimmed(commandTail.substr(at));
  // One pair of surrounding quotes is dropped, so "C:\My Setup\a.inf" in quotes keeps its inner
  // blank.
  if (scriptText.size() >= 2 && scriptText.front() == '"' && scriptText.back() == '"')
    scriptText = scriptText.substr(1, scriptText.size() - 2);
  // The mode must be all digits but is not otherwise used.
  if (sectionName.empty() || !IsNumber(mode) || scriptText.empty()) {
    report.Errors.push_back(
        "InstallHinfSection expects \"<section> <mode> <script path>\", not \"" + commandTail +
        "\"");
    return finish();
  }

  fs::path script;
  // A path starting with / is a host path. A path starting with a backslash or a drive letter is
  // mapped onto the drive through DrivePathOf. Any other path is taken relative to the current
  // folder.
  if (scriptText[0] == '/') {
    script = scriptText;
  } else if (scriptText[0] == '\\' || (scriptText.size() >= 2 && scriptText[1] == ':')) {
    const auto onDrive = DrivePathOf(scriptText, places.DriveRoot);
    if (!onDrive) {
      report.Errors.push_back("\"" + scriptText + "\" is not a path on drive C:");
      return finish();
    }
    script = *onDrive;
  } else {
    std::error_code error;
    script = fs::absolute(scriptText, error);
  }

  InfFile inf;
  try {
    inf = InfFile::Parse(ReadFileBytes(script.string(), MaxScriptBytes));
  } catch (const FileError& fault) {
    report.Errors.push_back(fault.what());
    return finish();
  }
  const std::string signature = LowerAscii(inf.FirstValueOf("Version", "Signature"));
  // Any of three signatures is accepted, compared in lower case.
  if (signature != "$chicago$" && signature != "$windows nt$" && signature != "$windows 95$") {
    report.Errors.push_back(script.string() +
                            " is not an INF script: its [Version] has no "
                            "signature \"$chicago$\"");
    return finish();
  }
  const InfSection* section = inf.Find(sectionName);
  if (section == nullptr) {
    report.Errors.push_back(script.string() + " has no section [" + sectionName + "]");
    return finish();
  }
  // The script's folder is where CopyFiles looks for its source files.
  Installation(inf, script.parent_path(), places, report).Run(*section);
  return finish();
}
