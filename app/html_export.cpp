/*
 * Builds the selected month as an HTML page, held as a list of lines. The page opens with the
 * month caption as its title and heading. Each day then gets a three-column table with a rule
 * under it: the day number and weekday, with a picture on principal Moon phases; the recurrence
 * names; and the note's lines. WriteMonthHtml joins the lines with CRLF and writes the file beside
 * the program. ExportMonthHtml also opens the file, or shows the file error and stops.
 */
#include "html_export.h"

#include <optional>

#include "ansi_text.h"
#include "engine.h"
#include "file_io.h"
#include "main_form.h"

namespace {

const char* const RuleLine = "<hr SIZE=1 NOSHADE WIDTH=\"100%\">";

// The picture of a principal phase: new moon, first quarter, full moon, last quarter.
const char* MoonPictureLine(int code) {
  // Only the even codes 0, 2, 4 and 6 have a picture. Every other code gives nullptr, and the
  // caller then adds no line.
  switch (code) {
    case 0:
      return "&nbsp;<IMG SRC=\"new.jpg\">";
    case 2:
      return "&nbsp;<IMG SRC=\"fq.jpg\">";
    case 4:
      return "&nbsp;<IMG SRC=\"full.jpg\">";
    case 6:
      return "&nbsp;<IMG SRC=\"lq.jpg\">";
    default:
      return nullptr;
  }
}

void AddDayTable(std::vector<std::string>& lines, int d) {
  // k indexes the year-wide tables. Day 5 of a month starting at index 31 gives k = 35.
  const int k = Selection.MonthFirstIndex + d - 1;
  const bool red = IsRedDay(k);
  lines.push_back("<table COLS=3 WIDTH=\"100%\" ><tr ALIGN=LEFT>");
  lines.push_back("<td WIDTH=\"20%\">");
  // The red font opens before the number and closes after the weekday, so holiday tags always come
  // in pairs.
  if (red) lines.push_back("<font color=\"#FF0000\">");
  lines.push_back("<b><font size=+2>");
  lines.push_back(std::to_string(d));
  lines.push_back("</font></b>&nbsp;<font size=-1>");
  lines.push_back(std::string(DayNames[Selection.YearDays[k].Weekday]));
  lines.push_back("</font>");
  if (red) lines.push_back("</font>");
  // The phase table is indexed by the day of the month d, not by the year index k.
  if (const char* moon = MoonPictureLine(Selection.MoonPhaseTable[d])) lines.push_back(moon);
  lines.push_back("</td>");
  lines.push_back("<td WIDTH=\"40%\">");
  if (red) lines.push_back("<font color=\"#FF0000\">");
  for (const std::string& name : DayNameList(k)) {
    lines.push_back("<i><font size=-1>");
    lines.push_back(name);
    lines.push_back("</font></i><br>");
  }
  if (red) lines.push_back("</font>");
  lines.push_back("</td>");
  lines.push_back("<td WIDTH=\"40%\">");
  for (const std::string& line : SplitLines(DayNotes[k].Text)) {
    lines.push_back("<font size=-1>");
    lines.push_back(line);
    lines.push_back("</font><br>");
  }
  lines.push_back("</td>");
  lines.push_back("</tr></table>");
  lines.push_back(RuleLine);
}

}  // namespace

std::string MonthHtmlFileName() {
  return ExeDir + std::string(MonthNames[Selection.SelMonth]) + std::to_string(Selection.SelYear) +
         ".htm";
}

std::vector<std::string> MonthHtmlLines() {
  std::vector<std::string> lines = {
      "<!doctype html public \"-//w3c//dtd html 4.0 transitional//en\">",
      "<html><head><title>",
      Selection.MonthCaption,
      "</title></head><body text=\"#000000\" bgcolor=\"#FFFFFF\">",
      "<b><font size=+2>",
      Selection.MonthCaption,
      "</font></b><br>",
      RuleLine,
  };
  // A MonthDays of 0 leaves a page with only the heading and the closing tags.
  for (int d = 1; d <= Selection.MonthDays; ++d) AddDayTable(lines, d);
  lines.push_back("</body></html>");
  return lines;
}

void TForm1::WriteMonthHtml() {
  // A FileError from the write is not caught here; it passes to the caller.
  WriteFileReplacing(MonthHtmlFileName(), JoinLinesCrLf(MonthHtmlLines()));
}

void TForm1::ExportMonthHtml() {
  const std::string fileName = MonthHtmlFileName();
  try {
    WriteMonthHtml();
  } catch (const FileError& error) {
    ShowError(TextOfBytes(error.what()));
    return;
  }
  // OpenFile is optional and runs only after a successful write.
  if (env_.OpenFile) env_.OpenFile(TextOfBytes(fileName));
}
