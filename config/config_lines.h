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
// Which entries the normal save (no new user pending) writes: a line that
// holds "*DELETED" in any of its pieces is left out whole.
std::vector<bool> normalSaveEntries(const ConfigLines& table);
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

// The entries that hold file text: all but the empty extra one.
int textEntries(const ConfigLines& table = configLines);
// True when an entry ends its line: it holds a newline, or it was emptied.
bool endsLine(const ConfigLine& entry);
bool continuesLine(const ConfigLines& table, int index);

// A line longer than one entry goes on in the entries after its first one.
// True when entry index is such a continuation: editors look at a line by
// its first entry only and leave the rest alone.
bool continuesLine(int index);
// The first entry of the line after the one whose first entry is index.
// Entries emptied by an earlier rewrite are passed over: they are no lines.
int nextLineStart(int index);
// The first entry of the line count lines after the one at index.
int lineStartAfter(int index, int count);
// The text of the line whose first entry is first, all its entries joined.
std::string wholeLine(int first);
// Puts text in place of the line whose first entry is first, spread over
// that line's own entries as the load would have split it; entries it does
// not need are left empty. False, and nothing changed, when it does not fit.
bool rewriteWholeLine(int first, std::string_view text);
// Empties the continuation entries of the line whose first entry is index,
// so that rewriting that entry replaces the whole line. An empty entry
// writes nothing and continues no line.
void dropContinuation(int index);
// The line whose first entry is first becomes text, in that entry alone.
void replaceLine(int first, std::string_view text);

// Why an editor rewrites an entry. Editors rewrite only what the user
// accepted, and these few lines of their own; a watcher set by a test sees
// each rewrite before it is made.
enum class Rewrite { accepted, forcedFirst, schemeSwitch, echoDeleted, newUser };
extern void (*rewriteWatcher)(Rewrite why, int entry);
void noteRewrite(Rewrite why, int entry);

// Program-start state of the store, for a new run.
void resetConfigStore();
