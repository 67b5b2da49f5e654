// The inspection workflow: from the typed name and description to the
// hardware configuration file. It runs against CInspectionUi, the few
// operations it needs of a user interface, so the window, the command line
// and tests share it.
#ifndef VELMORA_APP_CORE_INSPECTIONWORKFLOW_H
#define VELMORA_APP_CORE_INSPECTIONWORKFLOW_H

#include <cstdint>
#include <string>

class CMachineReport;

class CInspectionUi {
 public:
  virtual ~CInspectionUi() {}
  // The computer name as typed, in UTF-8.
  virtual std::string GetNameText() = 0;
  // The description in UTF-8, its lines joined by CR LF.
  virtual std::string GetDescriptionText() = 0;
  // Asks for the target file; false when the user cancelled.
  virtual bool ExecuteSaveDialog() = 0;
  // The confirmed path, with the default extension applied; "-" (and a
  // name of a descriptor, such as /dev/stdout) writes the file's bytes to
  // that stream.
  virtual std::string GetFileName() = 0;
  // Shows a message (UTF-8) and returns once the user has dismissed it.
  virtual void ShowMessage(const std::string &text) = 0;
  // Shows the success message for the file just written at fileName (as
  // GetFileName gave it); a window may offer the file as a QR code there.
  // ShowMessage by default.
  virtual void ShowWritten(const std::string &text, const std::string &fileName) {
    (void)fileName;
    ShowMessage(text);
  }
  // Closes the window, which ends the program after the workflow returns.
  virtual void Close() = 0;
};

enum EInspectionResult {
  InspectionWritten,       // the file was written; the window was closed
  InspectionNoName,        // the name was empty
  InspectionBadCharacter,  // a character Windows-1251 cannot hold, or a control character
  InspectionCancelled,     // the save dialog was cancelled
  InspectionSealFailed,    // the hardware could not be inspected or sealed
  InspectionWriteFailed,   // the file could not be written
  InspectionOutOfMemory    // memory ran out (RunInspectionReportingMemory only)
};

// One run of the workflow. Every outcome but cancelling shows a message; a
// write failure's message has a second line with the path and the reason,
// and so has the success message when a sealed value will not last
// (MsgUnstableIdentity and the others) or is unverified
// (MsgUnverifiedIdentity). A report, when given, gets what the inspection
// read and where from. Catches nothing: running out of memory passes to
// the caller, with no file written unless the save had begun.
EInspectionResult RunInspection(CInspectionUi *ui, CMachineReport *report = nullptr);

// RunInspection as the windows and the command line start it: running out
// of memory (EBasicStream included) ends the run with MsgOutOfMemory shown
// instead of passing on, so a window stays as it was.
EInspectionResult RunInspectionReportingMemory(CInspectionUi *ui);

// The record values the file carries: the typed text in Windows-1251. On a
// character it cannot hold returns false with the refusal message.
bool ToFileText(const std::string &utf8, std::string *text, std::string *message);

// The first control character (C0, DEL, C1) of utf8 that allowed does not
// hold, or 0; a zero byte is never allowed.
uint32_t ControlCharacter(const std::string &utf8, const char *allowed);

// What a name and a description may hold, checked before anything is asked
// or probed: no control character in the name, none but tab and line
// breaks in the description, and every character in the file's code page.
// False, with the refusal message, on the first text that fails.
bool ToFileTexts(const std::string &nameUtf8, const std::string &descriptionUtf8, std::string *name,
                 std::string *description, std::string *message);

#endif
