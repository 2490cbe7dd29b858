// The code page of the file's text. The program's own drawing is always code
// page 437; the bytes that come from cv.cfg (and the characters typed into
// it) go through the code page chosen at start, so a Cyrillic or Central
// European file shows and is typed in its own letters.
#pragma once

#include <cstdint>
#include <span>
#include <string>

constexpr int defaultCodePage = 437;

// The code pages a file may be in, the default first.
std::span<const int> knownCodePages();
bool isKnownCodePage(int number);
// "437, 850, ...", for messages.
std::string knownCodePageList();

// Makes number the file's code page; 437 is built in, the others come from the
// C library's iconv. False, with the reason in error and the code page left
// as it was, when number is not one of the known ones or iconv cannot open it.
bool selectFileCodePage(int number, std::string& error);
int fileCodePage();

// The character a byte of the file's text stands for. The control bytes 1 to
// 31 and 127 and the bytes the code page leaves unmapped show as in 437.
char32_t fileByteToCodePoint(std::uint8_t byte);
// The byte of the file's code page for a typed character: ASCII as it is,
// refusedCharacter where the code page has no such character, -1 for a
// private-use code point, which is a key of the keyboard protocol, not text.
int typedFileByte(char32_t codePoint);

// A letter of the file's text: a byte whose character in the file's code
// page is a Unicode letter (category L), by the code page's own table. The
// locale has no say, and an unmapped byte is no letter.
bool isFileLetter(std::uint8_t byte);

// A screen cell's character: file text through the file's code page, the
// program's drawing through 437.
char32_t cellCodePoint(std::uint8_t byte, bool fileText);
std::string cellUtf8(std::uint8_t byte, bool fileText);
