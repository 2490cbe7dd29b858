#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_lines.h"
#include "editors/user_record.h"
#include "tests/test_support.h"

namespace {

// An entry's index is its value number: 0 is the User line, 1 to 10 are the values in the order
// the codec expects, and 11 is the closing empty line.
const char* const sampleBlock[] = {"User        7\n",
                                   "Name        Sample Point\n",
                                   "Address     2:280/1208.99\n",
                                   "Route-To    2:280/1208\n",
                                   "AreaFixPwd  SECRET\n",
                                   "PktPwd      PKTPW\n",
                                   "Highbit     1\n",
                                   "Comment     Default\n",
                                   "Arealist    cv.lst\n",
                                   "PackType    ZIP\n",
                                   "ReplyAddr   sample@example.net\n",
                                   "\n"};

// Puts one odd line into the sample block and leaves the others in place, so value k still stands
// k lines below the User line.
std::vector<std::string> blockWith(int k, const std::string& line) {
    std::vector<std::string> lines(std::begin(sampleBlock), std::end(sampleBlock));
    lines[static_cast<std::size_t>(k)] = line;
    // A line without newline can only be the file's last.
    if (!line.ends_with('\n')) lines.resize(static_cast<std::size_t>(k) + 1);
    return lines;
}

// Takes k from 1 to 10; 0 would index before the array. The list must keep the order of the
// block's lines. The result owns its text, so it doesn't depend on the record, which may be a
// temporary.
std::string field(const UserRecord& r, int k) {
    const std::string_view values[] = {r.name.view(),       r.address.view(),  r.routeTo.view(),
                                       r.areaFixPwd.view(), r.pktPwd.view(),   r.highbit.view(),
                                       r.comment.view(),    r.arealist.view(), r.packType.view(),
                                       r.replyAddr.view()};
    return std::string(values[k - 1]);
}

UserRecord readAt(int blockLine) {
    UserRecord record;
    record.blockLine = static_cast<std::int16_t>(blockLine);
    readUserBlock(record);
    return record;
}

}  // namespace

TEST(UserBlockCodec, ValuesAreReadByPositionAsTheyStandAfterTheBlanks) {
    const std::string s39(39, 'r'), s40(40, 's'), s45(45, 't');
    struct Case {
        const char* what;
        int k;
        std::string line;
        std::string expected;
    };
    const Case cases[] = {
        {"plain value", 7, "Comment     Default\n", "Default\n"},
        // Blanks after the label are no value: it reads as nothing, no star.
        {"label and spaces only", 5, "PktPwd      \n", "\n"},
        {"bare keyword", 1, "Name\n", "\n"},
        {"leading punctuation kept", 4, "AreaFixPwd  !#secret\n", "!#secret\n"},
        {"password with a hash", 4, "AreaFixPwd  #AFIXJAN\n", "#AFIXJAN\n"},
        {"leading quote kept", 1, "Name        \"Jan\" de Vries\n", "\"Jan\" de Vries\n"},
        {"code page 437 letter kept", 1, "Name        \x82mile\n", "\x82mile\n"},
        {"tabs after the label", 1, "Name\t\t Bob\n", "Bob\n"},
        {"label, blanks and a tab only", 5, "PktPwd    \t\n", "\n"},
        {"other spacing", 1, "Name  Bob\n", "Bob\n"},
        // The keyword, one blank, the value: each start offset reads it whole.
        {"Name, one blank", 1, "Name Bob\n", "Bob\n"},
        {"Address, one blank", 2, "Address 2:2/2.2\n", "2:2/2.2\n"},
        {"Route-To, one blank", 3, "Route-To 2:2/2\n", "2:2/2\n"},
        {"AreaFixPwd, one blank", 4, "AreaFixPwd #pw\n", "#pw\n"},
        {"PktPwd, one blank", 5, "PktPwd pk\n", "pk\n"},
        {"Highbit, one blank", 6, "Highbit 1\n", "1\n"},
        {"Comment, one blank", 7, "Comment Default\n", "Default\n"},
        {"Arealist, one blank", 8, "Arealist cv.lst\n", "cv.lst\n"},
        {"PackType, one blank", 9, "PackType ZIP\n", "ZIP\n"},
        {"ReplyAddr, one blank", 10, "ReplyAddr a@b.c\n", "a@b.c\n"},
        {"label not compared", 1, "Address     2:280/1\n", "ss     2:280/1\n"},
        {"line ending at its start offset", 1, "Namex\n", "x\n"},
        // A value longer than its field is held whole.
        {"ReplyAddr of 45 kept whole", 10, "ReplyAddr   " + s45 + "\n", s45 + "\n"},
        {"ReplyAddr of 40 kept", 10, "ReplyAddr   " + s40 + "\n", s40 + "\n"},
        {"ReplyAddr of 40 without newline stays without", 10, "ReplyAddr   " + s40, s40},
        {"ReplyAddr of 39 unchanged", 10, "ReplyAddr   " + s39 + "\n", s39 + "\n"},
        {"ReplyAddr of 39 without newline unchanged", 10, "ReplyAddr   " + s39, s39},
        {"name longer than its field", 1, "Name        " + s45 + "\n", s45 + "\n"},
        {"highbit of two characters", 6, "Highbit     10\n", "10\n"},
        {"packer of four characters", 9, "PackType    GZIP\n", "GZIP\n"},
        {"line shorter than its start offset", 3, "Rou\n", "\n"},
        {"empty line", 2, "\n", "\n"},
        // The whole line is looked at, past 89 characters too.
        {"value beyond 89 characters", 1, "Name" + std::string(90, ' ') + "Bob\n", "Bob\n"},
        {"value across 89 characters", 1, "Name" + std::string(80, ' ') + "Bob Bobson\n",
         "Bob Bobson\n"},
    };
    for (const auto& c : cases) {
        setTable(blockWith(c.k, c.line));
        EXPECT_EQ(field(readAt(0), c.k), c.expected) << c.what;
    }
}

