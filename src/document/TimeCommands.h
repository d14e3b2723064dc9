#pragma once
// Going to a moment of the file: the Go to Time command asks for a time and
// shows the first record at or after it (its page in the grid, the row
// selected, the tracking line on it in the curves).
class CVantrelDoc;

namespace timecommands {

void OnGoToTime(CVantrelDoc& doc);

} // namespace timecommands
