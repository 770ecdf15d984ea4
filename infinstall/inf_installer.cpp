/*
 * Carries out an InstallHinfSection command against a folder that stands for drive C:. INF
 * directives become file copies and deletions, a registry text file, and XDG menu, autostart and
 * icon files. InstallHinfSection reads and checks the script and hands the chosen section to an
 * Installation. The Installation first plans every change, collecting errors in the report, and
 * executes the plan only when planning raised none, through a Journal that can restore each
 * touched file. Registry lines edit an in-memory RegistryFile whose Run and uninstall values then
 * shape the autostart and menu entries. finish() makes every message printable and appends the run
 * to the drive's log.
 */
#include "inf_installer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "command_line.h"
#include "desktop_entry.h"
#include "file_io.h"
#include "inf_file.h"
#include "quoted_fields.h"
#include "registry_file.h"
#include "windows_drive.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MaxScriptBytes = 1024 * 1024;
// Each installed file is copied through memory; the calendar and its data are far smaller.
constexpr std::size_t MaxInstalledFileBytes = 256u << 20;

// The trailing backslash of the uninstall key lets UninstallNameOf take the program name that
// directly follows it.
const char RunKeyBelowRoot[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char UninstallKeyBelowRoot[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Only spaces and tabs are cut: "  a b \t" gives "a b", and text made only of blanks gives "".
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Only decimal digits count, with no sign, and "" is no number. Callers add a size check under 6
// before std::stoi, so the value always fits in an int.
bool IsNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The registry's name of a root key as the scripts abbreviate it; "" when not supported.
std::string RootKeyName(const std::string& root) {
  // Each root matches its abbreviation or its full name in any case and maps to the full name, so
  // "hkcu" and "HKEY_CURRENT_USER" both give "HKEY_CURRENT_USER".
  static const std::pair<const char*, const char*> roots[] = {{"HKLM", "HKEY_LOCAL_MACHINE"},
                                                              {"HKCU", "HKEY_CURRENT_USER"},
                                                              {"HKCR", "HKEY_CLASSES_ROOT"},
                                                              {"HKU", "HKEY_USERS"}};
  for (const auto& [shortName, longName] : roots)
    if (SameNameNoCase(root, shortName) || SameNameNoCase(root, longName)) return longName;
  return {};
}

// Only the Run key itself counts, under HKLM or HKCU. A key below it, or a key with a longer name,
// does not.
bool IsRunKey(const std::string& key) {
  for (const char* root : {"HKEY_LOCAL_MACHINE\\", "HKEY_CURRENT_USER\\"})
    if (SameNameNoCase(key, std::string(root) + RunKeyBelowRoot)) return true;
  return false;
}

// The program name of an uninstall key (...\Uninstall\Almaquin gives Almaquin), or "".
std::string UninstallNameOf(const std::string& key) {
  // For "HKEY_LOCAL_MACHINE\Software\...\Uninstall\Cal" the text after the first '\' starts with
  // the tail, which gives "Cal". The bare Uninstall key fails the size test, and
  // "...\Uninstall\Cal\Sub" gives "" because the rest still holds a '\'.
  const std::string tail = UninstallKeyBelowRoot;
  const auto slash = key.find('\\');
  if (slash == std::string::npos) return {};
  const std::string below = key.substr(slash + 1);
  if (below.size() <= tail.size() || !SameNameNoCase(below.substr(0, tail.size()), tail)) return {};
  const std::string name = below.substr(tail.size());
  return name.find('\\') == std::string::npos ? name : std::string();
}

// An installed file that came without write bits (copied from a read-only installation)
// belongs to the installer all the same: a later install or its undo must replace it.
// When that cannot be, the copy names the file and the reason.
void LetOwnerWrite(const fs::path& file) {
  // lstat does not follow a link, so only a regular file owned by the effective user is touched.
  // The chmod keeps every other mode bit and adds the owner's write bit.
  struct stat st {};
  if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
      (st.st_mode & S_IWUSR) == 0)
    ::chmod(file.c_str(), (st.st_mode & 07777) | S_IWUSR);
}

// The byte 0x1b gives the four characters "\x1b".
std::string HexByte(unsigned char c) {
  const char digits[] = "0123456789abcdef";
  return {'\\', 'x', digits[c >> 4], digits[c & 15]};
}

// The text with its control characters written as \xNN, so that a hostile script cannot
// move the cursor, clear the terminal or fake lines in the log.
std::string Printable(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Only C0 controls and DEL are escaped, for example a newline becomes "\x0a". Bytes from 0x80
    // up pass unchanged, so UTF-8 text stays readable.
    if (byte < 0x20 || byte == 0x7f)
      out += HexByte(byte);
    else
      out += c;
  }
  return out;
}

