// One point user and the twelve-line user block of cv.cfg.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/line_helpers.h"
#include "editors/value_text.h"

struct UserRecord {
    std::int16_t blockLine = 0;
    std::int16_t userNumber = 0;
    // Each value keeps the newline that ends its line. A value read longer
    // than its field is held whole.
    ValueText<32> name;
    ValueText<22> address;
    ValueText<22> routeTo;
    ValueText<14> areaFixPwd;
    ValueText<14> pktPwd;
    ValueText<3> highbit;
    ValueText<14> comment;
    ValueText<14> arealist;
    ValueText<5> packType;
    ValueText<42> replyAddr;
};

// In the editors' state value.
extern UserRecord& currentUser;

void setUserDefaults(UserRecord& record);
// The whole block as the save writes it: eleven labelled lines and an empty one.
std::string formatUserBlock(const UserRecord& record);
// The pending new user block as the save writes it (empty when none is
// pending), and currentUser released: the argument of the save.
std::string takePendingUserBlock();

// What a user block's first line begins with.
constexpr Keyword userKeyword = Keyword::user;

// Reads the block whose "User" line is at record.blockLine; field lines
// the block lacks (before the next block or the end) read as empty values.
void readUserBlock(UserRecord& record);
// The ten text fields as a set, field k (1 for name) at bit k - 1.
using UserFields = std::bitset<10>;
// Rewrites the value lines of the block at record.blockLine for the fields
// in accepted; the other lines stay as they are. A block cut short is given
// the lines up to the last accepted field, after its own last line.
void writeUserBlock(UserRecord& record, UserFields accepted);
// False when field k (1 for name) has no line in the block, or a long value
// whose line the label makes longer, and the table has no room left for the
// entries that takes: a value for it could not be kept.
bool canKeepField(const UserRecord& record, int k);
// Makes the record the pending new user, after the own lines of the block
// at newUserIndex (at the end of the file when that is no block).
void storeNewUser(UserRecord& record);
