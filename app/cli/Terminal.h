// What the command line prints: messages in the terminal's encoding, and
// texts from outside made safe to show on one line.
#ifndef VELMORA_APP_CLI_TERMINAL_H
#define VELMORA_APP_CLI_TERMINAL_H

#include <iosfwd>
#include <string>
#include <vector>

// The two streams a run of the command line writes on, what each is, and
// what was said on them. Commands are handed one; only the program's entry
// makes the one over the process's standard streams.
//
//   CTerminal terminal = CTerminal::Standard();
//   int status = terminal.Close(RunCommandLine(argc, argv, terminal));
class CTerminal {
 public:
  // Console: takes text as characters (CPlatform::IsConsole); File: takes
  // the terminal encoding's bytes (a file, a pipe, a string); Closed: Close
  // has run and nothing more is written on it.
  enum EKind { Console, File, Closed };

  // The process's standard output (descriptor 1) and error (2), whose
  // consoles take characters.
  static CTerminal Standard();
  // Any two streams, both taking bytes: a test's strings, say.
  CTerminal(std::ostream &out, std::ostream &err);

  EKind OutKind() const;
  EKind ErrKind() const;
  // Whether output is the process's standard output, where "--output -"
  // writes a file's bytes.
  bool OutIsStandardOutput() const { return m_OutDescriptor == 1; }

  // Prints a message (UTF-8) on output or error, in the terminal's
  // encoding. Its own line breaks stay; any other control character, or a
  // byte that is not UTF-8, is still shown as an escape. A path or a text
  // from outside goes in through Visible. Output is flushed once, at the
  // end, unless an error line follows what it holds: a file of a million
  // devices prints a million lines. Error is flushed after each line.
  void Out(const std::string &utf8);
  void Err(const std::string &utf8);
  // The output stream itself, for bytes that are no message (JSON, which
  // is UTF-8 whatever the terminal) and for flushing before bytes that go
  // to the same descriptor by another way.
  std::ostream &OutStream() { return *m_Out; }
  // The error stream, for the one message that must not allocate.
  std::ostream &ErrStream() { return *m_Err; }

  // The success message of a batch run that wrote its file at a path: when
  // output then fails, Close says it again on error.
  void SetWrittenMessage(const std::string &utf8) { m_Written = utf8; }
  const std::string &WrittenMessage() const { return m_Written; }

  // Flushes output and, on the process's standard output, closes it. A
  // failure is reported on error and turns status into ExitWriteFailed,
  // except where ExitWritten stands for a file written at a path: its
  // message alone was lost, and is said again, so that status 2 never
  // stands for a file that was replaced. Returns the status to exit with.
  int Close(int status);

 private:
  CTerminal(std::ostream &out, int outDescriptor, std::ostream &err, int errDescriptor);
  void Write(std::ostream &stream, int descriptor, const std::string &utf8);

  std::ostream *m_Out, *m_Err;
  int m_OutDescriptor, m_ErrDescriptor;  // 1 and 2 for the standard ones, else 0
  bool m_OutClosed = false;
  std::string m_Written;
};

// A path or a text from outside (a file's value, an argument) as one line,
// safe for a terminal: LF, CR and tab as \n, \r and \t, every other
// control character (C0, DEL, C1) as \xHH or \uHHHH, a byte that is not
// UTF-8 as \xHH. A backslash stays, as Windows paths hold them.
std::string Visible(const std::string &utf8);

// What a file name looks like in a message: Visible, between „ and “.
std::string Quoted(const std::string &path);

// Items on one line, separated by ", ".
std::string Listed(const std::vector<std::string> &items);

#endif