// What the files touched by a run held before, so that a run that fails half-way can put
// every one of them back.
class Journal {
 public:
  // Call before changing or deleting the file. Throws FileError when what it holds now
  // cannot be read (then it must not be changed either).
  void Keep(const fs::path& file) {
    for (const auto& kept : kept_)
      if (kept.File == file) return;  // the first state is the one to restore
    // No content means the file was absent, and Undo then removes it. The mode starts at 0644 and
    // is read from the file only when the file exists.
    Kept kept{file, ReadFileIfExists(file.string(), MaxInstalledFileBytes), 0644, false};
    std::error_code error;
    if (kept.Content)
      kept.Mode = static_cast<unsigned>(fs::status(file, error).permissions()) & 07777;
    kept_.push_back(std::move(kept));
  }
  // Makes the folder and those above it that are missing, noting the ones it made.
  void MakeFolders(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code error;
    // Walks upward from the folder and collects every path that does not exist yet, deepest first.
    // symlink_status makes a dangling link count as existing, and has_relative_path stops the walk
    // at the root. For a/b/c with only a present, missing is a/b/c, a/b.
    for (fs::path at = folder; at.has_relative_path() && !fs::exists(fs::symlink_status(at, error));
         at = at.parent_path())
      missing.push_back(at);
    fs::create_directories(folder, error);
    if (error)
      throw FileError("Cannot create folder \"" + folder.string() + "\". " + error.message() + ".");
    // The folders are recorded only after create_directories succeeded, and shallowest first (a/b,
    // then a/b/c), so Undo's reverse walk removes the deepest first.
    folders_.insert(folders_.end(), missing.rbegin(), missing.rend());
  }
  // Call once the file was changed. A change that failed left the file as it was (every
  // write replaces the whole file or nothing), so there is nothing to put back.
  void Changed(const fs::path& file) {
    for (auto& kept : kept_)
      if (kept.File == file) kept.Changed = true;
  }
  bool AnythingChanged() const {
    for (const auto& kept : kept_)
      if (kept.Changed) return true;
    // A folder that was made counts as a change even when no file was written yet, so a failure
    // just after it still leads to Undo.
    return !folders_.empty();
  }
  // Puts back what changed; returns false when something could not be (said in errors).
  bool Undo(std::vector<std::string>& errors) {
    bool undone = true;
    // Files are restored in reverse order. A failure is added as a "not undone:" error and the
    // walk goes on, so one file that cannot be put back does not keep the others from being
    // restored. FailureMessage looks for that prefix.
    for (auto kept = kept_.rbegin(); kept != kept_.rend(); ++kept) {
      if (!kept->Changed) continue;
      try {
        if (kept->Content) {
          std::error_code ignored;
          fs::create_directories(kept->File.parent_path(), ignored);
          WriteFileReplacing(kept->File.string(), *kept->Content, kept->Mode);
        } else {
          RemoveFileIfExists(kept->File.string());
        }
      } catch (const FileError& fault) {
        errors.push_back(std::string("not undone: ") + fault.what());
        undone = false;
      }
    }
    // Deepest first; a folder that is not empty stays.
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
      std::error_code ignored;
      // fs::remove fails on a folder that is not empty; the error is ignored.
      fs::remove(*folder, ignored);
    }
    return undone;
  }

 private:
  struct Kept {
    fs::path File;
    std::optional<std::string> Content;  // no value: the file did not exist
    // The permission bits of the original file, used when it is written back.
    unsigned Mode;
    bool Changed;
  };
  std::vector<Kept> kept_;
  std::vector<fs::path> folders_;
};

// Plans and then carries out one install section. The Plan methods only add to plan_ or record
// errors, and nothing on the drive changes until Execute. The maps carry state between phases:
// copyTargets_ from file planning to CallOf, runChanges_ and uninstallsAdded_ from registry lines
// to desktop entries, and groups_ from [progman.groups] lines to the item lines after them.
class Installation {
 public:
  Installation(const InfFile& inf, fs::path scriptFolder, const InstallerPlaces& places,
               InstallReport& report)
      : inf_(inf), scriptFolder_(std::move(scriptFolder)), places_(places), report_(report) {}

  void Run(const InfSection& section);

 private:
  // Base and Below are kept apart so that RemoveEmptiedFolders can climb back up from Path as far
  // as Base and no further.
  struct Folder {
    fs::path Base;                   // the folder of the directory number
    std::vector<std::string> Below;  // the names of the folder below it
    fs::path Path;                   // where it is on the drive
  };
  struct FileJob {
    fs::path Source;  // copies only
    Folder Where;
    // Always a single plain name, checked by PlainName.
    std::string Name;
  };
  // One file to change, planned before anything changes.
  struct Change {
    enum Kind { Copy, Write, Remove } What;
    fs::path Target;
    fs::path Within;   // the target, and where a link at its place leads, stay in here
    fs::path Source;   // Copy
    std::string Text;  // Write
  };

  void Error(int line, const std::string& text) {
    // A line of 0 names no line in the message.
    report_.Errors.push_back(line > 0 ? "line " + std::to_string(line) + ": " + text : text);
  }
  void Note(const std::string& text) { report_.Notes.push_back(text); }

  std::optional<std::string> StringsText(const std::string& key) const;
  std::optional<std::string> Expand(const std::string& text, int line);
  std::optional<Folder> DestinationOf(const std::string& listName, int line);
  std::optional<std::string> PlainName(const std::string& field, int line);
  bool PlanFiles(const std::vector<std::string>& lists, bool copying, std::vector<FileJob>& jobs);
  void Plan(Change change, int line = 0);
  void PlanFileChanges(const std::vector<FileJob>& copies, const std::vector<FileJob>& deletions);
  void PlanSelfCopy();
  std::vector<fs::path> IconSizeFolders(const fs::path& folder) const;
  void PlanIcons(const std::vector<FileJob>& copies, const std::vector<FileJob>& deletions);
  bool HasIcon(const std::string& iconName);
  const std::vector<fs::path>& ThemeSizes();
  bool LoadRegistry();
  void PlanRegistry(const std::vector<std::string>& deleting,
                    const std::vector<std::string>& adding);
  std::optional<std::vector<std::string>> ExpandedFields(const InfLine& line);
  std::optional<std::string> RegistryKeyOf(const std::vector<std::string>& fields, int line);
  void AddRegistryLine(const InfLine& line);
  void DeleteRegistryLine(const InfLine& line);
  void PlanInis(const std::vector<std::string>& lists);
  void PlanStartMenuLine(const InfLine& line, const std::string& section, const std::string& entry);
  std::optional<ProgramCall> CallOf(const std::string& command, std::string* why);
  std::optional<ProgramCall> UninstallCallFor(const std::string& group, const std::string& item);
  DesktopEntry EntryFor(const std::string& name, const ProgramCall& call);
  void PlanDesktopEntry(const fs::path& file, const fs::path& folder,
                        const std::optional<DesktopEntry>& entry);
  bool Execute();
  void RemoveEmptiedFolders(const std::vector<FileJob>& deletions);