TEST(UserBlockCodec, UserNumberIsTheDecimalAfterUser) {
    const std::pair<const char*, int> cases[] = {
        {"User        12\n", 12},     {"User\n", 0},           {"User        x3\n", 0},
        {"User   -3\n", -3},          {"User  +4x\n", 4},      {"User 99999999\n", 32767},
        {"  User 5 User 6\n", 5},     {"User 0012\n", 12},     {"User\t \t7\n", 7},
        {"User 32767\n", 32767},      {"User 32768\n", 32767}, {"User -32768\n", -32768},
        {"User -99999999\n", -32768}, {"User --3\n", 0},       {"User - 3\n", 0},
    };
    for (const auto& [line, number] : cases) {
        setTable(blockWith(0, line));
        EXPECT_EQ(readAt(0).userNumber, number) << line;
    }
}

TEST(UserBlockCodec, BlockTestSkipsCommentsAndNeedsTheSpace) {
    const std::pair<const char*, bool> cases[] = {
        {"User        1\n", true}, {"% User        1\n", false},
        {"Username\n", false},     {"Name   Power User 2\n", false},
        {" %User 1\n", false},     {"user 1\n", false},
        {" \tUser\t1\n", true},    {"User\n", false},
    };
    for (const auto& [line, expected] : cases) {
        setTable({line});
        EXPECT_EQ(findKeywordLine(userKeyword) == 0, expected) << line;
    }
}

TEST(UserBlockCodec, WritingBackGivesTwelveColumnLabels) {
    setTable({"Top\n", "User 3\n", "Name   Bob\n", "Address 2:2/2.2\n", "Route-To    2:2/2\n",
              "AreaFixPwd  -pw\n", "PktPwd\n", "Highbit     \n", "Comment     Default\n",
              "Arealist    cv.lst\n", "PackType    ZIP\n", "ReplyAddr   a@b.c\n", "\n", "After\n"});
    UserRecord record = readAt(1);
    // Sets the bits of all ten values, so each value line is rewritten. The User line is not among
    // them and keeps its single blank.
    writeUserBlock(record, UserFields().set());
    EXPECT_EQ(tableLines(), (std::vector<std::string>{
                                "Top\n", "User 3\n", "Name        Bob\n", "Address     2:2/2.2\n",
                                "Route-To    2:2/2\n", "AreaFixPwd  -pw\n", "PktPwd      \n",
                                "Highbit     \n", "Comment     Default\n", "Arealist    cv.lst\n",
                                "PackType    ZIP\n", "ReplyAddr   a@b.c\n", "\n", "After\n"}));
    // Read again, the bare label and the label with blanks both read as no
    // value: a password that isn't there shows no star.
    record = readAt(1);
    EXPECT_EQ(record.pktPwd.view(), "\n");
    EXPECT_EQ(record.highbit.view(), "\n");
}

