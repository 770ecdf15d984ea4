// The selected month as a web page, one table per day.
#pragma once

#include <string>
#include <vector>

// ExeDir + the month's name + the year + ".htm", for example August1999.htm.
std::string MonthHtmlFileName();

// The lines of the page of the selected month, without line ends. Recurrence names and
// note lines are copied as they stand, markup included.
std::vector<std::string> MonthHtmlLines();