  const InfFile& inf_;
  const fs::path scriptFolder_;
  const InstallerPlaces& places_;
  InstallReport& report_;
  std::optional<RegistryFile> registry_;
  bool registryTried_ = false;
  std::map<std::string, std::optional<std::string>> runChanges_;  // value name -> command
  std::map<std::string, std::string> runNames_;                   // lower case -> as written
  std::map<std::string, std::string> uninstallsAdded_;            // lower-case program -> command
  std::map<std::string, std::string> groups_;                     // group key -> name
  std::set<std::string> iconsPlanned_;
  std::optional<std::vector<fs::path>> themeSizes_;  // the size folders of the icon theme
  std::vector<Change> plan_;
  std::map<std::string, std::string> copyTargets_;  // lower case -> as the copy is named
};

// nullopt tells an absent key apart from a key with an empty value. Expand can then leave an
// unknown %token% as written and still replace a known empty one with "".
std::optional<std::string> Installation::StringsText(const std::string& key) const {
  if (!inf_.HasKey("Strings", key)) return std::nullopt;
  return inf_.FirstValueOf("Strings", key);
}

// Each %token% is replaced in one pass. With [Strings] App="Cal", "%App% 100%%" gives "Cal 100%".
// An unclosed "%abc" is copied as it stands. A directory number without a known path stops the
// whole expansion with an error.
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
      // The size limit keeps std::stoi within int range; a longer number is treated as
      // unsupported.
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
  // Exactly one name and no separator are required, so "sub\cal.exe" or "a/b" is refused even when
  // it would stay within the folder.
  if (!names || names->size() != 1 || expanded->find_first_of("\\/") != std::string::npos) {
    Error(line, "\"" + *expanded + "\" is not a plain file name; refused");
    return std::nullopt;
  }
  return names->front();
}

std::optional<Installation::Folder> Installation::DestinationOf(const std::string& listName,
                                                                int line) {
  // The list's own entry in [DestinationDirs] wins, and DefaultDestDir is the fallback. Field 0 is
  // the directory number and field 1 the optional folder below it.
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
    // A folder below the directory is relative: "\x", "/x" and "\\server\x" name places
    // of their own, not folders below it.
    if (!below->empty() && (below->front() == '\\' || below->front() == '/')) {
      Error(line, "the folder \"" + *below + "\" of " + listName +
                      " is an absolute or network path; it must lie below directory " + id);
      return std::nullopt;
    }
    const auto names = PathNames(*below);
    // PathNames gives no value for a path it will not split into names. A ':' is refused as well,
    // so "D:x" cannot name another drive.
    if (!names || below->find(':') != std::string::npos) {
      Error(line, "the folder \"" + *below + "\" of " + listName + " leaves its place; refused");
      return std::nullopt;
    }
    folder.Below = *names;
  }
  folder.Path = ResolveNoCase(folder.Base, folder.Below);
  // The check is made on the resolved path, the one the files will actually go to.
  if (!LiesWithin(folder.Path, places_.DriveRoot)) {
    Error(line, "the folder " + folder.Path.string() + " lies outside the drive; refused");
    return std::nullopt;
  }
  return folder;
}

bool Installation::PlanFiles(const std::vector<std::string>& lists, bool copying,
                             std::vector<FileJob>& jobs) {
  // Success means only that this call added no errors; errors recorded earlier in the run do not
  // count against it.
  const auto errorsBefore = report_.Errors.size();
  for (const auto& list : lists) {
    if (list.empty()) continue;
    std::vector<std::pair<int, std::vector<std::string>>> files;
    std::string folderKey = list;
    // "CopyFiles=@cal.exe" names one file directly and sends it to DefaultDestDir.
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
    // The folder is resolved once per list. Its errors carry the line number of the list's first
    // file, or 0 when the list is empty.
    const auto folder = DestinationOf(folderKey, files.empty() ? 0 : files.front().first);
    if (!folder) continue;
    for (const auto& [number, fields] : files) {
      const auto name = PlainName(fields[0], number);
      if (!name) continue;
      FileJob job{{}, *folder, *name};
      const fs::path target = ResolveNoCase(folder->Path, {*name});
      if (!TargetLiesWithin(target, places_.DriveRoot)) {
        Error(number, target.string() + " is a link that leads out of the drive; refused");
        continue;
      }
      if (copying) {
        // A second, non-blank field names the source in the script's folder. "new.exe, old.exe"
        // copies old.exe as new.exe. Deletions never look at a source.
        const bool renamed = fields.size() > 1 && !Trimmed(fields[1]).empty();
        const auto sourceName = renamed ? PlainName(fields[1], number) : name;
        if (!sourceName) continue;
        job.Source = ResolveNoCase(scriptFolder_, {*sourceName});
        std::error_code error;
        if (!fs::is_regular_file(job.Source, error)) {
          Error(number, "Cannot open file \"" + job.Source.string() + "\". " +
                            (error ? error.message() : std::string("No such file")) + ".");
          continue;
        }
        // The source must be readable, not just present. A copy that would fail later is then
        // refused while nothing has changed yet.
        if (::access(job.Source.c_str(), R_OK) != 0) {
          Error(number,
                "Cannot open file \"" + job.Source.string() + "\". " + std::strerror(errno) + ".");
          continue;
        }
        // A folder at the target is refused here, before anything changes, instead of failing
        // half-way through Execute.
        if (fs::is_directory(target, error)) {
          Error(number, "a folder stands where the file " + target.string() + " should go");
          continue;
        }
      }
      jobs.push_back(std::move(job));
    }
  }
  return report_.Errors.size() == errorsBefore;
}

