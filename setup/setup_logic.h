// What Setup does apart from its window: the installer library of the system, the base
// configuration of the calendar, the installer script and the command that starts the
// installer on it, and the order of the wizard's pages.
#pragma once

#include <string>
#include <vector>

// The state of the Setup program, set when its window is created.
extern std::string ExeDir;  // Setup's own folder, ending in '/'
extern short InstallerDll;  // 0 none found, 1 setupx.dll, 2 setupapi.dll

// Puts the state back to its start (tests).
void ResetSetupState();

// Which installer library the system directory holds: setupx.dll first (1), then
// setupapi.dll (2), else 0. Anything of that name counts.
short InstallerDllIn(const std::string& systemDir);

// The system directory of this platform for Setup: the folder "system" inside Setup's
// own folder, where the distribution folder carries the installer program, so that a
// copy of the folder installs from wherever it is.
std::string SystemDirectoryOf(const std::string& exeDir);

// The first configuration file of a new installation, with or without the public
// holidays of the United States.
std::vector<std::string> BaseConfigurationLines(bool usa);

// The lines of Almaquin.inf for the installer library, with or without the Run value.
std::vector<std::string> InstallerScriptLines(short installerDll, bool runAtStartup);

// The command that starts the installer library on the script in exeDir.
std::string LaunchCommand(short installerDll, const std::string& exeDir);

// Where a calendar installed by an earlier run of Setup keeps its configuration:
// progra~1/Almaquin/Almaquin.ini on the drive, whatever the letter case of its folders.
std::string EarlierConfigurationPath(const std::string& driveRoot);

// Writes ExeDir + "Almaquin.inf". Throws FileError.
void WriteInstallerScript(bool runAtStartup);

// The install step up to the launch: the configuration of the earlier installation when
// there is one (its lines unchanged), else the base configuration for the country,
// written as ExeDir + "Almaquin.ini"; then the installer script. Returns the launch
// command. Throws FileError, naming the file, when a file cannot be read or written; the
// installer must then not be started.
std::string PrepareInstallation(bool usa, bool runAtStartup, const std::string& driveRoot);

// Where the installer puts the calendar: progra~1/Almaquin/Almaquin.exe on the drive,
// whatever the letter case of its folders.
std::string InstalledProgramPath(const std::string& driveRoot);

// Setup without its window: "--install usa|other [--autostart]" runs the install step for
// the country and the start-up choice (an earlier installation's configuration is kept, as
// in the wizard), starts the installer from systemDir and waits for it. On success the
// installed program's path is the one line on the standard output; faults go to the
// standard error. Returns the exit code of the program: 0 installed, 1 failed, 2 a wrong
// command line. The installer shows no window: its faults come back here.
int InstallWithoutQuestions(const std::vector<std::string>& arguments, const std::string& exeDir,
                            const std::string& systemDir, const std::string& driveRoot);

struct ProgramCall;
// Starts the program without a shell and waits for it; its exit code, or -1 with the reason
// in *why. The display is left out of its environment: an installer started without
// questions shows no window that nobody may be there to close.
int RunAndWait(const ProgramCall& call, std::string* why);

// The wizard's pages and buttons.
inline constexpr int PageCount = 3;

struct WizardPages {
  int PageIndex = 0;  // the page number; PageCount once Install was pressed
  int ShownPage = 0;  // the page on screen
  bool BackVisible = false;
  std::string NextCaption = "&Next";
};

enum class NextOutcome { PageShown, InstallPressed };

// Next, and Install on the last page (then the install step follows).
NextOutcome NextClicked(WizardPages& pages);
// Back.
void BackClicked(WizardPages& pages);
