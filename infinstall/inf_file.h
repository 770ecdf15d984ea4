// An INF script of the Windows 95 kind, read into sections of lines of fields.
//
// A line is "key = field, field, ..." or "field, field, ...". A ';' outside quotes starts
// a comment; a '\' at the end of a line joins the next line to it. Within a field, double
// quotes switch quoting on and off and are dropped, "" inside quotes stands for one quote,
// and blanks are kept only inside quotes or between other characters; so the text
//   ""Almaquin","%24%\Progra~1\Almaquin\Almaquin.exe""
// is the one field  Almaquin,%24%\Progra~1\Almaquin\Almaquin.exe  (its comma was quoted).
// Section names and keys are matched without regard to letter case; sections of one name
// are joined. Substitution of %...% is left to the installer. Sections and keys are
// indexed once, so reading and looking up take time in proportion to the text.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

struct InfLine {
  int Number = 0;  // line number in the file, for messages
  bool HasKey = false;
  std::string Key;  // quotes removed
  std::vector<std::string> Fields;
};

struct InfSection {
  std::string Name;
  std::vector<InfLine> Lines;
  // Lower-case key -> the numbers in Lines of the lines with that key, in file order.
  std::unordered_map<std::string, std::vector<std::size_t>> LinesOfKey;
};

class InfFile {
 public:
  static InfFile Parse(const std::string& text);

  // The section of that name, or nullptr.
  const InfSection* Find(const std::string& name) const;
  // The fields of every line of the section whose key is `key`, in file order.
  std::vector<std::string> ValuesOf(const std::string& section, const std::string& key) const;
  // The first field of the first line of the section whose key is `key`, or "".
  std::string FirstValueOf(const std::string& section, const std::string& key) const;
  // True when the section has a line with that key.
  bool HasKey(const std::string& section, const std::string& key) const;

 private:
  const std::vector<std::size_t>* LinesOf(const std::string& section, const std::string& key) const;

  std::vector<InfSection> sections_;
  std::unordered_map<std::string, std::size_t> sectionOfName_;  // lower-case name -> index
};