void Installation::Plan(Change change, int line) {
  // Every planned change passes this check, and Execute repeats it just before the change is made.
  if (!TargetLiesWithin(change.Target, change.Within)) {
    Error(line, change.Target.string() + " is a link that leads out of " + change.Within.string() +
                    "; refused");
    return;
  }
  // emplace keeps the first spelling when one target is copied twice. CallOf finds that spelling
  // by the lower-case path.
  if (change.What == Change::Copy)
    copyTargets_.emplace(LowerAscii(change.Target.string()), change.Target.string());
  plan_.push_back(std::move(change));
}

void Installation::PlanFileChanges(const std::vector<FileJob>& copies,
                                   const std::vector<FileJob>& deletions) {
  // Removals are planned before copies, so a file that one list deletes and another copies ends up
  // as the copy.
  for (const auto& job : deletions) {
    const fs::path file = ResolveNoCase(job.Where.Path, {job.Name});
    std::error_code error;
    const auto status = fs::symlink_status(file, error);
    // An absent name needs nothing done. symlink_status does not follow a link, so a link is
    // removed itself and is never taken for the folder it points to.
    if (!fs::exists(status)) continue;
    if (fs::is_directory(status)) {
      Note("the folder " + file.string() + " was left in place");
      continue;
    }
    Plan({Change::Remove, file, places_.DriveRoot, {}, {}});
  }
  for (const auto& job : copies)
    Plan({Change::Copy,
          ResolveNoCase(job.Where.Path, {job.Name}),
          places_.DriveRoot,
          job.Source,
          {}});
}

// CallOf points every registered command that names this installer at this copy in the drive's
// system folder. The copy is therefore planned whenever files or registry values are added.
void Installation::PlanSelfCopy() {
  const fs::path copy =
      ResolveNoCase(SystemFolderOf(places_.DriveRoot), {places_.Program.filename().string()});
  std::error_code error;
  // When the program already is that copy, nothing is planned. If equivalent fails, for example
  // because the copy does not exist yet, it gives false and the copy is planned.
  if (fs::equivalent(places_.Program, copy, error)) return;  // running from that copy
  if (!fs::is_regular_file(places_.Program, error)) {
    Error(0, "the installer program " + places_.Program.string() + " cannot be found");
    return;
  }
  Plan({Change::Copy, copy, places_.DriveRoot, places_.Program, {}});
}

// The folders of the sizes ("48x48") in an icon folder, in name order.
std::vector<fs::path> Installation::IconSizeFolders(const fs::path& folder) const {
  std::vector<fs::path> sizes;
  std::error_code error;
  // An error ends the listing quietly, so a missing folder gives an empty list. "48x48" qualifies,
  // while "48x", "x48" and "scalable" do not.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const auto x = name.find('x');
    if (x != std::string::npos && x > 0 && IsNumber(name.substr(0, x)) &&
        IsNumber(name.substr(x + 1)) && it->is_directory(error))
      sizes.push_back(it->path());
  }
  // Directory order is unspecified; sorting keeps the plan and its messages in the same order on
  // every run.
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

void Installation::PlanIcons(const std::vector<FileJob>& copies,
                             const std::vector<FileJob>& deletions) {
  // Only names ending in ".exe", in any case and longer than the extension alone, get icons.
  auto isProgram = [](const std::string& name) {
    return name.size() > 4 && SameNameNoCase(name.substr(name.size() - 4), ".exe");
  };
  for (const auto& job : deletions) {
    if (!isProgram(job.Name)) continue;
    // Every size folder of the theme is searched, so the icon of a deleted program goes at every
    // size.
    const std::string icon = DesktopIconName(job.Name) + ".png";
    for (const auto& size : ThemeSizes()) {
      const fs::path file = size / "apps" / icon;
      std::error_code error;
      if (fs::exists(fs::symlink_status(file, error)))
        Plan({Change::Remove, file, places_.IconsDir, {}, {}});
    }
  }
  const auto sourceSizes = IconSizeFolders(ResolveNoCase(scriptFolder_, {"icons"}));
  for (const auto& job : copies) {
    if (!isProgram(job.Name)) continue;
    // The icon is looked up by the stem of the source but installed under the installed name. For
    // "new.exe, old.exe" the source is icons/<size>/old.png, and the installed file takes
    // DesktopIconName("new.exe").
    const std::string stem = fs::path(job.Source).stem().string();
    for (const auto& size : sourceSizes) {
      const fs::path source = ResolveNoCase(size, {stem + ".png"});
      std::error_code error;
      if (!fs::is_regular_file(source, error)) continue;
      const std::string icon = DesktopIconName(job.Name);
      Plan({Change::Copy,
            places_.IconsDir / size.filename() / "apps" / (icon + ".png"),
            places_.IconsDir,
            source,
            {}});
      // Lets HasIcon see an icon that is planned but not yet on the drive.
      iconsPlanned_.insert(icon);
    }
  }
}

const std::vector<fs::path>& Installation::ThemeSizes() {
  // The theme folder is listed at most once per run, so icons this run copies never show up in it;
  // iconsPlanned_ covers those.
  if (!themeSizes_) themeSizes_ = IconSizeFolders(places_.IconsDir);
  return *themeSizes_;
}