TEST(UserBlockCodec, CleanBlockRoundTripsUnchanged) {
    const std::vector<std::string> lines(std::begin(sampleBlock), std::end(sampleBlock));
    setTable(lines);
    UserRecord record = readAt(0);
    EXPECT_EQ(record.userNumber, 7);
    EXPECT_EQ(record.name.view(), "Sample Point\n");
    // The sample is already in the written form, so rewriting all its values must give back the
    // same text.
    writeUserBlock(record, UserFields().set());
    EXPECT_EQ(tableLines(), lines);

    // Defaults ("\n") are written as the bare label.
    setUserDefaults(record);
    writeUserBlock(record, UserFields().set());
    EXPECT_EQ(configLines.lines[1].view(), "Name        \n");
    EXPECT_EQ(configLines.lines[9].view(), "PackType    ZIP\n");
}

// Only the lines given a value are rewritten; every other line stays as it
// stands, long, odd or not a value line at all.
TEST(UserBlockCodec, OnlyAcceptedFieldsAreRewritten) {
    // Twelve label columns, 190 letters and a newline make 203 characters, more than one table
    // entry takes, so this line fills two.
    const std::string longName = "Name        " + std::string(190, 'n') + "\n";
    const auto pieces = splitIntoPieces(longName);
    ASSERT_EQ(pieces.size(), 2u);
    // Name takes entries 1 and 2, so each later value stands one entry further on: Address at 3,
    // and a Colors line at 6 where PktPwd is expected. Values must be found by counting lines, not
    // entries.
    setTable({"User 3\n", std::string(pieces[0].view()), std::string(pieces[1].view()),
              "Address  2:2/2.2\n", "Route-To    2:2/2\n", "AreaFixPwd  #pw\n",
              "Colors 1 2 3 4 5 6 7 8 9 10 Grey\n", "Highbit     1\n",
              "Comment     a comment of forty characters..\n", "Arealist    cv.lst\n",
              "PackType    ZIP\n", "ReplyAddr   a@b.c\n", "\n"});
    const std::vector<std::string> before = tableLines();
    UserRecord record = readAt(0);
    writeUserBlock(record, UserFields());
    EXPECT_EQ(tableLines(), before) << "nothing accepted, nothing rewritten";

    record.address = "2:2/3.3\n";
    record.comment = "Short\n";
    // Bit 1 is Address and bit 6 is Comment, which stand in entries 3 and 8. The Colors line
    // between them must survive.
    writeUserBlock(record, UserFields().set(1).set(6));
    std::vector<std::string> expected = before;
    expected[3] = "Address     2:2/3.3\n";
    expected[8] = "Comment     Short\n";
    EXPECT_EQ(tableLines(), expected);

    // An accepted long Name replaces the whole line.
    record.name = "Ann\n";
    writeUserBlock(record, UserFields().set(0));
    expected[1] = "Name        Ann\n";
    // The second piece is emptied, not removed, so the entries after it keep their indexes.
    expected[2] = "";
    EXPECT_EQ(tableLines(), expected);
}

// A long value written back under its 12-column label may need an entry
// more: the lines after it move along, and each field still lands on its
// own line.
TEST(UserBlockCodec, LongValueWhoseLineGrowsMovesTheLinesAfterIt) {
    const std::string comment(140, 'c');
    std::vector<std::string> block(std::begin(sampleBlock), std::end(sampleBlock));
    block[7] = "Comment " + comment + "\n";
    setTable(block);
    UserRecord record = readAt(0);
    ASSERT_EQ(record.comment, comment + "\n");
    record.comment = comment.substr(0, 139) + "X\n";
    record.arealist = "areas.lst\n";
    writeUserBlock(record, UserFields().set(6).set(7));
    const std::string grown = "Comment     " + comment.substr(0, 139) + "X\n";
    std::vector<std::string> expected = block;
    expected[7] = grown.substr(0, 149);
    expected.insert(expected.begin() + 8, grown.substr(149));
    expected[9] = "Arealist    areas.lst\n";
    EXPECT_EQ(tableLines(), expected);
    EXPECT_EQ(readAt(0).arealist, "areas.lst\n");
    EXPECT_EQ(readAt(0).comment, comment.substr(0, 139) + "X\n");
}

