// What the fuzz checks share: the scratch files they run on, what text mode
// makes of a file, and the table the load built.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/checks.h"
#include "tests/support/files_and_table.h"

inline constexpr const char* configName = "cv.cfg";
inline constexpr const char* newName = "new.cfg";
inline constexpr const char* backupName = "backup.cfg";
inline constexpr const char* logName = "cv.log";
inline constexpr char ctrlZ = 0x1A;

std::string bytesOf(FuzzInput data);
// Shows a text with its control characters spelled out, cut to a readable length.
std::string shown(std::string_view text);

// Files of the current directory.
bool exists(const char* name);
void writeBytes(const char* name, std::string_view bytes);
void removeScratchFiles();

// The text a text-mode reader sees: up to a Ctrl-Z, carriage returns dropped.
std::string textModeRead(std::string_view bytes);
// Pieces of at most 149 characters, each ending after a newline.
std::vector<std::string> piecesOf(std::string_view text);
bool isDeleted(std::string_view piece);
// The checks' own reading of a keyword line, written apart from the store's:
// after blanks (for Colors also '%' marks) the text starts with the keyword,
// and the next character is one the keyword allows.
bool keywordFirst(std::string_view text, std::string_view keyword);
// Line ends all CR LF, no lone CR, nothing the load or save would drop.
bool keptByteForByte(std::string_view bytes);

enum class LoadOutcome { loaded, missing, refused, keysRanOut };
// The load, with what it came to; keys run out when it waited for too many.
LoadOutcome loadAndCatch();
// The table as the load must have built it from the pieces, the empty extra
// entry last; empty when it is.
std::string compareTable(const std::vector<std::string>& pieces);