bool Installation::HasIcon(const std::string& iconName) {
  if (iconsPlanned_.count(iconName)) return true;
  std::error_code error;
  for (const auto& size : ThemeSizes())
    if (fs::is_regular_file(size / "apps" / (iconName + ".png"), error)) return true;
  return false;
}

bool Installation::LoadRegistry() {
  if (registry_) return true;
  // The registry is read at most once. A failure is reported once, and later callers get false
  // without another error.
  if (registryTried_) return false;  // it could not be read, and that was said
  registryTried_ = true;
  const fs::path file = RegistryFileOf(places_.DriveRoot);
  if (!TargetLiesWithin(file, places_.DriveRoot)) {
    Error(0, "the registry file " + file.string() + " is a link that leads out of the drive");
    return false;
  }
  try {
    registry_ = RegistryFile::Load(file);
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
  // Fields "HKCU" and "\Software\X\" give "HKEY_CURRENT_USER\Software\X". Backslashes at both ends
  // of the key are cut.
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
    // Base 0 accepts decimal, "0x" hexadecimal and octal with a leading 0, so "0x10001" and
    // "65537" are one value.
    flags = flagsText.empty() ? 0 : std::stoul(flagsText, nullptr, 0);
  } catch (const std::exception&) {
    Error(line.Number, "the flags \"" + flagsText + "\" are not a number");
    return;
  }
  constexpr unsigned long NoClobber = 0x2, TypeMask = 0xFFFF0001, DwordType = 0x00010001;
  // Only NoClobber and the DwordType type may be set. DwordType|NoClobber (0x00010003) is
  // accepted. 0x00020000 has bits outside both masks and is refused, as is any other type.
  if ((flags & ~(TypeMask | NoClobber)) != 0 ||
      ((flags & TypeMask) != 0 && (flags & TypeMask) != DwordType)) {
    Error(line.Number, "the registry flags " + flagsText + " are not supported");
    return;
  }
  // With NoClobber, a value that is already there stays as it is.
  if ((flags & NoClobber) && registry_->HasValue(key, name)) return;
  const std::string value = fields->size() > 4 ? (*fields)[4] : std::string();
  if ((flags & TypeMask) == DwordType) {
    try {
      // The number is read with base 0 and cut to 32 bits. A dword value never becomes an
      // autostart or uninstall command; those are taken only from string values.
      registry_->SetDword(key, name, static_cast<std::uint32_t>(std::stoul(value, nullptr, 0)));
    } catch (const std::exception&) {
      Error(line.Number, "the number \"" + value + "\" is not a number");
    }
    return;
  }
  registry_->SetString(key, name, value);
  // Both maps use the lower-case name, so "Cal" and "cal" are one autostart entry. runNames_ keeps
  // the spelling written last.
  if (IsRunKey(key)) {
    runChanges_[LowerAscii(name)] = value;
    runNames_[LowerAscii(name)] = name;
  }
  const std::string program = UninstallNameOf(key);
  // emplace keeps the first uninstall string found for each program.
  if (!program.empty() && SameNameNoCase(name, "UninstallString"))
    uninstallsAdded_.emplace(LowerAscii(program), value);
}

void Installation::DeleteRegistryLine(const InfLine& line) {
  const auto fields = ExpandedFields(line);
  if (!fields) return;
  const auto found = RegistryKeyOf(*fields, line.Number);
  if (!found) return;
  const std::string& key = *found;
  // nullopt marks the name for removal of its autostart entry. try_emplace keeps a spelling that
  // an add has already recorded.
  auto forgetRun = [&](const std::string& runKey, const std::string& name) {
    if (!IsRunKey(runKey)) return;
    runChanges_[LowerAscii(name)] = std::nullopt;
    runNames_.try_emplace(LowerAscii(name), name);
  };
  if (fields->size() < 3) {
    // Before a whole key is deleted, every string value in the keys that KeysWithin gives and that
    // lie in a Run key is forgotten. Their autostart entries go too.
    for (const auto& within : registry_->KeysWithin(key))
      for (const auto& name : registry_->StringValueNames(within)) forgetRun(within, name);
    registry_->DeleteKey(key);
    return;
  }
  registry_->DeleteValue(key, (*fields)[2]);
  forgetRun(key, (*fields)[2]);
}

void Installation::PlanRegistry(const std::vector<std::string>& deleting,
                                const std::vector<std::string>& adding) {
  if (deleting.empty() && adding.empty()) return;
  if (!LoadRegistry()) return;
  // Deletions run first, so a value that one section deletes and another adds ends up added.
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
  // The whole registry text is planned as one write. An error from a registry line does not stop
  // this, but Run then stops before Execute.
  Plan(
      {Change::Write, RegistryFileOf(places_.DriveRoot), places_.DriveRoot, {}, registry_->Text()});
  // runChanges_ holds the final state of each name after all lines, and nullopt means removed.
  // runNames_ always has the same keys, because both maps are filled together.
  for (const auto& [lowerName, command] : runChanges_) {
    const fs::path entryFile =
        places_.AutostartDir / DesktopFileName("run", {runNames_[lowerName]});
    if (!command) {
      PlanDesktopEntry(entryFile, places_.AutostartDir, std::nullopt);
      continue;
    }
    std::string why;
    const auto call = CallOf(*command, &why);
    if (!call) {
      Error(0, "the start-up command of " + runNames_[lowerName] + " cannot run here: " + why);
      continue;
    }
    DesktopEntry entry = EntryFor(runNames_[lowerName], *call);
    entry.Comment = "Starts " + runNames_[lowerName] + " when you log in";
    PlanDesktopEntry(entryFile, places_.AutostartDir, entry);
  }
}

