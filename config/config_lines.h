// The lines of cv.cfg held in memory, the one save of a run, and the pending
// new user block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/fixed_text.h"
#include "config/line_helpers.h"

// One piece of the file as a line reader returns it: at most 149 characters.
using ConfigLine = FixedText<150>;
constexpr std::size_t linePieceLength = 149;
// Ctrl-Z: a text-mode reader reads a file no further.
constexpr char endOfFile = 0x1A;

struct ConfigLines {
    std::int16_t lineCount = 0;  // one more than the entries written back
    std::vector<ConfigLine> lines;
};

// The table and the pending new user block, in the store's state value.
extern ConfigLines& configLines;
extern std::int16_t& newUserPending;
extern std::int16_t& newUserIndex;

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

// What a load or a save came to, for the program to say: nothing when it
// went through; otherwise the message, and whether the run ends with it.
struct StoreOutcome {
    std::string message;
    bool fatal = false;
    bool succeeded() const { return message.empty(); }
};

// Reads cv.cfg, a regular file of at most maxConfigBytes, and remembers which
// file that was: the save replaces that file and no other. A missing file is
// not fatal; every other failure is, and leaves the table as it was.
StoreOutcome readConfig();
// The one save of a run. newUserBlock is the pending new user block as the
// user record code writes it; it is used when newUserPending is 1. A save
// that fails is fatal, and the old file stays.
StoreOutcome writeConfig(std::string_view newUserBlock);

// --- The line model ---------------------------------------------------------
// Editors, the wizard, Add User and the save see the table as lines through
// these operations alone. A line is all of its entries: the first one and the
// entries that continue it (each after one that holds text but no newline).
// A line is named by the index of its first entry. An entry emptied by a
// rewrite belongs to no line.

// The first line, the one after line, and the index past the last line.
int firstLine();
int nextLine(int line);
int lineEnd();
// The line before line; -1 when it is the first.
int previousLine(int line);
// The line count lines after line; lineEnd() when the table ends first.
int linesAfter(int line, int count);
// The whole text of a line, all its entries joined, and its length.
std::string lineText(int line);
std::size_t lineLength(int line);
// True when the line's first entry holds word: a word is looked for there,
// and one further on in a long line is text.
bool lineHolds(int line, std::string_view word);
// Commented out: the first character is '%'.
bool isCommentLine(int line);
// The one test of a keyword line (isKeywordText) on a line of the table.
bool isKeywordLine(int line, Keyword keyword);
// A keyword line's own form, the one the user block's lines have: the keyword
// padded with blanks to column 12 (never less than one blank), the value,
// and a newline when the value has none.
inline constexpr std::size_t keywordColumn = 12;
std::string keywordLine(std::string_view keyword, std::string_view value);
// The value of a keyword line: from the first character after the blanks at
// or after from, to the end of the line, however long, with the line's
// newline if it has one. Pass from = keywordValueStart(text, keyword), the
// place past the keyword and its blank, leading blanks counted. When only
// blanks, or nothing, stand from there to the line's end, the value is empty.
std::string keywordLineValue(std::string_view text, std::size_t from);
// The first keyword line at or after from; lineEnd() when there is none.
int findKeywordLine(Keyword keyword, int from = 0);
// The first line of the block of keyword lines: a keyword line, and for
// Mood and Origin a next line that is one too, or one commented out with
// '%' in front of its keyword. -1 when there is none.
int findBlock(Keyword keyword);
// A user block ends where the next begins: the lines after a user block's
// first line that hold its fields, at most ten, up to the end of the file
// or the next block's first line, and an empty line right before that is
// no field. The block's own lines end after the last of them, or after the
// empty line that follows it where the block has one.
std::vector<int> userFieldLines(int blockLine);
int userBlockEnd(int blockLine);

// Why a line is rewritten. Editors rewrite only what the user accepted, and
// these few lines of their own; a watcher set by a test sees each rewrite,
// by the line's first entry, before it is made.
enum class Rewrite {
    accepted,
    forcedFirst,
    schemeSwitch,
    echoDeleted,
    newUser,
    commentOut,
    lineEnded,   // a last line given the newline a block after it needs
    fieldAdded,  // missing field lines added at the end of a cut-short block
};
using RewriteWatcher = void (*)(Rewrite why, int line);
extern RewriteWatcher& rewriteWatcher;

// The entries a line of this length takes, as the load splits it.
int entriesFor(std::size_t length);
// The lines of the new user block the save writes from the pending user.
constexpr int newUserBlockLines = 12;
// True when the table can take count more entries, with room kept for a
// pending new user block: the saved file must load again.
bool hasRoomFor(int count);
// True when lines of count entries can be put in front of the line at; at
// lineEnd() a last line without newline may need one more for it.
bool hasRoomForLinesAt(int at, int count);
// Puts text in place of the line, spread over entries as the load would have
// split it. A longer text grows the line by the entries it needs (a pending
// block after it moves along); entries a shorter one leaves over are emptied.
// False, and nothing changed, when the table has no room left.
bool rewriteLine(int line, std::string_view text, Rewrite why);
// Comments the line out with "% " in front; no character of it is lost.
bool commentOutLine(int line);
// Inserts text, whole lines that end in newlines, in front of the entry at,
// which must be a line boundary; at lineEnd() a last line without newline is
// given one first. A pending block at or after at moves along.
bool insertLines(int at, std::string_view text, Rewrite why);
// The line boundary at or after index (never past the table) in front of
// which a new block can be written; at the end of a file whose last line has
// no newline, that line is given one.
int newBlockPosition(int index);
// Makes the new user block pending in front of newBlockPosition(index).
void placeNewUser(int index);

// Program-start state of the store, for a new run; no watcher set.
void resetConfigStore();
// Gives the table's memory back without allocating, for a run that ends on
// an exception: memory may have run out.
void releaseConfigTable() noexcept;
