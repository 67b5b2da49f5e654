// CStatus: what an operation that can fail reports, as leveldb's Status
// does. Success, or a failure that names what it concerned (a path; "-" is
// standard output) and why: the system's error code (errno, or
// GetLastError on Windows), one of the codes below, or a reason of our own
// in words. A failure may also have no cause on record (Code 0), where the
// caller refused before asking the system.
//
// The messages the user reads are made from it in app/core/Messages.
#ifndef VELMORA_BASE_STATUS_H
#define VELMORA_BASE_STATUS_H

#include <string>
#include <utility>

class CStatus {
 public:
  enum {
    NotRegularFile = -1,     // the target exists and is not a regular file
    LinkRefused = -2,        // a symbolic link in a sticky folder that anyone may
                             // write, owned by neither the folder's owner nor us
    Refused = -3,            // Reason() says why, in words
    Corrupt = -4,            // the content is not what it must be; Reason() says how
    FolderLocked = -5,       // the folder is append-only or immutable: nothing in
                             // it can be renamed or removed
    ForeignFileRefused = -6  // the target lies in a sticky folder that anyone may
                             // write and is owned by neither the folder's owner nor us
  };

  CStatus() : m_Ok(true), m_Code(0) {}  // success

  static CStatus OK() { return CStatus(); }
  // The system's error code, or one of the codes above, for path.
  static CStatus FileError(std::string path, int code) {
    return CStatus(std::move(path), code, std::string());
  }
  // A refusal of our own, with its reason (UTF-8).
  static CStatus Refusal(std::string path, std::string reason) {
    return CStatus(std::move(path), Refused, std::move(reason));
  }
  // Bytes that are not what they must be, and how.
  static CStatus Corruption(std::string path, std::string reason) {
    return CStatus(std::move(path), Corrupt, std::move(reason));
  }
  // A failure with no cause on record.
  static CStatus Failure() { return CStatus(std::string(), 0, std::string()); }

  bool IsOk() const { return m_Ok; }
  const std::string &Path() const { return m_Path; }
  int Code() const { return m_Code; }
  const std::string &Reason() const { return m_Reason; }

 private:
  CStatus(std::string path, int code, std::string reason)
      : m_Ok(false), m_Code(code), m_Path(std::move(path)), m_Reason(std::move(reason)) {}

  bool m_Ok;
  int m_Code;
  std::string m_Path;
  std::string m_Reason;
};

#endif