std::optional<ProgramCall> Installation::CallOf(const std::string& command, std::string* why) {
  // The libraries of the system directory are found beside this program now; what is
  // registered runs the copy that the install puts into the drive.
  const fs::path own = places_.Program.parent_path();
  auto call = ProgramCallOf(command, own, places_.DriveRoot, why);
  if (!call) return call;
  // The path as ProgramCallOf found it is kept for the folder check below, even after the program
  // has been renamed to its copy.
  const fs::path program = call->Program;
  // A program that this run is about to copy is named as the copy will be, in the letter
  // case of the folders it goes into.
  if (const auto copy = copyTargets_.find(LowerAscii(call->Program)); copy != copyTargets_.end())
    call->Program = copy->second;
  // A command for a program in the installer's own folder may name only the installer itself. It
  // is then pointed at the installer's copy in the drive's system folder, the copy that
  // PlanSelfCopy plans.
  if (program.parent_path() == own) {
    if (!SameNameNoCase(program.filename().string(), places_.Program.filename().string())) {
      *why = program.filename().string() + " is not this installer and is not copied";
      return std::nullopt;
    }
    call->Program =
        ResolveNoCase(SystemFolderOf(places_.DriveRoot), {places_.Program.filename().string()})
            .string();
  }
  return call;
}

std::optional<ProgramCall> Installation::UninstallCallFor(const std::string& group,
                                                          const std::string& item) {
  // The search runs in this order: a string added in this run under the group name, then under the
  // item name; then the only string added, if there was exactly one; then the registry under HKLM,
  // then HKCU, for the group and then the item.
  std::optional<std::string> command;
  for (const std::string& wanted : {group, item})
    if (const auto added = uninstallsAdded_.find(LowerAscii(wanted));
        !command && added != uninstallsAdded_.end())
      command = added->second;
  if (!command && uninstallsAdded_.size() == 1) command = uninstallsAdded_.begin()->second;
  // LoadRegistry may report its error here, even when the script has no registry lines.
  if (!command && LoadRegistry())
    for (const std::string& wanted : {group, item})
      for (const char* root : {"HKEY_LOCAL_MACHINE\\", "HKEY_CURRENT_USER\\"})
        if (!command)
          command = registry_->StringValue(root + std::string(UninstallKeyBelowRoot) + wanted,
                                           "UninstallString");
  if (!command) return std::nullopt;
  std::string why;
  auto call = CallOf(*command, &why);
  // A command that cannot run here is only a note: the menu entry is still made, without the
  // Uninstall action.
  if (!call) Note("the uninstall command of " + item + " cannot run here: " + why);
  return call;
}

DesktopEntry Installation::EntryFor(const std::string& name, const ProgramCall& call) {
  DesktopEntry entry{name, call, {}, {}, {}, {}, {}, {}, {}, {}};
  // Only an absolute program path gets the extra fields. "/d/Cal/cal.exe" gives WorkingFolder
  // "/d/Cal" and StartupWMClass "cal", and the icon DesktopIconName("cal.exe") when HasIcon finds
  // it.
  if (call.Program.front() != '/') return entry;
  const fs::path program = call.Program;
  entry.WorkingFolder = program.parent_path().string();
  // The only program this installer is given to install is the calendar.
  entry.Categories = "Office;Calendar;";
  // Qt names the class of a program's windows after the program.
  entry.StartupWMClass = program.stem().string();
  const std::string icon = DesktopIconName(program.filename().string());
  if (HasIcon(icon)) entry.Icon = icon;
  return entry;
}

void Installation::PlanDesktopEntry(const fs::path& file, const fs::path& folder,
                                    const std::optional<DesktopEntry>& entry) {
  // No entry means the file is removed.
  if (entry)
    Plan({Change::Write, file, folder, {}, DesktopEntryText(*entry)});
  else
    Plan({Change::Remove, file, folder, {}, {}});
}

void Installation::PlanStartMenuLine(const InfLine& line, const std::string& section,
                                     const std::string& entry) {
  // A group line "group0=Cal Tools" stores "Cal Tools" under "group0". Item lines come in sections
  // named by those keys, so a group must be declared on an earlier line than its items.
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
  // The entry holds "name, command", the two parts that INF quoting kept in one field. Splitting
  // it again gives the item's name and its command.
  const auto parts = QuotedFields(entry, ',');
  if (parts[0].empty()) {
    Error(line.Number, "the item of group " + group->second + " has no name");
    return;
  }
  const fs::path file = places_.ApplicationsDir / MenuEntryFileName(group->second, parts[0]);
  // Earlier installations named the entry otherwise; it goes, or the menu would show two.
  const fs::path earlier =
      places_.ApplicationsDir / DesktopFileName("menu", {group->second, parts[0]});
  std::error_code error;
  // Only something other than a folder at the earlier name is removed.
  if (fs::exists(fs::symlink_status(earlier, error)) && !fs::is_directory(earlier, error))
    PlanDesktopEntry(earlier, places_.ApplicationsDir, std::nullopt);
  // An item without a command removes its menu entry and is reported as removed.
  if (parts.size() < 2 || parts[1].empty()) {
    PlanDesktopEntry(file, places_.ApplicationsDir, std::nullopt);
    report_.MenuItems.push_back({parts[0], {}, false});
    return;
  }
  std::string why;
  const auto call = CallOf(parts[1], &why);
  if (!call) {
    Error(line.Number, "the command of the item " + parts[0] + " cannot run here: " + why);
    return;
  }
  DesktopEntry desktop = EntryFor(parts[0], *call);
  // The only program this installer is given to install is the calendar.
  desktop.GenericName = "Calendar";
  desktop.Comment = "Perpetual calendar with holidays, Moon phases and day notes";
  // The folder of an absolute program, else "". It goes into the uninstall question and the
  // success message.
  const std::string folder =
      call->Program.front() == '/' ? fs::path(call->Program).parent_path().string() : "";
  // With a launcher set, the entry starts the launcher with no arguments, and TryExec hides the
  // entry once the launcher is gone. The Uninstall action still calls its command directly.
  if (!places_.Launcher.empty()) {
    desktop.Call = ProgramCall{places_.Launcher.string(), {}};
    desktop.TryExec = places_.Launcher.string();
  }
  if (auto uninstall = UninstallCallFor(group->second, parts[0])) {
    // From the menu the removal is asked first, naming where the user's files stay.
    uninstall->Arguments.insert(uninstall->Arguments.begin(), {AskFirstOption, parts[0], folder});
    desktop.Actions.push_back(DesktopAction{"Uninstall", "Uninstall", *uninstall});
  }
  PlanDesktopEntry(file, places_.ApplicationsDir, desktop);
  report_.MenuItems.push_back({parts[0], folder, true});
}

