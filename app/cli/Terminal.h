// What the command line prints: messages in the terminal's encoding, and
// texts from outside made safe to show on one line.
#ifndef VELMORA_APP_CLI_TERMINAL_H
#define VELMORA_APP_CLI_TERMINAL_H

#include <iosfwd>
#include <string>

// Prints a message (UTF-8) in the terminal's encoding. Its own line breaks
// stay; any other control character, or a byte that is not UTF-8, is still
// shown as an escape. A path or a text from outside goes in through Visible.
void Print(std::ostream &stream, const std::string &utf8);

// A path or a text from outside (a file's value, an argument) as one line,
// safe for a terminal: LF, CR and tab as \n, \r and \t, every other
// control character (C0, DEL, C1) as \xHH or \uHHHH, a byte that is not
// UTF-8 as \xHH. A backslash stays, as Windows paths hold them.
std::string Visible(const std::string &utf8);

// What a file name looks like in a message: Visible, between „ and “.
std::string Quoted(const std::string &path);

#endif
