// The lines of cv.cfg held in memory, the one save of a run, and the pending
// new user block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/fixed_text.h"

// One piece of the file as a line reader returns it: at most 149 characters.
using ConfigLine = FixedText<150>;
constexpr std::size_t linePieceLength = 149;

struct ConfigLines {
    std::int16_t lineCount = 0;  // one more than the entries written back
    std::vector<ConfigLine> lines;
};

extern ConfigLines configLines;
extern std::int16_t newUserPending;
extern std::int16_t newUserIndex;

// The most pieces a file may have: lineCount counts them plus one in 16 bits.
constexpr int maxLinePieces = 32766;

// Splits file bytes into pieces: carriage returns dropped, a Ctrl-Z ends the
// text, pieces end after a newline or at 149 characters. Stops after limit + 1
// pieces, enough to tell that a file has too many.
std::vector<ConfigLine> splitIntoPieces(std::string_view bytes,
                                        std::size_t limit = static_cast<std::size_t>(-1));
// The bytes the save writes for the table (CR LF on disk); userBlock is the
// pending new user block, written in front of entry userIndex.
std::string renderConfig(const ConfigLines& table, bool userPending, int userIndex,
                         std::string_view userBlock = {});

// The most bytes a file can have and still fit the table: each piece holds at
// most 149 characters, and a line's carriage return is dropped.
constexpr long maxConfigBytes = static_cast<long>(maxLinePieces) * 150;

// Reads cv.cfg, a regular file of at most maxConfigBytes, and remembers which
// file that was: the save replaces that file and no other.
int loadConfig();
// The one save of a run. newUserBlock is the pending new user block as the
// user record code writes it; it is used when newUserPending is 1.
void saveConfig(std::string_view newUserBlock);

// A line longer than one entry goes on in the entries after its first one.
// True when entry index is such a continuation: editors look at a line by
// its first entry only and leave the rest alone.
bool continuesLine(int index);
// The entry after the last one of the line whose first entry is index.
int nextLineStart(int index);
// Empties the continuation entries of the line whose first entry is index,
// so that rewriting that entry replaces the whole line. An empty entry
// writes nothing and continues no line.
void dropContinuation(int index);

// Program-start state of the store, for a new run.
void resetConfigStore();