void Installation::PlanInis(const std::vector<std::string>& lists) {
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
      if (fields.size() < 4) {
        Error(line.Number, "an UpdateInis line is \"file, section, old entry, new entry\"");
        continue;
      }
      // Only the file name of the first field is compared, so any folder written before setup.ini
      // is accepted.
      const std::string iniFile = fs::path(fields[0]).filename().string();
      if (!SameNameNoCase(Trimmed(iniFile), "setup.ini")) {
        Error(line.Number, "only setup.ini (the Start menu) can be updated, not " + fields[0]);
        continue;
      }
      PlanStartMenuLine(line, Trimmed(fields[1]), fields[3]);
    }
  }
}

bool Installation::Execute() {
  Journal journal;
  try {
    // For each change the steps run in order: check the target, keep its old state, make the
    // folders, change the file, mark it changed. Keeping comes first so that Undo has the old
    // content. Marking comes last so that a change that failed is not undone. The first FileError
    // stops the run.
    for (const auto& change : plan_) {
      // Checked again: the places may have changed since the plan was made.
      if (!TargetLiesWithin(change.Target, change.Within))
        throw FileError("Cannot create file \"" + change.Target.string() +
                        "\". It is a link that leads out of " + change.Within.string() + ".");
      journal.Keep(change.Target);
      switch (change.What) {
        case Change::Copy:
          journal.MakeFolders(change.Target.parent_path());
          // The write bit is added before the copy, so a read-only file left by an earlier install
          // can be replaced.
          LetOwnerWrite(change.Target);
          CopyFileReplacing(change.Source.string(), change.Target.string(), MaxInstalledFileBytes);
          break;
        case Change::Write:
          journal.MakeFolders(change.Target.parent_path());
          WriteFileReplacing(change.Target.string(), change.Text);
          break;
        case Change::Remove:
          RemoveFileIfExists(change.Target.string());
          break;
      }
      journal.Changed(change.Target);
    }
  } catch (const FileError& fault) {
    Error(0, fault.what());
    // Which closing note is added depends on whether anything changed and whether Undo could
    // restore it all.
    if (!journal.AnythingChanged())
      Note("nothing was changed");
    else if (journal.Undo(report_.Errors))
      Note("every change of this run was undone");
    else
      Note("some changes of this run could not be undone");
    return false;
  }
  return true;
}

// For Base "/d/Programs" and Below {Cal, data}, this tries /d/Programs/Cal/data and then
// /d/Programs/Cal. It stops at the first folder that is missing, is a link, is not empty or cannot
// be removed. Base itself is never removed.
void Installation::RemoveEmptiedFolders(const std::vector<FileJob>& deletions) {
  for (const auto& job : deletions) {
    // The folders that the deletion left empty go too, deepest first.
    auto below = job.Where.Below;
    for (; !below.empty(); below.pop_back()) {
      std::error_code error;
      const fs::path folder = ResolveNoCase(job.Where.Base, below);
      if (!fs::is_directory(fs::symlink_status(folder, error)) || !fs::is_empty(folder, error))
        break;
      fs::remove(folder, error);
      if (error) break;
    }
  }
}

void Installation::Run(const InfSection& section) {
  // The fields of every directive line are gathered, so two CopyFiles lines add to one list. An
  // empty field is dropped.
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
    // Lines without a key are skipped without a note.
    if (!known) Note("the directive " + line.Key + "= is not supported here and was skipped");
  }

  std::vector<FileJob> copies, deletions;
  // The planning order matters. File changes fill copyTargets_ before any CallOf. Icons fill
  // iconsPlanned_ before EntryFor asks HasIcon. Registry lines fill uninstallsAdded_ before the
  // menu items look for uninstall commands.
  PlanFiles(deleteLists, false, deletions);
  PlanFiles(copyLists, true, copies);
  PlanFileChanges(copies, deletions);
  if (!copies.empty() || !addRegs.empty()) PlanSelfCopy();
  PlanIcons(copies, deletions);
  PlanRegistry(delRegs, addRegs);
  PlanInis(iniLists);
  // An error anywhere in planning stops the run before anything on the drive changes.
  if (!report_.Succeeded()) {
    Note("nothing was changed");
    return;
  }
  // Emptied folders are removed only after a successful Execute. The Journal does not record these
  // removals, so they are not undone.
  if (Execute()) RemoveEmptiedFolders(deletions);
}

