#pragma once
// Mystation.ini: "RowCount"/"Count" holds the grid's row count (the station rows plus the
// title row, so 2 for the one empty row of an empty list); section "Channel" holds "Name" + i
// and "Url" + i for the rows i = 1 .. Count - 1.

#include <QList>

#include "lists/station.h"

namespace settings {
class IniFile;
}

namespace lists {

// The rows the file names, in order, each as the file has it (a missing key reads as
// empty): "Count" 3 with only Name1 and Url1 gives that station and an empty row. A missing
// "Count", or 0 or 1, gives no row.
QList<Station> loadStations(const settings::IniFile& file);

// Writes "Count" as rows + 1 and replaces section "Channel" with the rows, in one
// replacement of the file. `rows` holds at least the one empty row.
bool saveStations(settings::IniFile& file, const QList<Station>& rows);

}  // namespace lists