TEST(UserBlockCodec, BlockCutOffAtTheEndStaysInsideTheTable) {
    setTable({"Top\n", "User 1\n", "Name        Ann\n", "Address     1:1/1.1"});
    UserRecord record = readAt(1);
    EXPECT_EQ(record.name.view(), "Ann\n");
    EXPECT_EQ(record.address.view(), "1:1/1.1");  // the file's last line keeps having no newline
    EXPECT_EQ(record.routeTo.view(), "\n");
    EXPECT_EQ(record.replyAddr.view(), "\n");
    record.name = "Bea\n";
    // The lines the block lacks are added in the 12-column form: values are
    // read by position, so an accepted one is never dropped.
    writeUserBlock(record, UserFields().set());
    // The count is one above the twelve lines compared next; entry 12 is the empty one checked
    // after them.
    EXPECT_EQ(configLines.lineCount, 13);
    // Address gains the newline it lacked, because lines now follow it.
    EXPECT_EQ(tableLines(),
              (std::vector<std::string>{"Top\n", "User 1\n", "Name        Bea\n",
                                        "Address     1:1/1.1\n", "Route-To    \n", "AreaFixPwd  \n",
                                        "PktPwd      \n", "Highbit     \n", "Comment     \n",
                                        "Arealist    \n", "PackType    \n", "ReplyAddr   \n"}));
    EXPECT_TRUE(configLines.lines[12].empty());

    // A block line outside the table reads as empty and writes nothing.
    for (int outside : {-1, 12, 99}) {
        // Index -1 lies before the table, 12 just past its text and 99 far beyond it.
        record = readAt(outside);
        EXPECT_EQ(record.userNumber, 0);
        EXPECT_EQ(record.name.view(), "\n");
        record.name = "Zed\n";
        writeUserBlock(record, UserFields().set());
        EXPECT_EQ(configLines.lines[2].view(), "Name        Bea\n") << outside;
        EXPECT_TRUE(configLines.lines[12].empty()) << outside;
    }
}

TEST(UserBlockCodec, StoreNewUserCopiesTheRecordAndMovesTheIndex) {
    setTable(std::vector<std::string>(30, "x\n"));
    currentUser.blockLine = 3;
    UserRecord record;
    setUserDefaults(record);
    record.blockLine = 9;
    record.userNumber = 4;
    record.name = "New\n";
    storeNewUser(record, 5);
    EXPECT_EQ(newUserPending, 1);
    EXPECT_EQ(newUserIndex, 16) << "after the ten lines that follow line 5";
    EXPECT_EQ(currentUser.userNumber, 4);
    EXPECT_EQ(currentUser.name.view(), "New\n");
    EXPECT_EQ(currentUser.packType.view(), "ZIP\n");
    EXPECT_EQ(currentUser.blockLine, 3);

    // A last block cut off at the end of the table: the new one goes last.
    storeNewUser(record, 25);
    EXPECT_EQ(newUserIndex, 30);
}

TEST(UserBlockCodec, NewBlockNeverSplitsALine) {
    // An entry filled to the end without a newline, so its line goes on in the next entry.
    const std::string full(149, 'f');
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int index;
        int expected;
        std::string lastLine;  // the last entry afterwards
    };
    // A position inside a line moves forward to that line's end: index 2 lies between the full
    // entry and "rest", so the block goes to 3. Positions outside the table are pulled to its
    // ends, -2 to 0 and 14 to 2. An emptied entry is no unfinished line.
    const Case cases[] = {
        {"between two lines", {"a\n", "b\n", "c\n"}, 1, 1, "c\n"},
        {"before the table", {"a\n", "b\n"}, -2, 0, "b\n"},
        {"past the table", {"a\n", "b\n"}, 14, 2, "b\n"},
        {"inside a long line", {"a\n", full, "rest\n", "c\n"}, 2, 3, "c\n"},
        {"after an entry a rewrite emptied", {"a\n", "b\n", "", "c\n"}, 3, 3, "c\n"},
        {"after a last line without newline", {"a\n", "b"}, 2, 2, "b\n"},
        // The line grows by an entry for its newline: the block goes after it.
        {"after a full last entry", {"a\n", "b\n", full}, 3, 4, "\n"},
    };
    for (const auto& c : cases) {
        setTable(c.lines);
        // This call can change the table: a last line without a newline gets one, in a new entry
        // if its own is full. The table is therefore read after it.
        EXPECT_EQ(newBlockPosition(c.index), c.expected) << c.what;
        EXPECT_EQ(tableLines().back(), c.lastLine) << c.what;
    }
}
