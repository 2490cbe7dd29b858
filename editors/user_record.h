// One point user and the twelve-line user block of cv.cfg.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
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

// One of a block's ten value fields: how it is labelled, shown and made, and
// where its value lives in a UserRecord.
struct UserField {
    std::string_view label;         // as the user editor lists it and the block line's keyword
    std::size_t startOffset;        // the value is looked for from here on its line
    int width;                      // characters of a value that fits
    bool secret;                    // shown as stars and typed masked
    std::string_view defaultValue;  // a new user's
    std::span<char> (*buffer)(UserRecord&);  // the value's whole buffer
    std::string_view (*text)(const UserRecord&);
    void (*set)(UserRecord&, std::string_view);
};

template <auto Member>
constexpr UserField userField(std::string_view label, std::size_t startOffset, int width,
                              bool secret, std::string_view defaultValue) {
    return {label,
            startOffset,
            width,
            secret,
            defaultValue,
            [](UserRecord& r) { return (r.*Member).buffer(); },
            [](const UserRecord& r) { return (r.*Member).view(); },
            [](UserRecord& r, std::string_view value) { r.*Member = value; }};
}

// Block lines 1 to 10 in order: field k (1 for name) is userFields[k - 1].
inline constexpr std::array<UserField, 10> userFields = {{
    userField<&UserRecord::name>("Name", 5, 30, false, "\n"),
    userField<&UserRecord::address>("Address", 8, 20, false, "\n"),
    userField<&UserRecord::routeTo>("Route-To", 9, 20, false, "\n"),
    userField<&UserRecord::areaFixPwd>("AreaFixPwd", 11, 12, true, "\n"),
    userField<&UserRecord::pktPwd>("PktPwd", 7, 12, true, "\n"),
    userField<&UserRecord::highbit>("Highbit", 8, 1, false, "\n"),
    userField<&UserRecord::comment>("Comment", 8, 12, false, "Default\n"),
    userField<&UserRecord::arealist>("Arealist", 9, 12, false, "cv.lst\n"),
    userField<&UserRecord::packType>("PackType", 9, 3, false, "ZIP\n"),
    userField<&UserRecord::replyAddr>("ReplyAddr", 10, 40, false, "\n"),
}};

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
// whose "User" line is lastBlock (at the end of the file when lastBlock is
// lineEnd(), no block).
void storeNewUser(UserRecord& record, int lastBlock);