// Appends the run to the drive's log; the reason when it cannot. The log is never
// followed through a link: a link planted at its name would make this append elsewhere.
std::optional<std::string> AppendToLog(const InstallerPlaces& places,
                                       const std::string& commandTail,
                                       const InstallReport& report) {
  const fs::path log = InstallerLogOf(places.DriveRoot);
  std::error_code error;
  // The log's folder is created first and then checked, so the check sees where that folder really
  // is.
  fs::create_directories(log.parent_path(), error);
  if (error) return error.message();
  if (!LiesWithin(log.parent_path(), places.DriveRoot)) return "its folder lies outside the drive";
  // O_NOFOLLOW refuses a link at the log's name. O_NONBLOCK keeps the open from waiting on a FIFO
  // placed there, and fstat then refuses anything that is not a regular file.
  const int fd = ::open(log.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) return std::strerror(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return "it is not a regular file";
  }
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
  // Only commandTail is made printable here, because finish has already made every note and error
  // printable. Lines end in "\r\n".
  std::string text = std::string(stamp) + " InstallHinfSection " + Printable(commandTail) + "\r\n";
  for (const auto& note : report.Notes) text += "  note: " + note + "\r\n";
  for (const auto& fault : report.Errors) text += "  error: " + fault + "\r\n";
  text += report.Succeeded() ? "  done\r\n" : "  failed\r\n";
  std::optional<std::string> reason;
  // Short writes continue from where they stopped, and EINTR is retried. Any other failure, or a
  // write of nothing, ends the loop with a reason.
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      reason = std::strerror(errno);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return reason;
}

}  // namespace

InstallerPlaces UserInstallerPlaces(const fs::path& program) {
  const char* launcher = std::getenv("ALMAQUIN_LAUNCHER");
  // The launcher is used only when its path is absolute. Otherwise it stays empty, and menu
  // entries start the program directly.
  return {DriveRoot(),
          program,
          XdgDataHome() / "applications",
          XdgConfigHome() / "autostart",
          XdgDataHome() / "icons" / "hicolor",
          launcher != nullptr && *launcher == '/' ? fs::path(launcher) : fs::path()};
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
    // Messages are made printable before they are logged and returned, so the log and any dialog
    // both show escapes in place of control characters. A note that the log could not be written
    // is added after the append and so appears only in the report.
    for (auto* texts : {&report.Errors, &report.Notes})
      for (auto& text : *texts) text = Printable(text);
    if (const auto why = AppendToLog(places, commandTail, report))
      report.Notes.push_back("the log " + InstallerLogOf(places.DriveRoot).string() +
                             " could not be written: " + *why);
    return report;
  };
  // "<section> <mode> <path>": the path is the rest, blanks and all.
  const QuotedField sectionWord = NextQuotedField(commandTail, 0, ' ');
  const QuotedField modeWord = NextQuotedField(commandTail, sectionWord.End, ' ');
  const std::string& sectionName = sectionWord.Text;
  const std::string& mode = modeWord.Text;
  // The path may hold blanks and may be quoted as a whole: "C:\My setup\cal.inf" loses its outer
  // quotes. The mode only has to be all digits.
  std::string scriptText = Trimmed(commandTail.substr(modeWord.End));
  if (scriptText.size() >= 2 && scriptText.front() == '"' && scriptText.back() == '"')
    scriptText = scriptText.substr(1, scriptText.size() - 2);
  if (sectionName.empty() || !IsNumber(mode) || scriptText.empty()) {
    report.Errors.push_back(
        "InstallHinfSection expects \"<section> <mode> <script path>\", not \"" + commandTail +
        "\"");
    return finish();
  }

  fs::path script;
  // Three forms are accepted. An absolute POSIX path is taken as it is. "\x" and "C:x" are mapped
  // into the drive by DrivePathOf, and a path it does not map is refused. Anything else is taken
  // relative to the working folder.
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
  // The signature is compared in lower case, so "$CHICAGO$" is accepted.
  const std::string signature = LowerAscii(inf.FirstValueOf("Version", "Signature"));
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
  // The script's folder is where source files and the icons folder are looked up.
  Installation(inf, script.parent_path(), places, report).Run(*section);
  return finish();
}

std::string RemovalQuestion(const std::string& name, const std::string& folder) {
  // ("Cal", "/d/Cal") gives "Remove Cal? Your notes stay in /d/Cal."
  std::string text = "Remove " + Printable(name) + "?";
  if (!folder.empty()) text += " Your notes stay in " + Printable(folder) + ".";
  return text;
}

std::string SuccessMessage(const InstallReport& report, const std::string& notesFolder) {
  std::string text;
  // Each menu item gives one line, and the newline after the last line is dropped.
  for (const auto& item : report.MenuItems) {
    const std::string name = Printable(item.Name);
    if (item.Added) {
      text += name + " is installed";
      if (!item.Folder.empty()) text += " in " + Printable(item.Folder);
      text += ". Start it from the menu entry \"" + name + "\" (Office, Calendar).\n";
    } else {
      text += name + " was removed.";
      if (!notesFolder.empty()) text += " Your notes stay in " + Printable(notesFolder) + ".";
      text += "\n";
    }
  }
  if (!text.empty()) text.pop_back();
  return text;
}

std::string FailureMessage(const std::string& commandTail, const InstallReport& report) {
  std::string text = "The installer could not complete \"" + Printable(commandTail) + "\".\n\n";
  constexpr std::size_t MaxShown = 8;
  // At most eight errors are shown; the rest are only counted.
  for (std::size_t i = 0; i < report.Errors.size() && i < MaxShown; ++i)
    text += report.Errors[i] + "\n";
  if (report.Errors.size() > MaxShown)
    text += "... and " + std::to_string(report.Errors.size() - MaxShown) + " more (see the log)\n";
  bool undone = true;
  // The "not undone:" prefix added by Journal::Undo decides which closing line is shown.
  for (const auto& fault : report.Errors) undone = undone && fault.rfind("not undone:", 0) != 0;
  text += undone ? "\nNothing was changed." : "\nSome changes could not be undone; see the log.";
  return text;
}
